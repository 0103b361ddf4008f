#!/usr/bin/env bash
# tessaly-dnc remote against a real mosquitto on a free loopback port, with
# a fake service of mosquitto_sub and mosquitto_pub: the command it
# publishes (whole), the progress and result it shows (another command's
# ignored), its exit status for each outcome, --json, Ctrl-C sending a
# cancel, a result that cannot be read, a broker nobody runs, one that
# never answers, and a result that never comes.
set -euo pipefail
source "$(dirname "$0")/../tools/run_checks.sh"
host=$1
source "$(dirname "$0")/../support/background.sh"
source "$(dirname "$0")/broker.sh"
cd "$work"

free_loopback_ports 3
port=$base
nobody=$((base + 1))
silent=$((base + 2))
topic=plant1/dnc/press07
start_broker "$port" < <(printf 'listener %s 127.0.0.1\nallow_anonymous true\n' "$port")
# The fake service's state, retained as a service keeps it.
mosquitto_pub -h 127.0.0.1 -p "$port" -q 1 -r -t "$topic/state" -m '{"machine":"press07","link":"idle"}'

# listen COUNT: the fake service takes COUNT messages of cmd and cancel
# into cmd.json, once the broker confirmed its subscriptions.
n=0
listen() {
  n=$((n + 1))
  mosquitto_sub -h 127.0.0.1 -p "$port" -i "fake-$n" -q 1 -t "$topic/cmd" -t "$topic/cancel" \
    -C "$1" -W 30 > cmd.json &
  sub_pid=$!
  pids+=("$sub_pid")
  wait_for broker.log "fake-$n 1 $topic/cancel"
}
publish() { mosquitto_pub -h 127.0.0.1 -p "$port" -q 1 -t "$topic/$1" -m "$2"; }
remote() {
  "$host" remote --broker "mqtt://127.0.0.1:$port" --prefix plant1/dnc --machine press07 "$@" \
    > out.txt 2> err.txt < /dev/null &
  remote_pid=$!
  pids+=("$remote_pid")
}
# ended WANT: the remote's exit status is WANT.
ended() {
  local got=0
  wait "$remote_pid" || got=$?
  [[ $got == "$1" ]] || fail "exit status $got, not $1"
}
result() {
  echo "{\"id\":\"$1\",\"op\":\"SendProgramAndSetup\",\"outcome\":\"$2\",\"reason\":\"$3\",\"messages\":[$4],\"programs\":[{\"name\":\"O0042\",\"outcome\":\"$2\",\"path\":\"/srv/nc/press07/O0042.NC\",\"bytes\":1024,\"sha256\":\"ab12\"}],\"started\":\"2026-12-26T10:00:00Z\",\"ended\":\"2026-12-26T10:00:05Z\"}"
}
progress() {
  echo "{\"id\":\"$1\",\"op\":\"SendProgramAndSetup\",\"step\":\"SENDING PART PROGRAM\",\"program\":\"O0042\",\"bytes\":$2,\"size\":1024,\"block\":$3,\"rate\":900,\"eta_s\":null}"
}

# serve ID OUTCOME REASON MESSAGES: as the service, with another command's
# progress and result in between that the remote must pass over.
serve() {
  wait "$sub_pid" || fail "the fake service got no command"
  publish progress "$(progress other 1024 2)"
  publish progress "$(progress "$1" 512 1)"
  publish progress "$(progress "$1" 1024 2)"
  publish result "$(result other failed "not yours" "")"
  publish result "$(result "$1" "$2" "$3" "$4")"
}
# The figures' time varies with the machine: M:SS stands for it. A line
# for the last block shows only when it came 100 ms after the one before.
shown() { sed 's/in [0-9]*:[0-9][0-9]/in M:SS/' "$1" | grep -v "Block: 2$"; }

printf 'O0042\r\nM30\r\n' > O0042
listen 1
remote --id c-1 SendProgramAndSetup O0042 text=@O0042
serve c-1 completed "" ""
ended 0
[[ $(cat cmd.json) == '{"id":"c-1","op":"SendProgramAndSetup","program":"O0042","text":"O0042\r\nM30\r\n"}' ]] ||
  fail "completed: the command published is $(cat cmd.json)"
want="== press07: SendProgramAndSetup sent as c-1 to mqtt://127.0.0.1:$port
   [SENDING PART PROGRAM] O0042  512/1024 bytes (50%)  Block: 1
   [SENDING PART PROGRAM] O0042  1024/1024 bytes (100%)  in M:SS  COMPLETED
   O0042  completed  /srv/nc/press07/O0042.NC  1024 bytes
== press07: SendProgramAndSetup completed"
[[ $(shown out.txt) == "$want" ]] || fail "completed: the output is not: $want"
[[ ! -s err.txt ]] || fail "completed: standard error is not empty"
# A clean session: the broker keeps nothing for a remote that is gone.
grep -q "as tessaly-dnc-c-1 (p5, c1," broker.log || fail "completed: the session was not clean"

# outcome ID OUTCOME REASON MESSAGES STATUS: the status and the last words.
outcome() {
  listen 1
  remote --id "$1"  ReceiveDirectory
  serve "$1" "$2" "$3" "$4"
  ended "$5"
  tail -n 1 out.txt | grep -qxF "== press07: SendProgramAndSetup $2: $3" || fail "$2: the last line"
  [[ $(cat err.txt) == "tessaly-dnc: $3" || $5 == 4 ]] || fail "$2: standard error"
}
outcome c-2 failed "Link Fail - CNC Fails to Respond" \
  '{"code":41,"text":"Link Fail - CNC Fails to Respond"}' 3
grep -qx "   ! Link Fail - CNC Fails to Respond" out.txt || fail "failed: the message is not shown"
grep -q "COMPLETED" out.txt && fail "failed: the progress said COMPLETED"
outcome c-3 cancelled "nobody answered" "" 4
outcome c-4 refused "queue full (100 commands wait)" "" 3

# --json: the result as received on standard output, the lines on stderr.
listen 1
remote --id c-5 --json ReceiveDirectory
serve c-5 completed "" ""
ended 0
[[ $(cat out.txt) == "$(result c-5 completed "" "")" ]] || fail "--json: standard output"
grep -q "^== press07: SendProgramAndSetup completed" err.txt || fail "--json: the lines on stderr"

# Ctrl-C: the remote asks the service to cancel, and ends as the terminal
# host does when the cancelled result comes.
listen 2
remote --id c-6 ReceiveProgramAndSetup programs=all replace=no
wait_for cmd.json c-6
kill -INT "$remote_pid"
wait "$sub_pid" || fail "Ctrl-C: no cancel came"
[[ $(sed -n 2p cmd.json) == '{"id":"c-6"}' ]] || fail "Ctrl-C: the cancel is $(sed -n 2p cmd.json)"
publish result "$(result c-6 cancelled "cancelled by the user" "")"
ended 130
grep -q "interrupted: cancel sent for c-6" out.txt || fail "Ctrl-C: not said"

# A result no JSON reader holds (a number beyond a double's range): passed
# over with a word on standard error, and the command's own result taken.
listen 1
remote --id c-8 ReceiveDirectory
wait "$sub_pid" || fail "hostile result: the fake service got no command"
publish result "$(result c-8 completed "" "" | sed 's/"bytes":1024/"bytes":1e999/')"
publish result "$(result c-8 completed "" "")"
ended 0
[[ $(cat err.txt) == "tessaly-dnc remote: passed over a result that cannot be read: a number beyond a double's range" ]] ||
  fail "hostile result: standard error is $(cat err.txt)"

# Nothing answers: its own status and the id, so a retry with the same
# --id cannot run the command twice.
remote --id c-7 --timeout 1 ReceiveDirectory
ended 6
[[ $(cat err.txt) == "tessaly-dnc remote: no result for c-7 within 1 s; the command was sent and may still run" ]] ||
  fail "no result: standard error"
got=0
"$host" remote --broker "mqtt://127.0.0.1:$nobody" --prefix plant1/dnc --machine press07 \
  ReceiveDirectory > out.txt 2> err.txt < /dev/null || got=$?
[[ $got == 5 ]] || fail "no broker: exit status $got, not 5"
[[ $(cat err.txt) == "tessaly-dnc remote: cannot reach the broker: 127.0.0.1:$nobody: Connection refused; nothing was sent" ]] ||
  fail "no broker: standard error"

# A server that takes the connection and never answers: Ctrl-C ends the
# wait at once, as nothing was sent.
socat -u "TCP-LISTEN:$silent,bind=127.0.0.1" OPEN:/dev/null > /dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do listens "$silent" && break; sleep 0.05; done
"$host" remote --broker "mqtt://127.0.0.1:$silent" --prefix plant1/dnc --machine press07 \
  ReceiveDirectory > out.txt 2> err.txt < /dev/null &
remote_pid=$!
pids+=("$remote_pid")
sleep 0.5
kill -INT "$remote_pid"
ended 130
[[ $(cat err.txt) == "tessaly-dnc remote: interrupted before the broker was reached; nothing was sent" ]] ||
  fail "silent broker: standard error"

finish "tessaly-dnc remote: payload, progress, every outcome, --json, Ctrl-C, no result, no broker passed"
