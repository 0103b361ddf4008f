# Sourced by the host's shell tests: a failed check is reported with the
# run's output (out.txt, err.txt) and counted; finish ends the test.
failures=0
fail() {
  echo "FAIL: $*"
  echo "--- stdout"; cat out.txt; echo "--- stderr"; cat err.txt
  failures=$((failures + 1))
}

finish() {
  if ((failures > 0)); then exit 1; fi
  echo "$1"
}
