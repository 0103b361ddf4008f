#!/usr/bin/env bash
# tessaly-dnc --machine FILE: the machine's file in place of the line's and
# the library's options, end to end against cncsim on a pseudo-terminal
# (the program goes from the file's program directory with its extension,
# the exchange files into its work directory); a faulty file ends the start
# with status 2 and FILE:LINE:COLUMN; the options the file gives are not
# taken beside it; the machine's directory held by its service, or by
# another host, is said so.
set -euo pipefail
source "$(dirname "$0")/run_checks.sh"
host=$1
sim=$2
source "$(dirname "$0")/../support/background.sh"
cd "$work"
mkdir -p store parts jobs press07

socat pty,raw,echo=0,link="$work/line-a" pty,raw,echo=0,link="$work/line-b" > /dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do [[ -e line-b ]] && break; sleep 0.1; done
"$sim" --device "$(readlink -f line-a)" --store store > sim.txt 2>&1 &
pids+=($!)
wait_for sim.txt listening

cat > press07.toml <<TOML
machine = "press07"
port = "$(readlink -f line-b)"
line = [7, 4, 0, 0]
work_dir = "press07"
program_dir = "parts/"
job_dir = "jobs/"
extension = "NC"
[mqtt]
url = "mqtt://broker:1883"
prefix = "plant1/dnc"
password_file = "/not/read/by/the/terminal/host"
TOML
printf 'O1001\r\nG01 X10\r\nM30\r\n' > parts/O1001.NC

got=0
"$host" --machine press07.toml --time-scale 0.05 SendProgramAndSetup O1001 > out.txt 2> err.txt \
  < /dev/null || got=$?
[[ $got == 0 ]] || fail "send: exit status $got, not 0"
grep -qF "fOpenComm($(readlink -f line-b), 7, 4, 0, 0) = 1" out.txt ||
  fail "send: the file's port and line were not opened"
cmp -s parts/O1001.NC store/programs/O1001 || fail "send: the store does not hold the program sent"
got=0
"$host" --machine press07.toml --time-scale 0.05 ReceiveDirectory > out.txt 2> err.txt \
  < /dev/null || got=$?
[[ $got == 0 ]] || fail "directory: exit status $got, not 0"
grep -aq "O1001" press07/CNCDIR.DAT || fail "directory: CNCDIR.DAT is not in the file's work directory"

# expect_refusal STDERR ARGS...: exit status 2 with exactly STDERR.
expect_refusal() {
  local want=$1
  shift
  local got=0
  "$host" "$@" > out.txt 2> err.txt < /dev/null || got=$?
  [[ $got == 2 ]] || fail "$*: exit status $got, not 2"
  [[ $(cat err.txt) == "$want" ]] || fail "$*: standard error is not: $want"
}
printf 'machine = "press07"\nport = "COM1"\nline = [7, 4, 9, 0]\n' > bad.toml
expect_refusal 'bad.toml:3:15: "line" must be codes from 0 to 8, not 9' \
  --machine bad.toml ReceiveDirectory
expect_refusal "none.toml:1:1: File could not be opened for reading" \
  --machine none.toml ReceiveDirectory
for option in "--port COM2" "--simulate" "--work-dir x" "--extension PRG"; do
  # shellcheck disable=SC2086
  expect_refusal "tessaly-dnc: --machine and ${option%% *} exclude each other: press07.toml gives the port, the line and the directories; change it there, or leave out --machine
try: tessaly-dnc --help" --machine press07.toml $option ReceiveDirectory
done

# The machine's directory held: by its service under systemd (found from
# the holder's control group, in a fake /proc), or by a process of no unit.
printf '%10d\n' 5381 > press07/TESSALY.LCK
exec 8< press07/TESSALY.LCK
flock -n 8 || fail "the test cannot lock press07/"
mkdir -p tree/proc/5381
service="press07/ is the working directory of process 5381, the unit tessaly-dncd@press07.service: the machine's service holds the line and the exchange files; send the work through it: tessaly-dnc remote --broker URL --prefix PREFIX --machine press07 ReceiveDirectory (URL and PREFIX as in the [mqtt] table of press07.toml); or stop it first: sudo systemctl stop tessaly-dncd@press07.service"
by_hand="press07/ is the working directory of process 5381, another host of this machine or its service run by hand: wait until it ends, or send the work through the machine's service: tessaly-dnc remote --broker URL --prefix PREFIX --machine press07 ReceiveDirectory (URL and PREFIX as in the [mqtt] table of press07.toml)"
while IFS='|' read -r name group want; do
  printf '%s\n' "$group" > tree/proc/5381/cgroup
  got=0
  "$host" --machine press07.toml --system-root tree/ ReceiveDirectory > out.txt 2> err.txt \
    < /dev/null || got=$?
  [[ $got == 1 ]] || fail "$name: exit status $got, not 1"
  [[ $(tail -n 1 err.txt) == "tessaly-dnc: ${!want}" ]] || fail "$name: the advice is $(tail -n 1 err.txt)"
  grep -q "directory of its own" err.txt && fail "$name: told to take a directory of its own"
done <<'CASES'
the service|0::/system.slice/system-tessaly\x2ddncd.slice/tessaly-dncd@press07.service|service
a login session|0::/user.slice/user-1000.slice/session-4.scope|by_hand
CASES
exec 8<&-

finish "tessaly-dnc --machine: a send from the file's directories, a faulty file, options beside it, its directory held passed"
