# Sourced by the benchmarks that run tessaly-dnc against cncsim over
# tessaly-line: the program, the controller's memory for it, the paths the
# processes print, and stopping what was started. Sourced from the top of
# the checkout; builds what is missing, and brings tests/support/background.sh
# ($work, $pids).
[[ -x build/tessaly-dnc && -x build/tessaly-line && -x build/cncsim ]] ||
  { scripts/install-deps.sh && scripts/build.sh build; }
source tests/support/background.sh

# A part program of about $1 KB.
make_program() {
  local path=$1 kb=$2
  {
    printf 'O0001 (BENCH)\r\n'
    head -c $((kb * 1024 - 15)) < <(yes $'G01 X123.456 Y78.901 F2000\r')
  } > "$path"
}

# Controller memory for a program of $1 KB: the simulator refuses a program
# that does not fit, as the controller does.
memory_for() { echo $(($1 * 1024 * 2 + 65536)); }

# "0 USER SYSTEM" seconds of a running process, as /usr/bin/time writes them.
cpu_of() {
  local ticks
  ticks=$(getconf CLK_TCK)
  awk -v t="$ticks" '{ sub(/.*\) /, ""); printf "0 %.2f %.2f\n", $12 / t, $13 / t }' "/proc/$1/stat"
}

# CPU seconds of every thread of process $1 so far (the scheduler's own
# count, in nanoseconds: finer than clock ticks).
threads_cpu() { cat /proc/"$1"/task/*/schedstat | awk '{ s += $1 } END { printf "%.6f", s / 1e9 }'; }

# Waits for the line "$2 PATH" in file $1 and prints PATH.
path_from() {
  local file=$1 key=$2
  for _ in $(seq 100); do
    local found
    found=$(awk -v k="$key" '$1 == k { print $2 }' "$file" 2> /dev/null || true)
    [[ -z $found ]] || { echo "$found"; return; }
    sleep 0.1
  done
  echo "no $key in $file" >&2
  exit 1
}

# Stops the background processes started since $1 and waits for them.
stop_from() {
  local from=$1
  local pid
  for pid in $(printf '%s\n' "${pids[@]:$from}" | tac); do kill -TERM "$pid" 2> /dev/null || true; done
  for pid in "${pids[@]:$from}"; do wait "$pid" 2> /dev/null || true; done
  pids=("${pids[@]:0:$from}")
}

# The value of the line "$2 VALUE" in file $1 (a cable's report).
value() { awk -v k="$2" '$1 == k { print $2 }' "$1"; }
