#!/usr/bin/env bash
# The package tessalydnc-web as an administrator meets it: it holds the
# console, its page, unit, user, man page and example; the man page names
# every option of the console's --help; the unit passes systemd-analyze
# verify; the example, with a scratch archive, users file and port, starts
# the console, which stops on SIGTERM with status 0; the maintainer scripts
# are sound POSIX shell.
# shellcheck source=tests/install/packages.sh
source "$(dirname "$0")/packages.sh"

web_deb=$(ls "$debs"/tessalydnc-web_*.deb)
root=$work/root
for deb in "$web_deb" "$debs"/tessalydnc_*.deb; do dpkg-deb -x "$deb" "$root"; done
dpkg-deb -e "$web_deb" "$work/control"
console=$root/usr/bin/tessaly-dnc-web
man_page=$root/usr/share/man/man8/tessaly-dnc-web.8
example=$root/usr/share/doc/tessalydnc-web/examples/web.toml
unit=$root/usr/lib/systemd/system/tessaly-dnc-web.service
for file in "$console" "$man_page" "$example" "$unit" "$root/usr/lib/sysusers.d/tessaly-dnc-web.conf" \
            "$root/usr/share/tessalydnc/web/index.html" "$root/usr/share/tessalydnc/web/js/app.js" \
            "$root/usr/share/tessalydnc/web/style.css" "$root/usr/share/doc/tessalydnc-web/copyright"; do
  [[ -f $file ]] || fail "tessalydnc-web does not hold ${file#"$root"}"
done
[[ $(dpkg-deb -f "$web_deb" Depends) == *tessalydnc* ]] || fail "tessalydnc-web does not depend on tessalydnc"
if [[ -f $man_page ]]; then
  for option in $("$console" --help | grep -oE '^  --[a-z-]+'); do
    grep -qF -- "${option//-/\\-}" "$man_page" || fail "tessaly-dnc-web.8 does not name $option"
  done
fi

if command -v systemd-analyze > /dev/null && [[ -f $unit ]]; then
  printf '#!/bin/sh\n' > "$work/tessaly-dnc-web"
  chmod +x "$work/tessaly-dnc-web"
  sed "s|^ExecStart=/usr/bin/tessaly-dnc-web |ExecStart=$work/tessaly-dnc-web |" "$unit" > "$work/tessaly-dnc-web.service"
  said=$(cd "$work" && systemd-analyze verify --man=no "$work/tessaly-dnc-web.service" 2>&1) ||
    fail "systemd-analyze verify: $said"
  [[ -z $said ]] || fail "systemd-analyze verify has something to say: $said"
fi

# The example as shipped, but for what only a set-up machine has.
if [[ -f $example ]]; then
  printf 'the-password\n' > "$work/console.secret"
  chmod 0640 "$work/console.secret"
  port=$((20000 + RANDOM % 10000))
  sed -e "s|\"/var/lib/tessaly-dnc-web/archive.sqlite\"|\"$work/archive.sqlite\"|" \
      -e "s|\"/etc/tessaly-dnc/console.secret\"|\"$work/console.secret\"|" \
      -e "s|\"/etc/tessaly-dnc/web-users.toml\"|\"$work/users.toml\"|" \
      -e "s|\"127.0.0.1:8080\"|\"127.0.0.1:$port\"|" "$example" > "$work/web.toml"
  cmp -s "$example" "$work/web.toml" && fail "the example's paths are not where the unit and README say"
  "$console" --config "$work/web.toml" --static "$root/usr/share/tessalydnc/web" 2> "$work/console.err" &
  pid=$!
  for _ in $(seq 100); do grep -q "listening on" "$work/console.err" && break; sleep 0.05; done
  grep -q "listening on http://127.0.0.1:$port/" "$work/console.err" ||
    fail "the console does not start from the example: $(cat "$work/console.err")"
  kill -TERM "$pid"
  status=0
  wait "$pid" || status=$?
  [[ $status == 0 ]] || fail "the console ended with $status after SIGTERM"
fi

for script in postinst prerm postrm; do
  file=$work/control/$script
  [[ -f $file ]] || { fail "tessalydnc-web has no $script"; continue; }
  [[ $(stat -c %a "$file") == 755 ]] || fail "$script is not mode 755"
  sh -n "$file" || fail "$script is not valid sh"
  shellcheck -s sh "$file" || fail "shellcheck finds fault with $script"
done
grep -q 'systemd-sysusers tessaly-dnc-web.conf' "$work/control/postinst" ||
  fail "tessalydnc-web does not make its user when installed"
((failures == 0)) || exit 1
echo "web package: console, page, unit, user, man page, example started, maintainer scripts"
