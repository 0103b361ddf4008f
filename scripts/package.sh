#!/usr/bin/env bash
# Builds the Debian packages into build-package/: tessalydnc (the library,
# cncsim, tessaly-dnc and their man pages), tessalydnc-dev (header,
# pkg-config file, CMake package), tessalydnc-service (tessaly-dncd, its man
# page, unit, user, example machine file and maintainer scripts) and, once
# the windowed backend is built, tessalydnc-wx. Their dependencies come from
# dpkg-shlibdeps. JOBS=N builds with N compilers at once.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh build-package -DCMAKE_INSTALL_PREFIX=/usr -DTESSALY_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=Release
(cd build-package && cpack -G DEB)
ls build-package/*.deb
