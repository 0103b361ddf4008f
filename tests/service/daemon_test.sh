#!/usr/bin/env bash
# tessaly-dncd end to end: a mosquitto broker of the test's own on a free
# loopback port, cncsim as the machine, commands published with
# mosquitto_pub and everything the service publishes read with
# mosquitto_sub. Every op against the simulator's store (byte for byte, the
# result and the journal row), bad input refused with nothing on the line
# (hostile numbers too, during a send), a repeated id run once, the queue's
# limit, cancels of a waiting, a running and an unknown command, the
# broker restarted (the live state retained again) and the line's server
# gone while idle and in the middle of things, a result the journal cannot
# take at once, results kept for a broker that was away across a restart, a
# second service on the same work directory, SIGTERM during a transfer, a
# bad configuration or missing directories, and tessaly-dnc remote against
# the real service.
set -euo pipefail
dncd=$1 cncsim=$2 host=$3
source "$(dirname "$0")/../support/background.sh"
cd "$work"
for tool in /usr/sbin/mosquitto mosquitto_pub mosquitto_sub jq sqlite3 socat ser2net; do
  command -v "$tool" > /dev/null || { echo "SKIP: $tool is not installed (scripts/install-deps.sh)"; exit 77; }
done

fail() {
  echo "FAIL: $*"
  for log in daemon.err sub.txt; do
    [[ -f $log ]] && { echo "--- $log"; tail -n 40 "$log"; }
  done
  exit 1
}

# Waits (at most $3 seconds, 30 by default) for a line of file $1 matching $2.
wait_long() {
  for _ in $(seq $((${3:-30} * 20))); do
    grep -q "$2" "$1" 2> /dev/null && return
    sleep 0.05
  done
  fail "no \"$2\" in $1"
}

prefix=plant1/dnc
machine=press07
topic=$prefix/$machine
free_loopback_ports 2
broker_port=$base line_port=$((base + 1))

start_broker() {
  /usr/sbin/mosquitto -c broker.conf >> broker.log 2>&1 &
  broker_pid=$!
  pids+=("$broker_pid")
  for _ in $(seq 200); do listens "$broker_port" && return; sleep 0.05; done
  fail "mosquitto does not listen"
}
cat > broker.conf << CONF
listener $broker_port 127.0.0.1
allow_anonymous true
persistence true
persistence_location $work/
user $(id -un)
CONF
start_broker

# Everything the service publishes, in a persistent session, so that what
# comes while the broker is away arrives after it.
mosquitto_sub -p "$broker_port" -c -i test-listener -q 1 -v \
  -t "$topic/state" -t "$topic/result" -t "$topic/directory" -t "$topic/progress" > sub.txt &
pids+=($!)
sleep 0.5

publish() { mosquitto_pub -p "$broker_port" -q 1 -t "$topic/$1" -m "$2"; }
command() { publish cmd "$1"; }
results() { grep "^$topic/result {\"id\": \"$1\"" sub.txt || true; }
result() { results "$1" | tail -n 1 | cut -d' ' -f2-; }
wait_result() { wait_long sub.txt "^$topic/result {\"id\": \"$1\"" "${2:-30}"; }
field() { jq -r "$2" <<< "$(result "$1")"; }
# Lines that came after the last mark.
mark() { marked=$(wc -l < sub.txt); }
wait_new() {
  for _ in $(seq $((${2:-30} * 20))); do
    tail -n +$((marked + 1)) sub.txt | grep -q "$1" && return
    sleep 0.05
  done
  fail "no \"$1\" in sub.txt since line $marked"
}
# Checks the result of command $1: outcome $2 and reason $3.
expect() {
  wait_result "$1"
  [[ $(field "$1" .outcome) == "$2" ]] || fail "$1: outcome $(field "$1" .outcome), not $2"
  [[ $(field "$1" .reason) == "$3" ]] || fail "$1: reason \"$(field "$1" .reason)\", not \"$3\""
}
# The same for a result of $1 that comes after the mark (an id tried again).
expect_new() {
  wait_new "^$topic/result {\"id\": \"$1\""
  [[ $(field "$1" .outcome) == "$2" ]] || fail "$1 again: outcome $(field "$1" .outcome), not $2"
}
journal() { sqlite3 work/journal.sqlite "$1"; }
# [bytes,size,block] of the last progress event of command $1 in step $2.
last_progress() {
  grep "^$topic/progress {\"id\":\"$1\"" sub.txt | cut -d' ' -f2- |
    jq -c "select(.step == \"$2\") | [.bytes, .size, .block]" | tail -n 1
}
ran() { grep -q "^$topic/state .*\"link\":\"busy\",\"command\":\"$1\"" sub.txt; }
last_state() { grep "^$topic/state " sub.txt | tail -n 1 | cut -d' ' -f2-; }
sha() { sha256sum "$1" | cut -d' ' -f1; }

# cncsim on a new pseudo-terminal; sets sim_pid and sim_port.
start_cncsim() {
  : > sim.txt
  "$cncsim" --store store --log sim.log "$@" > sim.txt &
  sim_pid=$!
  pids+=("$sim_pid")
  for _ in $(seq 200); do
    sim_port=$(sed -n 's/^cncsim: listening on //p' sim.txt)
    [[ -n $sim_port ]] && return
    sleep 0.05
  done
  fail "cncsim did not start"
}

# The service makes the job directory.
mkdir -p work programs store/programs
write_config() {
  cat > press07.toml << TOML
machine = "$machine"
port = "$1"
work_dir = "$work/work/"
program_dir = "$work/programs/"
job_dir = "$work/jobs/"
create_dirs = true
[mqtt]
url = "mqtt://127.0.0.1:$broker_port"
prefix = "$prefix"
username = "press07"
password_file = "$work/press07.secret"
TOML
}
# The broker takes anyone; the password is there to be kept out of sight.
secret=never-in-a-log-$RANDOM
echo "$secret" > press07.secret
chmod 600 press07.secret
start_daemon() {
  "$dncd" --config press07.toml --time-scale 0.05 2>> daemon.err &
  daemon_pid=$!
  pids+=("$daemon_pid")
}
stop_daemon() {
  kill -TERM "$daemon_pid"
  local got=0
  wait "$daemon_pid" || got=$?
  [[ $got == 0 ]] || fail "tessaly-dncd ended with $got after SIGTERM, not 0"
}
# A program of about N kB that begins with its name.
long_program() {
  printf '%s (LONG)\r\n' "$1"
  head -c $(($2 * 1024)) < <(yes $'G01 X123.456 Y78.901 F2000\r')
}

# --- A bad configuration ------------------------------------------------------
printf 'machine = 7\n' > bad.toml
got=0
"$dncd" --config bad.toml 2> bad.err || got=$?
[[ $got == 2 ]] || fail "a bad configuration ended with $got, not 2"
grep -qE "^bad.toml:1:[0-9]+: " bad.err || fail "no FILE:LINE:COLUMN: $(cat bad.err)"
got=0
"$dncd" --config 2> bad.err || got=$?
[[ $got == 2 ]] || fail "--config without a file ended with $got, not 2"
# A directory that is not there ends the start, naming it, unless the file
# lets the service make it.
printf 'machine = "m"\nport = "COM1"\nwork_dir = "%s/work/"\nprogram_dir = "%s/nowhere/"\njob_dir = "%s/jobs/"\n[mqtt]\nurl = "mqtt://127.0.0.1:%s"\nprefix = "p"\n' \
  "$work" "$work" "$work" "$broker_port" > missing.toml
got=0
timeout 30 "$dncd" --config missing.toml 2> bad.err || got=$?
[[ $got == 1 ]] || fail "a missing program directory ended with $got, not 1"
[[ $(cat bad.err) == "tessaly-dncd: program_dir \"$work/nowhere/\": No such file or directory (make it, or let the service make it with create_dirs = true)" ]] ||
  fail "a missing program directory: $(cat bad.err)"
[[ ! -e nowhere && ! -e work/journal.sqlite ]] || fail "a missing program directory: the start touched something"

# --- Every op against the simulator ---------------------------------------------
start_cncsim
write_config "$sim_port"
mark
# systemd's side of sd_notify: a datagram socket, each message a line; the
# watchdog asks to hear from the daemon every 0.2 s.
socat -u UNIX-RECV:notify.sock,unlink-early OPEN:notify.txt,creat,append &
pids+=($!)
for _ in $(seq 100); do [[ -S notify.sock ]] && break; sleep 0.05; done
NOTIFY_SOCKET=$work/notify.sock WATCHDOG_USEC=400000 start_daemon
wait_new "^$topic/state .*\"link\":\"idle\""
wait_long notify.txt "READY=1"
wait_long notify.txt "WATCHDOG=1"

# A send with the program's text in the command: written first, then sent,
# never through a link planted where a temporary file might go.
[[ -d jobs ]] || fail "the service did not make its job directory"
echo "keep me" > victim.txt
ln -s "$work/victim.txt" programs/O0042.NC.part
command '{"id":"c-send","op":"SendProgramAndSetup","program":"O0042","text":"O0042 (BRACKET)\r\nG01 X10\r\nM30\r\n"}'
expect c-send completed ""
printf 'O0042 (BRACKET)\r\nG01 X10\r\nM30\r\n' > want.txt
cmp -s want.txt programs/O0042.NC || fail "the program's text was not written whole"
[[ $(cat victim.txt) == "keep me" ]] || fail "the program's text was written through a planted link"
cmp -s want.txt store/programs/O0042 || fail "the controller's copy differs from the text sent"
[[ $(field c-send '.programs[0].sha256') == "$(sha want.txt)" ]] || fail "c-send: wrong sha256"
[[ $(field c-send '.programs[0].bytes') == "$(stat -c %s want.txt)" ]] || fail "c-send: wrong bytes"
[[ $(journal "select outcome || ' ' || (started is not null) || ' ' || (ended is not null) from commands where id = 'c-send'") == "completed 1 1" ]] ||
  fail "c-send: the journal row is not complete"
[[ $(journal "select sha256 from programs where command_id = 'c-send'") == "$(sha want.txt)" ]] ||
  fail "c-send: the journal does not hold the program's digest"
[[ $(journal "select command from commands where id = 'c-send'") == *'"text":"O0042 (BRACKET)'* ]] ||
  fail "c-send: the journal does not hold the command as received"
size=$(stat -c %s want.txt)
[[ $(last_progress c-send "SENDING PART PROGRAM") == "[$size,$size,1]" ]] ||
  fail "c-send: the program's last progress is $(last_progress c-send "SENDING PART PROGRAM"), not [$size,$size,1]"

command '{"id":"c-dir","op":"ReceiveDirectory"}'
expect c-dir completed ""
directory=$(grep "^$topic/directory " sub.txt | tail -n 1 | cut -d' ' -f2-)
[[ $(jq -c '[.programs[] | [.name, .size]], .count' <<< "$directory" | tr -d '\n') == "[[\"O0042\",$(stat -c %s want.txt)]]1" ]] ||
  fail "the directory is not the store's: $directory"

printf 'O0001\r\nG01 Y5\r\nM30\r\n' > store/programs/O0001
command '{"id":"c-recv","op":"ReceiveProgramAndSetup","programs":["O0001"],"replace":false,"include_text":true}'
expect c-recv completed ""
cmp -s store/programs/O0001 programs/O0001.NC || fail "c-recv: the program did not arrive as stored"
cmp -s store/programs/O0001 <(jq -j '.programs[0].text' <<< "$(result c-recv)") ||
  fail "c-recv: the result does not carry the program's text"
[[ $(field c-recv '.programs[0].sha256') == "$(sha store/programs/O0001)" ]] || fail "c-recv: wrong sha256"
[[ $(journal "select outcome || ' ' || bytes from programs where command_id = 'c-recv'") == "completed $(stat -c %s programs/O0001.NC)" ]] ||
  fail "c-recv: no program row in the journal"
size=$(stat -c %s programs/O0001.NC)
[[ $(last_progress c-recv "RECEIVING PART PROGRAM") == "[$size,$size,1]" ]] ||
  fail "c-recv: the program's last progress is $(last_progress c-recv "RECEIVING PART PROGRAM"), not [$size,$size,1]"

# The overwrite question is answered from "replace": No here, and the
# result says so.
printf 'mine\r\n' > programs/O0001.NC
command '{"id":"c-keep","op":"ReceiveProgramAndSetup","programs":"all","replace":false}'
overwrite() { echo "the question \"$1: File Already Exists.\\x0ADo You Wish To Overwrite It?\" got No from \"replace\": false"; }
expect c-keep cancelled "$(overwrite O0001); $(overwrite O0042)"
[[ $(cat programs/O0001.NC) == $'mine\r' ]] || fail "c-keep: the program was replaced"
command '{"id":"c-missing","op":"ReceiveProgramAndSetup","programs":["O0777"],"replace":true}'
wait_result c-missing
[[ $(field c-missing .outcome) == failed && $(field c-missing .reason) == *O0777* ]] ||
  fail "c-missing: a program the controller lacks is not named: $(result c-missing)"

command '{"id":"c-del1","op":"DeleteSingleProgramAndSetup","number":1}'
expect c-del1 completed ""
[[ ! -e store/programs/O0001 ]] || fail "c-del1: O0001 is still on the controller"
command '{"id":"c-delm","op":"DeleteMutiProgramsAndSetup","programs":["O0042"]}'
expect c-delm completed ""
[[ ! -e store/programs/O0042 ]] || fail "c-delm: O0042 is still on the controller"

command '{"id":"c-write","op":"WriteJobSchedule","job":42,"send":true,"entries":[{"slot":2,"program":42,"priority":1,"sheets":5,"stop":true,"hours":1,"minutes":2,"seconds":3},{"slot":1,"program":7,"priority":2,"sheets":1,"stop":false,"hours":0,"minutes":0,"seconds":9}]}'
expect c-write completed ""
[[ -f jobs/J0042.SKD ]] || fail "c-write: no J0042.SKD"
cmp -s <(tr -d '\r' < work/SCHEDULE.DAT) store/schedules/J0042 || fail "c-write: the controller's schedule differs from the one sent"
grep -q 'JN1.PNO0007.JP2.SR1.SD0.SF0.TE9.' <(tr '\n%' '..' < store/schedules/J0042) ||
  fail "c-write: job 1 is not as typed"
grep -q 'JN2.PNO0042.JP1.SR5.SD0.SF1.TE3723.' <(tr '\n%' '..' < store/schedules/J0042) ||
  fail "c-write: job 2 is not as typed"
rm store/schedules/J0042
command '{"id":"c-sendjob","op":"SendJobSchedule","job":42}'
expect c-sendjob completed ""
cmp -s <(tr -d '\r' < work/SCHEDULE.DAT) store/schedules/J0042 || fail "c-sendjob: the schedule did not arrive"
rm jobs/J0042.SKD
command '{"id":"c-recvjob","op":"ReceiveJobSchedule","replace":false}'
expect c-recvjob completed ""
[[ -f jobs/J0042.SKD ]] || fail "c-recvjob: the received schedule was not saved"

command '{"id":"c-mail","op":"Mail","from":"MES","to":"press07","subject":"shift","message":"one\ntwo"}'
expect c-mail completed ""
grep -q "shift" store/mail/0001.txt && grep -q "one" store/mail/0001.txt ||
  fail "c-mail: the mail did not arrive: $(cat store/mail/0001.txt)"

grep -q "^tessaly-dncd: press07: c-send SendProgramAndSetup O0042: completed$" daemon.err ||
  fail "the result of c-send was not logged on standard error"

# --- A repeated id: answered from the journal, never run twice ---------------------
command '{"id":"c-send","op":"SendProgramAndSetup","program":"O0042"}'
for _ in $(seq 200); do (($(results c-send | wc -l) == 2)) && break; sleep 0.05; done
(($(results c-send | wc -l) == 2)) || fail "c-send: its result was not published again"
[[ $(results c-send | sort -u | wc -l) == 1 ]] || fail "c-send: the second result differs from the first"
[[ ! -e store/programs/O0042 ]] || fail "c-send: the repeated command ran again"
(($(grep -c "\"command\":\"c-send\"" sub.txt) == 1)) || fail "c-send: the state went busy twice"

# --- tessaly-dnc remote drives this service as a script drives a local line ------
printf 'O0077 (REMOTE)\r\nG90\r\nM30\r\n' > remote.nc
status=0
"$host" remote --broker "mqtt://127.0.0.1:$broker_port" --prefix "$prefix" --machine "$machine" \
  --timeout 60 SendProgramAndSetup O0077 text=@remote.nc > remote.out 2>&1 || status=$?
((status == 0)) || fail "remote send: exit status $status: $(cat remote.out)"
cmp -s remote.nc store/programs/O0077 || fail "remote send: the controller does not hold O0077 as sent"
grep -q "SendProgramAndSetup completed" remote.out || fail "remote send: no word of completion: $(cat remote.out)"

# --- Bad input: refused with the reason, nothing on the line ---------------------
head -c $((4 * 1024 * 1024 + 1)) /dev/zero | tr '\0' ' ' > huge.json
mosquitto_pub -p "$broker_port" -q 1 -t "$topic/cmd" -f huge.json
refusals=(
  'b-unknown|{"id":"b-unknown","op":"Format"}|unknown op "Format"'
  'b-missing|{"id":"b-missing","op":"SendProgramAndSetup"}|"program" is missing'
  'b-type|{"id":"b-type","op":"ReceiveJobSchedule","replace":"yes"}|"replace" must be true or false'
  'b-leaves|{"id":"b-leaves","op":"SendProgramAndSetup","program":"../etc/passwd"}|"program": the program name "../etc/passwd" would leave the program directory'
  'b-range|{"id":"b-range","op":"DeleteSingleProgramAndSetup","number":10000}|"number" must be from 0 to 9999, not 10000'
  'b-field|{"id":"b-field","op":"ReceiveDirectory","parent":1}|unknown field "parent"'
)
for refusal in "${refusals[@]}"; do
  IFS='|' read -r id payload reason <<< "$refusal"
  command "$payload"
  expect "$id" refused "$reason"
  ! ran "$id" || fail "$id: the refused command ran"
  [[ $(journal "select outcome || ' ' || (started is null) from commands where id = '$id'") == "refused 1" ]] ||
    fail "$id: the journal does not hold the refusal"
done
# A refusal has ended: listed so, and the same id is answered with it again.
command '{"id":"b-unknown","op":"Format"}'
for _ in $(seq 200); do (($(results b-unknown | wc -l) == 2)) && break; sleep 0.05; done
[[ $(results b-unknown | sort -u | wc -l) == 1 && $(results b-unknown | wc -l) == 2 ]] ||
  fail "b-unknown: its refusal was not published again: $(results b-unknown)"
"$host" journal --work-dir work/ > listing.txt
grep -q '  -  b-unknown  Format  refused: unknown op "Format"$' listing.txt ||
  fail "b-unknown: the journal does not list the refusal: $(grep b-unknown listing.txt)"
# A cancel that names nothing waiting or running is answered too.
publish cancel '{"id":"c-nothing"}'
expect c-nothing refused "cancel refused: no command c-nothing waits or runs"
publish cancel 'c-nothing'
# Without a sound id the result has none to carry.
for payload in 'c-1842' '{"op":"ReceiveDirectory"}'; do
  command "$payload"
done
for reason in '\"id\" is missing' 'the command is not JSON (at byte 1)' \
              'the command is over 4 MB (4194305 bytes)' \
              'cancel refused: the command is not JSON (at byte 1)'; do
  want="$topic/result {\"id\": \"\", \"op\": \"\", \"outcome\": \"refused\", \"reason\": \"$reason\""
  for _ in $(seq 200); do grep -qF "$want" sub.txt && break; sleep 0.05; done
  grep -qF "$want" sub.txt || fail "not refused: $reason"
done

# --- The queue: 100 wait, the 101st is refused; a waiting one cancelled; SIGTERM
# during a transfer ------------------------------------------------------------
long_program O0100 40 > programs/O0100.NC
stop_daemon
wait_long notify.txt "STOPPING=1"
kill "$sim_pid"; wait "$sim_pid" || true
# The controller takes the PC's bytes at 9600 baud: 40 kB take about 40 s.
start_cncsim --pace-in 9600
write_config "$sim_port"
mark
start_daemon
wait_new "^$topic/state .*\"link\":\"idle\""
command '{"id":"c-term","op":"SendProgramAndSetup","program":"O0100"}'
wait_long sub.txt "^$topic/progress {\"id\":\"c-term\""
# While it runs, each event measures the file's bytes against its size.
term_size=$(stat -c %s programs/O0100.NC)
first=$(grep "^$topic/progress {\"id\":\"c-term\"" sub.txt | head -n 1 | cut -d' ' -f2-)
[[ $(jq '.size' <<< "$first") == "$term_size" ]] || fail "c-term: the progress's size is not the file's: $first"
(($(jq '.bytes' <<< "$first") <= term_size)) || fail "c-term: the progress's bytes are beyond its size: $first"
for n in $(seq 101); do echo "{\"id\":\"w-$n\",\"op\":\"ReceiveDirectory\"}"; done |
  mosquitto_pub -p "$broker_port" -q 1 -t "$topic/cmd" -l
expect w-101 refused "queue full"
[[ -z $(results w-100) ]] || fail "w-100: the 100th waiting command has a result already"
publish cancel '{"id":"w-50"}'
expect w-50 cancelled "cancelled before it ran"
mark
stop_daemon
expect c-term cancelled "cancelled by the user"
expect w-100 cancelled "the service stopped before it ran"
! ran w-1 || fail "w-1 ran after SIGTERM"
wait_new "^$topic/state .*\"link\":\"offline\",\"command\":null,\"op\":null,\"reason\":null"
[[ $(last_state) == *'"link":"offline","command":null,"op":null,"reason":null'* ]] ||
  fail "the last state is not the service's own offline (the will came?): $(last_state)"
sleep 1
kill "$sim_pid"; wait "$sim_pid" || true
[[ $(grep ' PC>CNC ' sim.log | tail -n 2 | awk '{ print $3 }' | tr '\n' ' ') == "10 04 " ]] ||
  fail "SIGTERM: no DLE EOT at the end of the line"
[[ ! -e store/programs/O0100 ]] || fail "SIGTERM: the controller kept a cut program"

# --- A running command cancelled --------------------------------------------------
start_cncsim --pace-in 9600
write_config "$sim_port"
start_daemon
# Refused when the queue was full, the same id runs now.
mark
command '{"id":"w-101","op":"ReceiveDirectory"}'
expect_new w-101 completed
# Numbers no JSON reader holds, in commands and in a cancel while 20 kB go
# out: each refused, and the send goes on to its end.
long_program O0102 20 > programs/O0102.NC
mark
command '{"id":"c-hostile","op":"SendProgramAndSetup","program":"O0102"}'
wait_long sub.txt "^$topic/progress {\"id\":\"c-hostile\""
command '{"id":"h-1","op":"SendJobSchedule","job":1e999}'
publish cancel '{"id":1e999}'
command '{"id":"h-2","op":"DeleteSingleProgramAndSetup","number":-1e999}'
beyond="\"outcome\": \"refused\", \"reason\": \"the command cannot be read: a number beyond a double's range\""
for _ in $(seq 600); do (($(tail -n +$((marked + 1)) sub.txt | grep -cF "$beyond") == 2)) && break; sleep 0.05; done
(($(tail -n +$((marked + 1)) sub.txt | grep -cF "$beyond") == 2)) || fail "hostile numbers: not both refused"
wait_new "\"reason\": \"cancel refused: the command cannot be read: a number beyond a double's range\""
expect c-hostile completed "" 120
cmp -s programs/O0102.NC store/programs/O0102 || fail "c-hostile: the controller does not hold the program whole"
rm store/programs/O0102  # room in the controller's memory for what follows
command '{"id":"c-next","op":"ReceiveDirectory"}'
expect c-next completed ""
command '{"id":"c-long","op":"SendProgramAndSetup","program":"O0100"}'
wait_long sub.txt "^$topic/progress {\"id\":\"c-long\""
publish cancel '{"id":"c-long"}'
expect c-long cancelled "cancelled by the user"
[[ ! -e store/programs/O0100 ]] || fail "c-long: the controller kept a cut program"
stop_daemon
kill "$sim_pid"; wait "$sim_pid" || true

# --- The broker stopped and started again in a transfer ------------------------
long_program O0101 8 > programs/O0101.NC
start_cncsim --pace-in 9600
write_config "$sim_port"
start_daemon
command '{"id":"c-broker","op":"SendProgramAndSetup","program":"O0101"}'
wait_long sub.txt "^$topic/progress {\"id\":\"c-broker\""
kill "$broker_pid"; wait "$broker_pid" || true
sleep 2
start_broker
expect c-broker completed "" 120
cmp -s programs/O0101.NC store/programs/O0101 || fail "c-broker: the program did not arrive whole"
# A broker that restarts holds the service's live state again, not the
# last will it published as it stopped.
connects=$(grep -c "as $topic " broker.log)
kill "$broker_pid"; wait "$broker_pid" || true
start_broker
for _ in $(seq 200); do (($(grep -c "as $topic " broker.log) > connects)) && break; sleep 0.05; done
for _ in $(seq 40); do
  retained=$(mosquitto_sub -p "$broker_port" -t "$topic/state" -C 1 -W 5)
  [[ $retained == *'"link":"idle"'* ]] && break
  sleep 0.05
done
[[ $retained == *'"link":"idle"'* ]] || fail "after the broker's restart the state is $retained, not the live one"
rm store/programs/O0101
stop_daemon
kill "$sim_pid"; wait "$sim_pid" || true

# --- The journal held by another process, a second service, the broker away ---
start_cncsim --pace-in 9600
write_config "$sim_port"
start_daemon
for program in O0103 O0104 O0105; do long_program "$program" 8 > "programs/$program.NC"; done
# sqlite3 holds the journal's write lock as c-locked ends: its result waits
# for the journal, then goes out, and is never said to have failed.
command '{"id":"c-locked","op":"SendProgramAndSetup","program":"O0103"}'
wait_long sub.txt "^$topic/progress {\"id\":\"c-locked\""
mkfifo lock.fifo
sqlite3 work/journal.sqlite < lock.fifo > lock.out 2>&1 &
lock_pid=$!
pids+=("$lock_pid")
exec 7> lock.fifo
printf 'BEGIN IMMEDIATE;\n.shell touch lock.taken\n' >&7
for _ in $(seq 200); do [[ -e lock.taken ]] && break; sleep 0.05; done
[[ -e lock.taken ]] || fail "sqlite3 did not take the journal's lock: $(cat lock.out)"
wait_long daemon.err "the journal did not take the result of c-locked (database is locked)" 120
[[ -z $(results c-locked) ]] || fail "c-locked: published before the journal had it"
printf 'COMMIT;\n' >&7
exec 7>&-
wait "$lock_pid" || true
expect c-locked completed ""
[[ $(journal "select outcome from commands where id = 'c-locked'") == completed ]] ||
  fail "c-locked: the journal does not hold its result"
rm store/programs/O0103
# A second service on the same work directory ends its start at once,
# naming the holder, and leaves the first one's command alone.
command '{"id":"c-first","op":"SendProgramAndSetup","program":"O0104"}'
wait_long sub.txt "^$topic/progress {\"id\":\"c-first\""
got=0
timeout 30 "$dncd" --config press07.toml --time-scale 0.05 2> second.err || got=$?
[[ $got == 1 ]] || fail "a second service on the same work directory ended with $got, not 1"
[[ $(cat second.err) == "tessaly-dncd: work_dir $work/work/: held by process $daemon_pid (lock file $work/work/tessaly-dncd.lock)" ]] ||
  fail "a second service: $(cat second.err)"
expect c-first completed "" 120
rm store/programs/O0104
# A result made while the broker is away waits in the journal across a
# restart of the service, and goes out once the broker is back.
command '{"id":"c-away","op":"SendProgramAndSetup","program":"O0105"}'
wait_long sub.txt "^$topic/progress {\"id\":\"c-away\""
kill "$broker_pid"; wait "$broker_pid" || true
wait_long daemon.err "c-away SendProgramAndSetup O0105: completed" 120
stop_daemon
[[ $(journal "select outbox from commands where id = 'c-away'") == 1 ]] ||
  fail "c-away: the journal does not keep the result for the broker"
start_broker
start_daemon
expect c-away completed ""
for _ in $(seq 200); do
  [[ $(journal "select outbox from commands where id = 'c-away'") == 0 ]] && break
  sleep 0.05
done
[[ $(journal "select outbox from commands where id = 'c-away'") == 0 ]] ||
  fail "c-away: the broker's acknowledgement did not reach the journal"
stop_daemon
kill "$sim_pid"; wait "$sim_pid" || true
(($(results c-locked | grep -c '"outcome": "completed"') == $(results c-locked | wc -l))) ||
  fail "c-locked: a result contradicts the first: $(results c-locked)"

# --- The line's server gone and back --------------------------------------------
# Its controller hands out a schedule whose name is no job schedule file's,
# and takes the PC's bytes at 9600 baud, so that a send lasts.
printf 'SNPART1\nST0\nED01/01/26\nCD01/01/26%%JN1\nPNO0001\nJP0\nSR0\nSD0\nSF0\nTE0\nTA0\nJS0%%' > part1.skd
start_cncsim --schedule part1.skd --pace-in 9600
write_ser2net_config() {
  cat > ser2net.yaml << YAML
connection: &press07
  accepter: tcp,127.0.0.1,$line_port
  connector: serialdev,$sim_port,9600n81,local
YAML
}
write_ser2net_config
start_ser2net() {
  ser2net -n -d -c ser2net.yaml >> ser2net.txt 2>&1 &
  ser2net_pid=$!
  pids+=("$ser2net_pid")
  for _ in $(seq 200); do listens "$line_port" && return; sleep 0.05; done
  fail "ser2net does not listen"
}
start_ser2net
write_config "socket://127.0.0.1:$line_port"
start_daemon
command '{"id":"c-before","op":"ReceiveDirectory"}'
expect c-before completed ""
# Gone while the line is idle: seen at once, not at the next command.
mark
kill -KILL "$ser2net_pid"; wait "$ser2net_pid" || true
closed_reason="127.0.0.1:$line_port: the device server closed the connection"
wait_new "^$topic/state .*\"link\":\"down\",\"command\":null,\"op\":null,\"reason\":\"$closed_reason\"" 10
[[ $(mosquitto_sub -p "$broker_port" -C 1 -W 10 -t "$topic/state") == *'"link":"down"'* ]] ||
  fail "the retained state is not down after the server went"
mark
start_ser2net
wait_new "^$topic/state .*\"link\":\"idle\"" 90
# Gone in a transfer: the command fails.
command '{"id":"c-gone","op":"SendProgramAndSetup","program":"O0101"}'
wait_long sub.txt "^$topic/progress {\"id\":\"c-gone\""
kill -KILL "$ser2net_pid"; wait "$ser2net_pid" || true
wait_result c-gone
[[ $(field c-gone .outcome) == failed ]] || fail "c-gone: $(result c-gone)"
down_reason="127.0.0.1:$line_port: Connection refused"
wait_long sub.txt "^$topic/state .*\"link\":\"down\",\"command\":null,\"op\":null,\"reason\":\"$down_reason\""
command '{"id":"c-down","op":"ReceiveDirectory"}'
expect c-down refused "the line is down: $down_reason"
# The controller still waits for the rest of the program: a fresh one.
kill "$sim_pid"; wait "$sim_pid" || true
start_cncsim --schedule part1.skd
write_ser2net_config
mark
start_ser2net
wait_new "^$topic/state .*\"link\":\"idle\"" 90
command '{"id":"c-back","op":"ReceiveDirectory"}'
expect c-back completed ""
# Refused while the line was down, the same id runs now.
mark
command '{"id":"c-down","op":"ReceiveDirectory"}'
expect_new c-down completed
# Saved, it asks for a number: no field of the command answers that.
command '{"id":"c-unanswered","op":"ReceiveJobSchedule","replace":true}'
expect c-unanswered cancelled 'the command does not answer the dialog "Job Files"; it got the safe answer'
stop_daemon

# Killed, it leaves the broker's last will as its state.
mark
start_daemon
wait_new "^$topic/state .*\"link\":\"idle\""
kill -KILL "$daemon_pid"
wait "$daemon_pid" || true
wait_new "^$topic/state .*\"link\":\"offline\",.*\"reason\":\"the broker lost the connection to the service\""

! grep -qr "$secret" daemon.err sub.txt work/journal.sqlite || fail "the password was written out"
# Every command ended before its service stopped: none is said to have failed later.
! grep -q "the service stopped before the command ended" sub.txt ||
  fail "a command that ended was later said to have failed: $(grep "the service stopped before the command ended" sub.txt)"
"$(dirname "$0")/check_payloads.py" sub.txt || fail "a payload does not meet its schema in docs/payloads/"

echo "tessaly-dncd: every op, refusals, repeated id, queue, cancels, hostile numbers, a locked journal, a second service, results across a restart, SIGTERM, broker and line outages passed"
