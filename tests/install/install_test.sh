#!/usr/bin/env bash
# What an integrator does: installs into a fresh prefix, builds a host
# against it with pkg-config and with find_package(TessalyDnc), and runs
# each build against the installed cncsim.
set -euo pipefail
build=$1
host_source=$2
sanitizer_flags=${3:-}
work=$(mktemp -d)
sim_pid=
cleanup() {
  [[ -n $sim_pid ]] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" > "$work/install.txt"
libdir=$(dirname "$(find "$prefix" -name 'libtessalydnc.so.*.*' | head -n 1)")
for file in "$prefix/include/tessalydnc.h" "$prefix/include/tessalydnc_ids.h" \
            "$prefix/include/tessalydnc_outcome.hpp" "$libdir/libtessalydnc.so" \
            "$libdir/pkgconfig/tessalydnc.pc" "$libdir/cmake/TessalyDnc/TessalyDncConfig.cmake" \
            "$prefix/bin/cncsim" "$prefix/bin/tessaly-dnc" \
            "$prefix/share/man/man1/cncsim.1" "$prefix/share/man/man1/tessaly-dnc.1"; do
  [[ -e $file ]] || fail "not installed: ${file#"$prefix"/}"
done
objdump -p "$libdir/libtessalydnc.so" | grep -q "SONAME *libtessalydnc.so.0$" ||
  fail "the library has no SONAME libtessalydnc.so.0"
# Each program's man page names every option its --help names.
for program in cncsim tessaly-dnc; do
  man_page=$prefix/share/man/man1/$program.1
  for option in $("$prefix/bin/$program" --help | grep -o '^  --[a-z-]*'); do
    grep -qF -- "${option//-/\\-}" "$man_page" || fail "$program.1 does not name $option"
  done
done

# pkg-config
export PKG_CONFIG_PATH=$libdir/pkgconfig
# shellcheck disable=SC2046,SC2086
cc $sanitizer_flags -o "$work/host-pc" "$host_source" $(pkg-config --cflags --libs tessalydnc) ||
  fail "the host does not build with pkg-config"

# find_package
mkdir "$work/cmake-host"
cp "$host_source" "$work/cmake-host/host.c"
cat > "$work/cmake-host/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(host C)
find_package(TessalyDnc REQUIRED)
add_executable(host host.c)
target_link_libraries(host PRIVATE TessalyDnc::tessalydnc)
CMAKE
cmake -S "$work/cmake-host" -B "$work/cmake-host/build" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_C_FLAGS="$sanitizer_flags" > "$work/cmake.txt" || { cat "$work/cmake.txt"; fail "find_package"; }
cmake --build "$work/cmake-host/build" > "$work/cmake.txt" ||
  { cat "$work/cmake.txt"; fail "the host does not build with find_package"; }

# Each host against the installed simulator, in a directory of its own.
run_against_cncsim() {
  local host=$1 dir=$work/run-$2
  mkdir -p "$dir"
  "$prefix/bin/cncsim" --store "$dir/store" > "$dir/sim.txt" &
  sim_pid=$!
  local port=
  for _ in $(seq 100); do
    port=$(sed -n 's/^cncsim: listening on //p' "$dir/sim.txt")
    [[ -n $port ]] && break
    sleep 0.05
  done
  [[ -n $port ]] || fail "cncsim did not start"
  (cd "$dir" && TESSALY_UI=headless LD_LIBRARY_PATH=$libdir "$host" "$port" < /dev/null \
    > out.txt 2>&1) || { cat "$dir/out.txt"; fail "$2: the host failed"; }
  kill "$sim_pid" && wait "$sim_pid" || true
  sim_pid=
  grep -q "ReceiveDirectory = " "$dir/out.txt" || fail "$2: no ReceiveDirectory"
  [[ -s $dir/CNCDIR.DAT ]] || { cat "$dir/out.txt"; fail "$2: no directory received"; }
}
run_against_cncsim "$work/host-pc" pkg-config
run_against_cncsim "$work/cmake-host/build/host" find_package
echo "install: pkg-config and find_package hosts ran against cncsim"
