#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the archive's tests, from Debian's
# postgresql package, listening on a socket in DIR only (no TCP):
#   pg_cluster.sh start DIR   prints the libpq URI of its database
#   pg_cluster.sh stop DIR
# Exits 77 when the package is not installed. Run as root, the server runs
# as the package's user postgres, which owns DIR: give a DIR whose parent
# that user may pass through (a new directory in /tmp).
set -euo pipefail
bin=/usr/lib/postgresql/15/bin
[[ -x $bin/initdb && -x $bin/pg_ctl ]] || { echo "no PostgreSQL 15 in $bin" >&2; exit 77; }
action=$1 dir=$2
as=()
if [[ $(id -u) == 0 ]]; then as=(runuser -u postgres --); fi
case $action in
  start)
    mkdir -p "$dir"
    [[ $(id -u) == 0 ]] && chown postgres "$dir"
    "${as[@]}" "$bin/initdb" -D "$dir/data" -U tessaly --auth=trust -E UTF8 --locale=C.UTF-8 \
      > "$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
    "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
      -o "-k $dir -c listen_addresses='' -c fsync=off" start > /dev/null || { cat "$dir/server.log" >&2; exit 1; }
    echo "postgresql:///postgres?host=$dir&user=tessaly"
    ;;
  stop)
    "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -m fast -w stop > /dev/null
    ;;
  *)
    echo "usage: pg_cluster.sh start|stop DIR" >&2
    exit 2
    ;;
esac
