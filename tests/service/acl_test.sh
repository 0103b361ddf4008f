#!/usr/bin/env bash
# The Mosquitto ACL of the README's "Many machines", taken from the README
# itself, on a real broker on a free loopback port with a password file:
# each machine's user reads only its own cmd (and cancel) and writes only
# its own events; the MES user commands every machine and reads every
# machine's events; tessaly-dnc remote logged in as the MES drives press07
# through it, and is refused a wrong password.
set -euo pipefail
source "$(dirname "$0")/../tools/run_checks.sh"
readme=$1
host=$2
source "$(dirname "$0")/../support/background.sh"
source "$(dirname "$0")/broker.sh"
cd "$work"
touch out.txt err.txt
command -v mosquitto_passwd > /dev/null || { echo "skipped: no mosquitto_passwd"; exit 77; }

awk '/^# \/etc\/mosquitto\/tessaly-dnc.acl$/ { copy = 1 } /^```$/ { copy = 0 } copy' "$readme" \
  > tessaly-dnc.acl
grep -q "^pattern read plant1/dnc/%u/cmd$" tessaly-dnc.acl || { fail "no ACL in $readme"; finish; }
mosquitto_passwd -c -b passwords mes pw-mes 2> /dev/null
for user in press07 press08; do mosquitto_passwd -b passwords "$user" "pw-$user" 2> /dev/null; done
chmod 600 passwords tessaly-dnc.acl

free_loopback_ports 1
port=$base
start_broker "$port" <<CONF
allow_anonymous false
password_file $work/passwords
acl_file $work/tessaly-dnc.acl
CONF

as() { local user=$1; shift; "$@" -h 127.0.0.1 -p "$port" -u "$user" -P "pw-$user"; }
# watch USER ID TOPIC: USER takes the first message on TOPIC (with its
# topic) into ID.txt, once the broker answered the subscription.
watch() {
  as "$1" mosquitto_sub -i "$2" -t "$3" -v -C 1 -W 5 > "$2.txt" 2> /dev/null &
  pids+=($!)
  eval "$2_pid=$!"
  wait_for broker.log "Sending SUBACK to $2"
}
send() { as "$1" mosquitto_pub -t "$2" -m "$3" -q 1; }
# seen ID WANT: what ID took is WANT (nothing when WANT is empty).
seen() {
  local pid_name="$1_pid"
  wait "${!pid_name}" || true
  [[ $(cat "$1.txt") == "$2" ]] || fail "$1 took \"$(cat "$1.txt")\", not \"$2\""
}

# press07 takes its own commands, not press08's, and cannot command press08.
watch press07 own_cmd plant1/dnc/press07/cmd
watch press07 other_cmd plant1/dnc/press08/cmd
watch press08 press08_cmd plant1/dnc/press08/cmd
send press07 plant1/dnc/press08/cmd '{"id":"forged"}'
send mes plant1/dnc/press08/cmd '{"id":"c-8"}'
send mes plant1/dnc/press07/cmd '{"id":"c-7"}'
seen own_cmd 'plant1/dnc/press07/cmd {"id":"c-7"}'
seen other_cmd ''
seen press08_cmd 'plant1/dnc/press08/cmd {"id":"c-8"}'

# press07 cannot speak for press08, nor read press08's events; the MES
# reads every machine's.
watch mes states 'plant1/dnc/+/state'
watch press07 other_result plant1/dnc/press08/result
send press07 plant1/dnc/press08/state '{"machine":"press08","link":"idle"}'
send press07 plant1/dnc/press07/state '{"machine":"press07","link":"idle"}'
send press08 plant1/dnc/press08/result '{"id":"c-8"}'
seen states 'plant1/dnc/press07/state {"machine":"press07","link":"idle"}'
seen other_result ''
for leaf in progress result directory; do
  watch mes "mes_$leaf" "plant1/dnc/+/$leaf"
  send press07 "plant1/dnc/press07/$leaf" '{}'
  seen "mes_$leaf" "plant1/dnc/press07/$leaf {}"
done

# tessaly-dnc remote as the MES, press07's fake service answering.
printf 'pw-mes\n' > mes.secret
printf 'wrong\n' > wrong.secret
chmod 600 mes.secret wrong.secret
remote() {
  "$host" remote --broker "mqtt://127.0.0.1:$port" --prefix plant1/dnc --machine press07 \
    --username mes "$@" > out.txt 2> err.txt < /dev/null
}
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

finish "the README's Mosquitto ACL: each machine its own topics, the MES all of them, passed"
