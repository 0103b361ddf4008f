#!/usr/bin/env bash
# `tessaly-dnc doctor` as a user runs it, each case's whole output lines
# checked: on fake trees, a socat link whose lock the library keeps in
# TESSALY_LOCK_DIR (or a service does) and a /dev/serial/by-id/ name, a
# device checked for the user a machine's service runs as (by its unit's
# files) or for --user; on 127.0.0.1, a device server that is not there
# (also the reason and advice of a failed open), and ser2net serving a
# pseudo-terminal raw and with RFC 2217, free and held by another client.
set -euo pipefail
source "$(dirname "$0")/run_checks.sh"
host=$1
source "$(dirname "$0")/../support/background.sh"
cd "$work"

# Runs the doctor, expecting exit status $1 and the lines of expected.txt
# among its output, in their order.
expect_doctor() {
  local status=$1 name=$2
  shift 2
  local got=0
  "$host" "$@" > out.txt 2> err.txt < /dev/null || got=$?
  [[ $got == "$status" ]] || fail "$name: exit status $got, not $status"
  diff <(grep -Fx -f expected.txt out.txt) expected.txt > /dev/null ||
    fail "$name: these lines are missing or out of order: $(grep -Fvx -f out.txt expected.txt)"
}

mkdir -p tree/dev/pts tree/locks tree/proc/5381 tree/work
touch tree/dev/pts/3
echo tessaly-dnc > tree/proc/5381/comm
printf '%10d\n' 5381 > tree/locks/LCK..pts_3
ln -s /dev/pts/3 tree/work/B
cat > expected.txt <<'TEXT'
doctor /work/B (/dev/pts/3)
PROBLEM  the lock file /locks/LCK..pts_3 names process 5381, which is running
         -> that process uses the port: close it
TEXT
TESSALY_LOCK_DIR=/locks expect_doctor 1 "the library's lock of a socat link" \
  --system-root tree/ doctor /work/B

# The same lock taken by a machine's service: systemd stops it.
echo "0::/system.slice/system-tessaly\\x2ddncd.slice/tessaly-dncd@press07.service" \
  > tree/proc/5381/cgroup
cat > expected.txt <<'TEXT'
PROBLEM  the lock file /locks/LCK..pts_3 names process 5381 of the unit tessaly-dncd@press07.service, which is running
         -> stop the unit: sudo systemctl stop tessaly-dncd@press07.service
TEXT
TESSALY_LOCK_DIR=/locks expect_doctor 1 "the service's lock of a socat link" \
  --system-root tree/ doctor /work/B

by_id=/dev/serial/by-id/usb-FTDI_FT232R_A1B2C3-if00-port0
usb=tree/sys/devices/pci0000:00/usb1/1-1
mkdir -p "$usb/1-1:1.0/ttyUSB0" tree/dev/serial/by-id tree/sys/class/tty/ttyUSB0 \
  tree/sys/bus/usb-serial/devices/ttyUSB0 tree/sys/bus/usb-serial/drivers/ftdi_sio \
  tree/proc/812
touch tree/dev/ttyUSB0
ln -s ../../ttyUSB0 "tree$by_id"
echo 0403 > "$usb/idVendor"
echo 6001 > "$usb/idProduct"
echo A1B2C3 > "$usb/serial"
ln -s ../../../../../../bus/usb-serial/drivers/ftdi_sio "$usb/1-1:1.0/ttyUSB0/driver"
ln -s ../../../devices/pci0000:00/usb1/1-1/1-1:1.0/ttyUSB0 tree/sys/class/tty/ttyUSB0/device
echo 16 > tree/sys/bus/usb-serial/devices/ttyUSB0/latency_timer
echo ModemManager > tree/proc/812/comm
cat > expected.txt <<TEXT
doctor $by_id (/dev/ttyUSB0)
PROBLEM  ModemManager is running (process 812 (ModemManager)): it probes new ttyUSB and ttyACM ports and writes to them
         -> stop it (sudo systemctl disable --now ModemManager), or keep it off this port with a udev rule: ATTRS{idVendor}=="0403", ATTRS{idProduct}=="6001", ATTRS{serial}=="A1B2C3", ENV{ID_MM_DEVICE_IGNORE}="1"
PROBLEM  the FTDI latency timer is 16 ms: each reply from the controller can wait that long
         -> lower it to 1 ms: echo 1 | sudo tee /sys/bus/usb-serial/devices/ttyUSB0/latency_timer; for good, a udev rule such as ACTION=="add", SUBSYSTEM=="usb-serial", DRIVER=="ftdi_sio", ATTR{latency_timer}="1" in /etc/udev/rules.d/99-ftdi-latency.rules
TEXT
TESSALY_LOCK_DIR=/locks expect_doctor 1 "a /dev/serial/by-id/ name" \
  --system-root tree/ doctor "$by_id"

# --- Whose permission: the machine's service's user, or --user ------------
# The device is the test's own, open to its group, which nobody is not in;
# the unit runs the service as nobody.
mkdir -p tree/lib/systemd/system tree/etc/systemd/system/tessaly-dncd@press07.service.d
touch tree/dev/ttyS0
chmod 0660 tree/dev/ttyS0
group=$(id -gn)
unit=/lib/systemd/system/tessaly-dncd@.service
printf '[Service]\nExecStart=/usr/bin/tessaly-dncd\nUser=nobody\n' > "tree$unit"
cat > press07.toml <<'TOML'
machine = "press07"
port = "/dev/ttyS0"
work_dir = "press07/"
program_dir = "parts/"
job_dir = "jobs/"
TOML
cat > expected.txt <<TEXT
doctor /dev/ttyS0
ok       checked for nobody, as tessaly-dncd@press07.service runs (User= in $unit)
PROBLEM  permission denied: /dev/ttyS0 (-rw-rw----, group $group) is not open to nobody, who is not in group $group
         -> join the group: sudo usermod -aG $group nobody, then restart the service: sudo systemctl restart tessaly-dncd@press07.service
TEXT
expect_doctor 1 "the service's user, not in the device's group" \
  --system-root tree/ --machine press07.toml doctor

printf '[Service]\nSupplementaryGroups=%s\n' "$group" \
  > tree/etc/systemd/system/tessaly-dncd@press07.service.d/ports.conf
cat > expected.txt <<TEXT
ok       checked for nobody, as tessaly-dncd@press07.service runs (User= in $unit; SupplementaryGroups=$group)
ok       nobody may read and write /dev/ttyS0 (-rw-rw----, group $group)
TEXT
expect_doctor 0 "the service's user, given the group by the unit" \
  --system-root tree/ --machine press07.toml doctor

cat > expected.txt <<TEXT
ok       checked for nobody (--user), in the groups the user database gives
PROBLEM  permission denied: /dev/ttyS0 (-rw-rw----, group $group) is not open to nobody, who is not in group $group
         -> join the group: sudo usermod -aG $group nobody, then log out and in again
TEXT
expect_doctor 1 "--user" --system-root tree/ --user nobody doctor /dev/ttyS0

rm "tree$unit"
cat > expected.txt <<TEXT
note     no unit tessaly-dncd@press07.service in /etc/systemd/system, /run/systemd/system, /usr/local/lib/systemd/system, /usr/lib/systemd/system, /lib/systemd/system: checked for $(id -un), who runs the doctor
         -> to check for the user the service will run as, give --user NAME
ok       $(id -un) may read and write /dev/ttyS0 (-rw-rw----, group $group)
TEXT
expect_doctor 0 "no unit installed" --system-root tree/ --machine press07.toml doctor

got=0
"$host" --machine press07.toml doctor /dev/ttyS0 > out.txt 2> err.txt < /dev/null || got=$?
[[ $got == 2 ]] || fail "--machine and a port: exit status $got, not 2"
[[ $(head -n 1 err.txt) == "tessaly-dnc: doctor --machine takes no PORT: press07.toml gives it" ]] ||
  fail "--machine and a port: $(cat err.txt)"

# --- Device servers on 127.0.0.1 --------------------------------------------
free_loopback_ports 3
nobody=$base raw=$((base + 1)) rfc2217=$((base + 2))
server_advice="check the device server: is it on and on the network, is $nobody the TCP port of this machine's line, and is ser2net (or the server's own software) serving it?"
cat > expected.txt <<TEXT
doctor socket://127.0.0.1:$nobody
ok       socket://127.0.0.1:$nobody names TCP port $nobody of 127.0.0.1, raw data
ok       127.0.0.1 resolves to 127.0.0.1
PROBLEM  127.0.0.1:$nobody: Connection refused
         -> $server_advice
TEXT
expect_doctor 1 "nothing listens" doctor "socket://127.0.0.1:$nobody"
grep -q "no such device\|check the cable" out.txt && fail "nothing listens: a cable is blamed"

# The same port given to an export: the library's reason, then what to check.
got=0
"$host" --port "socket://127.0.0.1:$nobody" ReceiveDirectory > out.txt 2> err.txt < /dev/null ||
  got=$?
[[ $got == 1 ]] || fail "an export on a refused port: exit status $got, not 1"
diff err.txt - > /dev/null <<TEXT || fail "an export on a refused port: not the reason and advice"
tessaly-dnc: cannot open the port: 127.0.0.1:$nobody: Connection refused
tessaly-dnc: $server_advice
TEXT

socat pty,raw,echo=0,link="$work/line-a" pty,raw,echo=0,link="$work/line-b" > /dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do [[ -e $work/line-b ]] && break; sleep 0.1; done
cat > ser2net.yaml <<YAML
connection: &raw
  accepter: tcp,127.0.0.1,$raw
  connector: serialdev,$(readlink -f "$work/line-b"),9600n81,local
connection: &rfc2217
  accepter: telnet(rfc2217),tcp,127.0.0.1,$rfc2217
  connector: serialdev,$(readlink -f "$work/line-a"),9600n81,local
YAML
ser2net -n -d -c ser2net.yaml > ser2net.txt 2>&1 &
pids+=($!)
for _ in $(seq 200); do
  listens $raw && listens $rfc2217 && break
  sleep 0.05
done
listens $rfc2217 || fail "ser2net does not listen"

cat > expected.txt <<TEXT
doctor socket://127.0.0.1:$raw
ok       127.0.0.1:$raw accepts a connection
ok       fOpenComm opened socket://127.0.0.1:$raw: a raw TCP port keeps the line settings of the device server's own configuration
TEXT
expect_doctor 0 "ser2net, raw" doctor "socket://127.0.0.1:$raw"

cat > expected.txt <<TEXT
ok       rfc2217://127.0.0.1:$rfc2217 names TCP port $rfc2217 of 127.0.0.1, Telnet with the COM-PORT option
ok       127.0.0.1:$rfc2217 accepts a connection
ok       127.0.0.1:$rfc2217 takes up the COM-PORT option
ok       fOpenComm opened rfc2217://127.0.0.1:$rfc2217: the server set its line through the COM-PORT option
TEXT
expect_doctor 0 "ser2net, RFC 2217" doctor "rfc2217://127.0.0.1:$rfc2217"

# Another client holds the port: ser2net negotiates, says why it turns the
# doctor away, and closes the connection.
exec 7<> "/dev/tcp/127.0.0.1/$rfc2217"
cat > expected.txt <<TEXT
ok       127.0.0.1:$rfc2217 takes up the COM-PORT option
PROBLEM  fOpenComm could not open rfc2217://127.0.0.1:$rfc2217: rfc2217://127.0.0.1:$rfc2217: the server closed the connection before it answered the line settings, saying "Port already in use"
         -> another client holds this port of the device server (a tessaly-dncd service, a terminal program, on this PC or another): stop it, or send the work through its service with tessaly-dnc remote
TEXT
expect_doctor 1 "ser2net, RFC 2217 port in use" doctor "rfc2217://127.0.0.1:$rfc2217"
exec 7>&-

# A raw port asked for RFC 2217: nothing takes up the COM-PORT option.
cat > expected.txt <<TEXT
ok       127.0.0.1:$raw accepts a connection
PROBLEM  127.0.0.1:$raw does not take up the COM-PORT option within 2 seconds
         -> is it an RFC 2217 server (ser2net: accepter telnet(rfc2217),tcp,...)? For a raw TCP port, use socket://
TEXT
expect_doctor 1 "RFC 2217 asked of a raw port" doctor "rfc2217://127.0.0.1:$raw"

finish "tessaly-dnc: doctor on fake trees and device servers passed"
