#!/usr/bin/env bash
# tessaly-dncd's command line, read as the other programs read theirs: each
# fault with its one line and the usage, exit status 2; --help the usage on
# standard output and 0.
set -euo pipefail
daemon=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*"
  exit 1
}

# The status, then the first line on standard error, for each command line.
check() {
  local want_status=$1 want_line=$2
  shift 2
  local got=0
  "$daemon" "$@" > "$work/out" 2> "$work/err" || got=$?
  [[ $got == "$want_status" ]] || fail "$*: exit status $got, not $want_status"
  [[ $(head -n 1 "$work/err") == "$want_line" ]] || fail "$*: said $(head -n 1 "$work/err")"
  grep -q "^usage: tessaly-dncd --config FILE" "$work/err" || fail "$*: no usage"
}

check 2 "tessaly-dncd: --config FILE is required"
check 2 "tessaly-dncd: --config needs FILE" --config
check 2 "tessaly-dncd: bad value for --time-scale: 0" --config x.toml --time-scale 0
check 2 "tessaly-dncd: bad value for --time-scale: fast" --time-scale fast --config x.toml
check 2 "tessaly-dncd: unknown option --port" --config x.toml --port COM1
check 2 "tessaly-dncd: unknown option press07" press07

"$daemon" --help > "$work/out" 2> "$work/err" || fail "--help: exit status $?"
grep -q "^  --time-scale F   scale the library's time-outs" "$work/out" || fail "--help: no options"
[[ ! -s $work/err ]] || fail "--help wrote to standard error"
echo "tessaly-dncd: its command line passed"
