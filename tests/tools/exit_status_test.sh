#!/usr/bin/env bash
# The exit status of tessaly-dnc for each way a run can end, with the error
# line a script finds on standard error, and the answers that are refused
# rather than typed: nothing deleted or requested then. Also the simulator's
# memory limit and its cut of a long first line, end to end.
set -euo pipefail
source "$(dirname "$0")/run_checks.sh"
host=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# row NAME STATUS STDERR-PATTERN ARGS...: runs the host with nobody at the
# terminal; an empty pattern wants standard error empty.
row() {
  local name=$1 want=$2 pattern=$3
  shift 3
  local got=0
  "$host" --time-scale 0.05 "$@" > out.txt 2> err.txt < /dev/null || got=$?
  if [[ $got != "$want" ]]; then
    fail "$name: exit status $got, not $want"
  elif [[ -z $pattern && -s err.txt ]]; then
    fail "$name: standard error is not empty"
  elif [[ -n $pattern ]] && ! grep -q -- "$pattern" err.txt; then
    fail "$name: standard error lacks \"$pattern\""
  fi
}

store=store/programs
mkdir -p "$store" parts
printf 'O1234 (KEEP)\r\nM30\r\n' > "$store/O1234"
printf 'O0007 (BRACKET)\r\nG90\r\nM30\r\n' > parts/O0007
printf 'O0008\r\n\0\1\2' > parts/O0008
: > parts/O0009
head -c 2000 /dev/zero | tr '\0' 'X' | sed 's/^/O0010 (/; s/$/)\r/' > parts/O0010
sim=(--simulate --store store/ --program-dir parts/)

#   name                     status  standard error                           arguments
row "success"                0 ""                                              "${sim[@]}" ReceiveDirectory
row "usage"                  2 "takes 1 argument: PROGRAM"                     SendProgramAndSetup
row "port not opened"        1 "cannot open the port: $work/none"               --port "$work/none" ReceiveDirectory
row "program missing"        3 "Can not Open File: parts/O0099: No such file"  "${sim[@]}" SendProgramAndSetup O0099
row "no controller"          3 "tessaly-dnc: Data Not Received"                "${sim[@]}" --sim "--ignore-enq" ReceiveDirectory
row "line falls silent"      3 "tessaly-dnc: Data Not Sent"                    "${sim[@]}" --sim "--silent-on 1" SendProgramAndSetup O0007
row "larger than memory"     3 "tessaly-dnc: Data Not Sent"                    "${sim[@]}" --sim "--memory 1000" SendProgramAndSetup O0010
[[ ! -e $store/O0010 ]] || fail "the controller kept a program larger than its memory"
grep -q "Link Fail - CNC EOT Respond" out.txt || fail "the controller did not refuse the program"
# A program larger than the memory of the last directory: said before the
# send, and after the controller's EOT how to make room. The controller's
# 32,000 bytes hold a program of 1,185 already.
mkdir -p full/programs
{ printf 'O0042 ('; head -c 1178 /dev/zero | tr '\0' 'K'; } > full/programs/O0042
{ printf 'O1001 (LARGE)\r\n'; head -c 307199 < <(yes 'X1.000 Y1.000'); } > parts/O1001
full=(--simulate --store full/ --sim "--memory 32000" --program-dir parts/)
row "directory first"        0 ""                                              "${full[@]}" ReceiveDirectory
row "larger than its memory" 3 "the controller refused O1001: its memory may be full" "${full[@]}" SendProgramAndSetup O1001
grep -qx "tessaly-dnc: warning: O1001 is 307,214 bytes; the controller had 30,815 bytes free at its last directory" err.txt ||
  fail "the program's size against the memory left was not said"
grep -q "make room with DeleteMutiProgramsAndSetup" err.txt || fail "no word of how to make room"
"$host" --time-scale 0.05 "${full[@]}" SendProgramAndSetup O1001 > both.txt 2>&1 < /dev/null || true
[[ $(grep -n -m 1 "O1001 is 307,214 bytes" both.txt | cut -d: -f1) -lt \
   $(grep -n -m 1 "SENDING PART PROGRAM" both.txt | cut -d: -f1) ]] ||
  fail "the memory was not said before the send"
row "fits its memory"        0 ""                                              "${full[@]}" SendProgramAndSetup O0007
row "binary refused"         3 "parts/O0008 holds the byte 0x00 at offset 7"   "${sim[@]}" SendProgramAndSetup O0008
row "empty refused"          3 "parts/O0009 is empty: not sent (--force"       "${sim[@]}" SendProgramAndSetup O0009
[[ ! -e $store/O0008 && ! -e $store/O0009 ]] || fail "a refused program reached the controller"
row "binary forced"          0 ""                                              "${sim[@]}" --force SendProgramAndSetup O0008
[[ -e $store/O0008 ]] || fail "--force did not send the program"
row "sent alone"             0 ""                                              "${sim[@]}" SendProgramAndSetup O0007
grep -qx "setup data not found, sent the program alone" out.txt || fail "no word of the missing setup data"
row "nobody to answer"       4 ""                                              "${sim[@]}" DeleteSingleProgramAndSetup
row "number too long"        4 ""                                              "${sim[@]}" --answers "number=12345;yes" DeleteSingleProgramAndSetup
grep -q '"number=12345" is not a program number from 0 to 9999; cancelling' out.txt || fail "12345 was not refused"
row "number negative"        4 ""                                              "${sim[@]}" --answers "number=-1;yes" DeleteSingleProgramAndSetup
[[ -e $store/O1234 ]] || fail "a refused number deleted O1234"
row "name not listed"        4 ""                                              "${sim[@]}" --answers "select=O9999;yes" ReceiveProgramAndSetup
grep -q '"select=O9999" does not fit: no program O9999 in the directory; cancelling' out.txt ||
  fail "O9999 was not refused"
grep -q "RECEIVING PART PROGRAM" out.txt && fail "a program was requested after a refused selection"
[[ $(grep "^wrote " out.txt) == "wrote CNCDIR.DAT"* ]] || fail "files other than CNCDIR.DAT were written"
row "help"                   0 ""                                              -h
grep -q "^exit status:" out.txt || fail "--help lacks the exit status table"
row "version"                0 ""                                              --version
grep -qx "tessaly-dnc [0-9.]*" out.txt || fail "--version did not give the version"
row "directory without /"    0 "warning: --program-dir parts does not end with /" --program-dir parts IsDirectoryExist parts

# The library's own windows end with the statuses of the terminal. With no
# display the windows fall back to standard error and to the safe answers.
saved_display=${DISPLAY-}
unset DISPLAY WAYLAND_DISPLAY
row "windows: program missing" 3 "Can not Open File: parts/O0099: No such file" --windows "${sim[@]}" SendProgramAndSetup O0099
row "windows: link fails"    3 "tessaly-dnc: Data Not Sent"                    --windows "${sim[@]}" --sim "--silent-on 1" SendProgramAndSetup O0007
row "windows: nobody there"  4 "neither DISPLAY nor WAYLAND_DISPLAY is set"    --windows "${sim[@]}" DeleteSingleProgramAndSetup
[[ -e $store/O1234 ]] || fail "a dialog nobody answered deleted O1234"
row "windows: sent"          0 "neither DISPLAY nor WAYLAND_DISPLAY is set"    --windows "${sim[@]}" SendProgramAndSetup O0007
[[ -z $saved_display ]] || export DISPLAY=$saved_display

# A first line longer than a controller keeps: listed cut, read back whole.
{ printf 'O0011 ('; head -c 10000 /dev/zero | tr '\0' 'C'; printf ')\r\nM30\r\n'; } > "$store/O0011"
row "long first line"        0 ""                                              "${sim[@]}" ReceiveDirectory
grep -q "O0011(C\{48\})10015" CNCDIR.DAT || fail "the long comment was not cut to 48 characters"
grep -q "No Files in Directory" out.txt && fail "the directory with a long first line failed"
grep -q "\[[0-9]\] O0011 " out.txt || fail "O0011 was not listed"

finish "tessaly-dnc: exit statuses passed"
