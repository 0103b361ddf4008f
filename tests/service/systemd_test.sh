#!/usr/bin/env bash
# The service's systemd files as systemd reads them, and the package that
# carries them: systemd-analyze verify finds nothing to say about an
# instance of the unit, systemd-sysusers makes its user in dialout, and the
# package tessalydnc-service holds both (the library's package neither).
set -euo pipefail
source_dir=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}
skip() {
  echo "SKIP: $*"
  exit 77
}
command -v systemd-analyze > /dev/null || skip "systemd-analyze is not installed (package systemd)"

unit=$source_dir/packaging/systemd/tessaly-dncd@.service
sysusers=$source_dir/packaging/systemd/tessaly-dnc.sysusers

# The unit starts the binary the package installs (checked below); it is
# not installed here, so a stand-in takes its place for systemd-analyze,
# and only the ExecStart line changes.
printf '#!/bin/sh\n' > "$work/tessaly-dncd"
chmod +x "$work/tessaly-dncd"
exec_start="ExecStart=/usr/bin/tessaly-dncd --config /etc/tessaly-dnc/machines/%i.toml"
[[ $(grep -c "^ExecStart=" "$unit") == 1 ]] && grep -qxF "$exec_start" "$unit" ||
  fail "the unit does not start /usr/bin/tessaly-dncd with the instance's configuration"
sed "s|^ExecStart=/usr/bin/tessaly-dncd |ExecStart=$work/tessaly-dncd |" "$unit" > "$work/tessaly-dncd@.service"
said=$(cd "$work" && systemd-analyze verify --man=no "$work/tessaly-dncd@press07.service" 2>&1) ||
  fail "systemd-analyze verify: $said"
[[ -z $said ]] || fail "systemd-analyze verify has something to say: $said"

if command -v systemd-sysusers > /dev/null; then
  mkdir -p "$work/root/etc"
  echo 'dialout:x:20:' > "$work/root/etc/group"
  systemd-sysusers --root="$work/root" "$sysusers" > /dev/null 2>&1 || fail "systemd-sysusers"
  grep -q '^tessaly:x:[0-9]*:[0-9]*:[^:]*:/var/lib/tessaly-dnc:' "$work/root/etc/passwd" ||
    fail "sysusers made no user tessaly: $(cat "$work/root/etc/passwd" 2>/dev/null)"
  grep -qx 'dialout:x:20:tessaly' "$work/root/etc/group" || fail "tessaly is not in dialout"
fi

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/debs" > "$work/cpack.txt" 2>&1 ||
  { cat "$work/cpack.txt"; fail "cpack"; }
shopt -s nullglob
service_debs=("$work"/debs/tessalydnc-service_*.deb)
((${#service_debs[@]} == 1)) || { cat "$work/cpack.txt"; fail "no package tessalydnc-service"; }
contents=$(dpkg-deb --contents "${service_debs[0]}")
echo "$contents"
for file in ./usr/bin/tessaly-dncd ./usr/lib/systemd/system/tessaly-dncd@.service \
            ./usr/lib/sysusers.d/tessaly-dnc.conf ./usr/share/doc/tessalydnc-service/copyright; do
  grep -q " $file\$" <<< "$contents" || fail "tessalydnc-service does not hold $file"
done
[[ $(dpkg-deb -f "${service_debs[0]}" Depends) == *tessalydnc* ]] ||
  fail "tessalydnc-service does not depend on the library's package"
dpkg-deb -I "${service_debs[0]}" postinst | grep -q 'systemd-sysusers tessaly-dnc.conf' ||
  fail "tessalydnc-service does not make its user when installed"
for deb in "$work"/debs/tessalydnc_*.deb "$work"/debs/tessalydnc-dev_*.deb; do
  ! dpkg-deb --contents "$deb" | grep -qE 'systemd|sysusers|tessaly-dncd' ||
    fail "$(basename "$deb") carries the service's files"
done
[[ $(dpkg-deb -f "${service_debs[0]}" Depends) == *libsystemd0* ]] ||
  fail "tessalydnc-service does not depend on libsystemd0 (the daemon's shared libraries)"
echo "service: the unit verifies, its user is made, tessalydnc-service carries them and the daemon"
