#!/usr/bin/env bash
# Installs what building and testing need, from Debian's packages, when it is
# missing. Run as root on a fresh Debian 12 machine; a no-op when all is there.
set -euo pipefail

packages=(
  cmake g++ make libgtest-dev libgmock-dev  # build and unit tests
  clang libclang-rt-14-dev                  # fuzz targets (libFuzzer)
  libcli11-dev                              # command lines of the programs
  libwxgtk3.2-dev xvfb xauth xdotool        # the windowed dialogs and their tests
  fonts-urw-base35 imagemagick              # the windows' font, the README's pictures
  ser2net socat                             # network serial and line tests
  lrzsz                                     # the benchmark's peer
  strace                                    # the fleet benchmark's system call count
  tmux                                      # the host's status line read from a screen
  pkg-config dpkg-dev                       # the install test, scripts/package.sh
  shellcheck                                # the install test: the maintainer scripts
  libtomlplusplus-dev                       # the service: machine configuration
  nlohmann-json3-dev                        # the service: command and event payloads
  libmosquitto-dev mosquitto mosquitto-clients  # the service: MQTT, and a broker for its tests
  libsqlite3-dev                            # the service: transfer journal
  libsystemd-dev systemd                    # the service: journald, readiness, systemd-analyze
  jq sqlite3 curl                           # the service's tests read its payloads and journal; the fleet demo asks the console
  python3-jsonschema                        # the service's tests check its payloads against their schemas
  libcpp-httplib-dev libssl-dev openssl     # the web console: HTTP and HTTPS; its tests' certificates
  libsodium-dev                             # the web console: Argon2id password hashes, tokens, SHA-256
  libpq-dev postgresql                      # the web console: its archive on PostgreSQL, and a server for its tests
  chromium chromium-driver python3-selenium # the web console's page tested in a real browser
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
