#!/usr/bin/env bash
# The package tessalydnc-service as an administrator meets it: the daemon's
# man page names every option of its --help, the example machine file is
# taken by the daemon's own reader, and the maintainer scripts are sound
# POSIX shell that restart the running instances on an upgrade, stop them on
# removal, enable none and never fail the package over a failed systemctl.
# systemctl and systemd-sysusers are stand-ins on PATH that write down how
# they were called; each script runs in a mount namespace whose /run has
# /run/systemd/system or not, as a machine booted with systemd or without.
# shellcheck source=tests/install/packages.sh
source "$(dirname "$0")/packages.sh"
skip() {
  echo "SKIP: $*"
  exit 77
}

service_deb=$(ls "$debs"/tessalydnc-service_*.deb)
# The daemon runs from the tree of both packages, as installed.
root=$work/root
for deb in "$service_deb" "$debs"/tessalydnc_*.deb; do dpkg-deb -x "$deb" "$root"; done
dpkg-deb -e "$service_deb" "$work/control"

daemon=$root/usr/bin/tessaly-dncd
man_page=$root/usr/share/man/man8/tessaly-dncd.8
example=$root/usr/share/doc/tessalydnc-service/examples/press07.toml
for file in "$daemon" "$man_page" "$example"; do
  [[ -f $file ]] || fail "tessalydnc-service does not hold ${file#"$root"}"
done
if [[ -f $man_page ]]; then
  for option in $("$daemon" --help | grep -o '^  --[a-z-]*'); do
    grep -qF -- "${option//-/\\-}" "$man_page" || fail "tessaly-dncd.8 does not name $option"
  done
fi

# The example as shipped, but for the two paths that only a machine set up
# for it has: the password file, and a work_dir left absent so that the
# daemon stops right after its reader took the file (exit status 1 and the
# work_dir named, where a refused file gives 2 and FILE:LINE:COLUMN).
if [[ -f $example ]]; then
  printf 'the-password\n' > "$work/press07.secret"
  chmod 0640 "$work/press07.secret"
  if ! grep -q '^work_dir = "/var/lib/tessaly-dnc/press07/"' "$example" ||
     ! grep -q '^password_file = "/etc/tessaly-dnc/press07.secret"' "$example"; then
    fail "the example does not keep press07's state and password where the unit and README say"
  fi
  sed -e "s|\"/var/lib/tessaly-dnc/press07/\"|\"$work/absent/\"|" \
      -e "s|\"/etc/tessaly-dnc/press07.secret\"|\"$work/press07.secret\"|" "$example" > "$work/press07.toml"
  status=0
  said=$("$daemon" --config "$work/press07.toml" 2>&1) || status=$?
  [[ $status == 1 && $said == *"work_dir \"$work/absent/\": No such file or directory"* ]] ||
    fail "the daemon does not take the example (exit status $status): $said"
fi

for script in postinst prerm postrm; do
  file=$work/control/$script
  if [[ ! -f $file ]]; then
    fail "tessalydnc-service has no $script"
    continue
  fi
  [[ $(stat -c %a "$file") == 755 ]] || fail "$script is not mode 755"
  [[ $(head -n 1 "$file") == "#!/bin/sh" ]] || fail "$script does not start with #!/bin/sh"
  sh -n "$file" || fail "$script is not valid sh"
  shellcheck -s sh "$file" || fail "shellcheck finds fault with $script"
done
((failures == 0)) || exit 1

unshare --mount --map-root-user true 2> /dev/null ||
  skip "no mount namespace here (unshare --mount --map-root-user) for the maintainer scripts"
mkdir "$work/fakes"
# systemctl exits with SYSTEMCTL_STATUS: a failing one must not fail the
# package, nor skip the calls after it.
cat > "$work/fakes/systemctl" <<'FAKE'
#!/bin/sh
echo "systemctl $*" >> "$CALLS"
exit "$SYSTEMCTL_STATUS"
FAKE
cat > "$work/fakes/systemd-sysusers" <<'FAKE'
#!/bin/sh
echo "systemd-sysusers $*" >> "$CALLS"
FAKE
chmod +x "$work/fakes/systemctl" "$work/fakes/systemd-sysusers"
# A file a unit pattern would match, where the scripts run: a pattern left
# unquoted would be replaced by its name.
mkdir "$work/cwd"
touch "$work/cwd/tessaly-dncd@press07.service"

# script, its arguments, whether systemd runs, systemctl's exit status, and
# the calls of the stand-ins, one per ';'.
cases=(
  "postinst|configure|yes|0|systemd-sysusers tessaly-dnc.conf;systemctl daemon-reload"
  "postinst|configure 0.0.9|yes|0|systemd-sysusers tessaly-dnc.conf;systemctl daemon-reload;systemctl try-restart tessaly-dncd@*.service"
  "postinst|configure 0.0.9|yes|1|systemd-sysusers tessaly-dnc.conf;systemctl daemon-reload;systemctl try-restart tessaly-dncd@*.service"
  "postinst|configure 0.0.9|no|0|systemd-sysusers tessaly-dnc.conf"
  "postinst|abort-upgrade 0.2.0|yes|0|systemctl daemon-reload;systemctl try-restart tessaly-dncd@*.service"
  "prerm|remove|yes|0|systemctl stop tessaly-dncd@*.service"
  "prerm|remove|yes|1|systemctl stop tessaly-dncd@*.service"
  "prerm|remove|no|0|"
  "prerm|upgrade 0.2.0|yes|0|"
  "postrm|remove|yes|0|systemctl daemon-reload"
  "postrm|remove|yes|1|systemctl daemon-reload"
  "postrm|purge|yes|0|"
  "postrm|upgrade 0.2.0|yes|0|"
)
for case in "${cases[@]}"; do
  IFS='|' read -r script arguments systemd status expected <<< "$case"
  calls=$work/calls
  : > "$calls"
  # shellcheck disable=SC2016  # expanded by the namespace's shell
  run='mount -t tmpfs tmpfs /run && { [ "$1" = no ] || mkdir -p /run/systemd/system; } && shift &&
       cd "$CWD" && exec sh "$@"'
  # shellcheck disable=SC2086  # the arguments are words
  if ! CALLS=$calls CWD=$work/cwd SYSTEMCTL_STATUS=$status PATH=$work/fakes:$PATH \
       unshare --mount --map-root-user sh -c "$run" sh "$systemd" "$work/control/$script" \
       $arguments > "$work/out.txt" 2>&1; then
    fail "$script $arguments (systemd: $systemd, systemctl exits $status) failed: $(cat "$work/out.txt")"
    continue
  fi
  expected_calls=$(tr ';' '\n' <<< "$expected" | sed '/^$/d')
  got=$(cat "$calls")
  [[ $got == "$expected_calls" ]] ||
    fail "$script $arguments (systemd: $systemd, systemctl exits $status): called
$(cat "$calls")
where it should call
$expected_calls"
done
((failures == 0)) || exit 1
echo "service package: man page, example taken by the daemon, maintainer scripts restart, stop, enable nothing"
