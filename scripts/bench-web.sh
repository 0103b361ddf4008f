#!/usr/bin/env bash
# What the web console costs, against its goals: 200 machines publishing
# state and progress 4 times a second each (a generator on the broker) with
# 20 event streams open: the console's CPU (at most 5% of a core), an event
# from the broker to the stream (at most 250 ms at p99) and its memory (at
# most 100 MB); the fleet page with those 200 machines loaded and drawn in
# headless Chromium (under 1 s); and an archive of 1,000,000 results, one
# machine's day from the history API (at most 50 ms), on SQLite and on a
# throwaway PostgreSQL cluster. Builds first when needed.
#
#   scripts/bench-web.sh                 everything
#   scripts/bench-web.sh events          the event load and the page only
#   scripts/bench-web.sh archive         the archive only
#   BENCH_WEB_MACHINES=200 BENCH_WEB_STREAMS=20 BENCH_WEB_SECONDS=30 BENCH_WEB_RESULTS=1000000
set -euo pipefail
cd "$(dirname "$0")/.."
[[ -x build/tessaly-dnc-web && -x build/tessaly-dncd ]] || { scripts/install-deps.sh && scripts/build.sh build; }

/usr/bin/python3 scripts/bench/web_bench.py build "$@" | while read -r line; do
  jq -r '
    if .events_and_page then .events_and_page |
      "events: \(.machines) machines, state and progress 4 a second each (\(.messages_per_s) messages/s), \(.streams) streams",
      "  console CPU               \(.cpu_percent_of_a_core)% of a core       (goal: at most 5%)",
      "  broker to stream          p50 \(.delay_p50_ms) ms, p99 \(.delay_p99_ms) ms over \(.events_measured) events   (goal: p99 at most 250 ms)",
      "  memory                    \(.memory_now_mb) MB resident, \(.memory_peak_mb) MB at the peak (Argon2id logins included)   (goal: at most 100 MB)",
      "page: the fleet of \(.machines) loaded and drawn in Chromium: \(.page_ms) ms (median of 5), \(.page_ms_worst) ms the slowest   (goal: under 1 s)"
    else .archive |
      "archive: 1,000,000 results; one machine'"'"'s day from GET /api/history (goal: at most 50 ms)",
      "  SQLite      \(.sqlite.results_in_the_day) results: p50 \(.sqlite.p50_ms) ms, p99 \(.sqlite.p99_ms) ms (loaded in \(.sqlite_load_s) s)",
      (if .postgres then "  PostgreSQL  \(.postgres.results_in_the_day) results: p50 \(.postgres.p50_ms) ms, p99 \(.postgres.p99_ms) ms (loaded in \(.postgres_load_s) s)"
       else "  PostgreSQL  skipped: no Debian postgresql" end)
    end' <<< "$line"
done
