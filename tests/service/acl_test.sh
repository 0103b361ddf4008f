#!/usr/bin/env bash
# The Mosquitto ACL and configuration of the README's "Many machines",
# taken from the README itself, on a real broker on free loopback ports
# with password files: each machine's user reads only its own cmd (and
# cancel) and writes only its own events; the MES user commands every
# machine and reads every machine's events; tessaly-dnc remote logged in as
# the MES drives press07 through it, and is refused a wrong password. Then
# tessaly-dncd through it: another machine's user cannot take press07's
# session nor what waits in it, a wrong password is logged once however
# often the service tries again (and its return when the broker takes it),
# and two services with one machine's name log each connection they lose.
set -euo pipefail
source "$(dirname "$0")/../tools/run_checks.sh"
readme=$1
host=$2
dncd=$3
source "$(dirname "$0")/../support/background.sh"
source "$(dirname "$0")/broker.sh"
cd "$work"
touch out.txt err.txt
for tool in mosquitto_passwd socat; do
  command -v "$tool" > /dev/null || { echo "skipped: no $tool"; exit 77; }
done

# A fenced block of the README that begins with the remark line $1.
readme_block() { awk -v first="$1" '$0 == first { copy = 1 } /^```$/ { copy = 0 } copy' "$readme"; }
readme_block "# /etc/mosquitto/tessaly-dnc.acl" > tessaly-dnc.acl
grep -q "^pattern read plant1/dnc/%u/cmd$" tessaly-dnc.acl || { fail "no ACL in $readme"; finish; }
mosquitto_passwd -c -b mes.passwd mes pw-mes 2> /dev/null
mosquitto_passwd -c -b machines.passwd press07 pw-press07 2> /dev/null
mosquitto_passwd -b machines.passwd press08 pw-press08 2> /dev/null
chmod 600 mes.passwd machines.passwd tessaly-dnc.acl

free_loopback_ports 2
mes_port=$base machine_port=$((base + 1))
readme_block "# /etc/mosquitto/conf.d/tessaly-dnc.conf" |
  sed -e "s|^listener 1883$|listener $mes_port 127.0.0.1|" -e "s|^listener 1884$|listener $machine_port 127.0.0.1|" \
    -e "s|/etc/mosquitto/passwd|$work/mes.passwd|" -e "s|/etc/mosquitto/machines.passwd|$work/machines.passwd|" \
    -e "s|/etc/mosquitto/tessaly-dnc.acl|$work/tessaly-dnc.acl|" > broker.conf
grep -q "^listener $machine_port 127.0.0.1$" broker.conf || { fail "no broker configuration in $readme"; finish; }
start_broker "$mes_port" "$machine_port" < broker.conf

# The MES logs in on its listener, the machines on theirs.
port_of() { [[ $1 == mes ]] && echo "$mes_port" || echo "$machine_port"; }
as() { local user=$1; shift; "$@" -h 127.0.0.1 -p "$(port_of "$user")" -u "$user" -P "pw-$user"; }
# On the machines' listener the broker calls a client by its user name.
broker_id() { [[ $1 == mes ]] && echo "$2" || echo "$1"; }
subacks() { grep -c "Sending SUBACK to $1$" broker.log || true; }
# subscribe USER ID OPTIONS...: USER's mosquitto_sub with the options (its
# client id ID), taking what comes with its topic into ID.txt; sets ID_pid
# and returns once the broker answered the subscription. Only one
# connection of a machine's user at a time: a second ends the first.
subscribe() {
  local user=$1 id=$2
  shift 2
  local before
  before=$(subacks "$(broker_id "$user" "$id")")
  as "$user" mosquitto_sub -i "$id" "$@" -v > "$id.txt" 2> /dev/null &
  pids+=($!)
  eval "${id}_pid=$!"
  for _ in $(seq 100); do (($(subacks "$(broker_id "$user" "$id")") > before)) && return; sleep 0.05; done
  fail "$user did not subscribe as $id"
}
# watch USER ID TOPIC...: USER takes the first message on the topics.
watch() {
  local user=$1 id=$2
  shift 2
  local topics=()
  for topic; do topics+=(-t "$topic"); done
  subscribe "$user" "$id" "${topics[@]}" -C 1 -W 5
}
send() { as "$1" mosquitto_pub -t "$2" -m "$3" -q 1; }
# seen ID WANT: what ID took is WANT (nothing when WANT is empty).
seen() {
  local pid_name="$1_pid"
  wait "${!pid_name}" || true
  [[ $(cat "$1.txt") == "$2" ]] || fail "$1 took \"$(cat "$1.txt")\", not \"$2\""
}

# press07 takes its own commands, not press08's (sent first); the MES
# commands both.
watch press07 own_cmd plant1/dnc/press07/cmd plant1/dnc/press08/cmd
watch press08 press08_cmd plant1/dnc/press08/cmd
send mes plant1/dnc/press08/cmd '{"id":"c-8"}'
send mes plant1/dnc/press07/cmd '{"id":"c-7"}'
seen own_cmd 'plant1/dnc/press07/cmd {"id":"c-7"}'
seen press08_cmd 'plant1/dnc/press08/cmd {"id":"c-8"}'
# press07 cannot command press08: its forged command, sent first, never
# arrives.
watch press08 press08_forged plant1/dnc/press08/cmd
send press07 plant1/dnc/press08/cmd '{"id":"forged"}'
send mes plant1/dnc/press08/cmd '{"id":"c-8b"}'
seen press08_forged 'plant1/dnc/press08/cmd {"id":"c-8b"}'

# press07 cannot speak for press08, nor read press08's events; the MES
# reads every machine's.
watch mes states 'plant1/dnc/+/state'
send press07 plant1/dnc/press08/state '{"machine":"press08","link":"idle"}'
send press07 plant1/dnc/press07/state '{"machine":"press07","link":"idle"}'
seen states 'plant1/dnc/press07/state {"machine":"press07","link":"idle"}'
watch press07 other_result plant1/dnc/press08/result plant1/dnc/press07/cmd
send press08 plant1/dnc/press08/result '{"id":"c-8"}'
send mes plant1/dnc/press07/cmd '{"id":"after"}'
seen other_result 'plant1/dnc/press07/cmd {"id":"after"}'
for leaf in progress result directory; do
  watch mes "mes_$leaf" "plant1/dnc/+/$leaf"
  send press07 "plant1/dnc/press07/$leaf" '{}'
  seen "mes_$leaf" "plant1/dnc/press07/$leaf {}"
done
# A machine's user cannot log in where the MES does.
got=0
mosquitto_sub -h 127.0.0.1 -p "$mes_port" -u press08 -P pw-press08 -t '#' -C 1 -W 5 > /dev/null 2>&1 || got=$?
[[ $got == 5 ]] || fail "press08 on the MES's listener: exit status $got, not 5 (refused)"

# tessaly-dnc remote as the MES, press07's fake service answering.
printf 'pw-mes\n' > mes.secret
printf 'wrong\n' > wrong.secret
chmod 600 mes.secret wrong.secret
remote() {
  "$host" remote --broker "mqtt://127.0.0.1:$mes_port" --prefix plant1/dnc --machine press07 \
    --username mes "$@" > out.txt 2> err.txt < /dev/null
}
# The fake service's retained state first: a second connection of press07
# would end its subscriber.
as press07 mosquitto_pub -t plant1/dnc/press07/state -m '{"machine":"press07","link":"idle"}' -q 1 -r
watch press07 service plant1/dnc/press07/cmd
remote --password-file mes.secret --id c-9 --timeout 20 ReceiveDirectory &
remote_pid=$!
pids+=("$remote_pid")
seen service 'plant1/dnc/press07/cmd {"id":"c-9","op":"ReceiveDirectory"}'
send press07 plant1/dnc/press07/result '{"id":"c-9","op":"ReceiveDirectory","outcome":"completed","reason":"","messages":[],"programs":[],"started":null,"ended":null}'
got=0
wait "$remote_pid" || got=$?
[[ $got == 0 ]] || fail "remote as the MES: exit status $got, not 0"
got=0
remote --password-file wrong.secret ReceiveDirectory || got=$?
[[ $got == 5 ]] || fail "remote with a wrong password: exit status $got, not 5"
grep -qi "^tessaly-dnc remote: cannot reach the broker: the broker refused the connection: .*not authori[sz]ed" \
  err.txt || fail "remote with a wrong password: standard error"

# --- tessaly-dncd through the README's broker ------------------------------------
printf 'pw-press07\n' > press07.secret
chmod 600 press07.secret
# service_config DIR SECRET: press07's machine file in DIR (its line down:
# a result says the command arrived), logging in with the password in SECRET.
service_config() {
  mkdir -p "$1/work" "$1/programs" "$1/jobs"
  cat > "$1/press07.toml" << TOML
machine = "press07"
port = "/dev/null"
work_dir = "$work/$1/work/"
program_dir = "$work/$1/programs/"
job_dir = "$work/$1/jobs/"
[mqtt]
url = "mqtt://127.0.0.1:$machine_port"
prefix = "plant1/dnc"
username = "press07"
password_file = "$work/$2"
TOML
}
# start_service DIR: the service of DIR's machine file, its log in
# DIR/daemon.err, what it tells systemd in DIR/notify.txt (a line each);
# sets service_pid.
start_service() {
  rm -f "$1/notify.sock"
  socat -u "UNIX-RECVFROM:$1/notify.sock,fork" SYSTEM:'echo "$(cat)"' >> "$1/notify.txt" 2> /dev/null &
  pids+=($!)
  for _ in $(seq 100); do [[ -S $1/notify.sock ]] && break; sleep 0.05; done
  NOTIFY_SOCKET=$work/$1/notify.sock "$dncd" --config "$1/press07.toml" 2>> "$1/daemon.err" &
  service_pid=$!
  pids+=("$service_pid")
}
stop_service() {
  kill -TERM "$1"
  wait "$1" || fail "tessaly-dncd ended with $?, not 0"
}
connected() { grep -c "^tessaly-dncd: press07: broker connected$" "$1/daemon.err" || true; }
losses() { grep -c "^tessaly-dncd: press07: broker: " "$1/daemon.err" || true; }

# press08 logging in with press07's client id and a session the broker
# keeps gets a session of its own: press07's service goes on, and takes
# what the MES sent it meanwhile.
service_config svc press07.secret
start_service svc
wait_for svc/daemon.err "broker connected"
subscribe press08 taker -c -q 1 -t plant1/dnc/press08/cmd -C 1 -W 10
grep -q "as press08 (p2, c0," broker.log || fail "press08's session is not its own"
subscribe mes results -t plant1/dnc/press07/result -W 30
send mes plant1/dnc/press07/cmd '{"id":"c-live","op":"ReceiveDirectory"}'
wait_for results.txt '^plant1/dnc/press07/result {"id": "c-live"'
send mes plant1/dnc/press08/cmd '{"id":"end"}'
seen taker 'plant1/dnc/press08/cmd {"id":"end"}'
[[ $(losses svc) == 0 ]] || fail "press07's service lost the broker: $(grep 'broker: ' svc/daemon.err)"
# What waits in press07's session while its service is stopped stays there,
# whoever logs in with its client id meanwhile.
stop_service "$service_pid"
send mes plant1/dnc/press07/cmd '{"id":"c-queued","op":"ReceiveDirectory"}'
as press08 mosquitto_sub -i plant1/dnc/press07 -c -q 1 -t 'plant1/dnc/press07/#' -E > /dev/null 2>&1 ||
  fail "press08 did not log in"
start_service svc
wait_for results.txt '^plant1/dnc/press07/result {"id": "c-queued"'
stop_service "$service_pid"

# A wrong password: the broker refuses every attempt, the service logs it
# once and shows it in its status; once the broker takes the password, the
# service's return is logged and shown.
printf 'not-the-password\n' > wrong-press07.secret
chmod 600 wrong-press07.secret
service_config wrong wrong-press07.secret
refusals() { grep -c "Client <unknown> disconnected, not authorised." broker.log || true; }
refused_before=$(refusals)
start_service wrong
# A third attempt comes only after the service heard of the second refusal.
for _ in $(seq 200); do (($(refusals) >= refused_before + 3)) && break; sleep 0.05; done
(($(refusals) >= refused_before + 3)) || fail "the broker did not refuse three attempts"
[[ $(grep -c "^tessaly-dncd: press07: broker: the broker refused the connection: Not authorized$" wrong/daemon.err) == 1 ]] ||
  fail "the refusal is not logged once: $(cat wrong/daemon.err)"
wait_for wrong/notify.txt "^STATUS=line down: .*; broker: the broker refused the connection: Not authorized$"
mosquitto_passwd -b machines.passwd press07 not-the-password 2> /dev/null
kill -HUP "$broker_pid"
wait_for wrong/daemon.err "^tessaly-dncd: press07: broker connected$"
wait_for wrong/notify.txt "^STATUS=line down: .*; broker connected$"
stop_service "$service_pid"
mosquitto_passwd -b machines.passwd press07 pw-press07 2> /dev/null
kill -HUP "$broker_pid"

# Two services started from copied files with one machine's name: each
# takes the session from the other, and each loss is logged and shown.
service_config twin press07.secret
start_service svc
first_pid=$service_pid
wait_for svc/daemon.err "broker connected"
lost_before=$(losses svc)
start_service twin
for _ in $(seq 300); do (($(losses svc) > lost_before)) && break; sleep 0.05; done
(($(losses svc) > lost_before)) || fail "the first service did not log its lost connection"
wait_for svc/notify.txt "^STATUS=line down: .*; broker: the connection to the broker ended: "
stop_service "$service_pid"
stop_service "$first_pid"

finish "the README's Mosquitto ACL and configuration: each machine its own topics and session, the MES all of them, passed"
