#!/usr/bin/env bash
# Takes the README's pictures: runs the demo (headless) for its program, setup
# data and simulated controller, then opens every dialog of the library as a
# real window on a virtual X display (xvfb-run), filled with the values of the
# demo and of the README's examples (the job schedule, the mail, the floppy
# copies), and writes one PNG per template into docs/screenshots/; then the
# web console's fleet, a machine and the history, taken by headless Chromium
# from a running fleet of simulated machines (web-*.png). Builds first when
# needed.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
if [[ -z ${TESSALY_SCREENSHOTS_INSIDE:-} ]]; then
  scripts/install-deps.sh
  [[ -x build/tessaly-dnc && -f build/libtessalydnc-wx.so && -x build/tessaly-dnc-web ]] || scripts/build.sh build
  mkdir -p docs/screenshots
  export TESSALY_SCREENSHOTS_INSIDE=1 GDK_BACKEND=x11 NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory
  # -noreset: the server would reset whenever its last client leaves, between
  # two dialogs, and refuse the next one while it does.
  exec xvfb-run -a -s "-screen 0 1024x768x24 -noreset" "$0" "$@"
fi

host=$top/build/tessaly-dnc
out=$top/docs/screenshots
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$host" --demo > demo.log
# The README's job schedule: J0042 with two jobs.
mkdir jobs
"$host" --job-dir jobs/ --answers \
  "job=42;jobs=1,3;program=42;sheets=10;stop=Y;ok;program=7;hours=1;minutes=30;ok;save" \
  EditJobSchedule > schedule.log
demo=(--program-dir tessaly-demo/programs/ --extension NC)
line=(--simulate --store tessaly-demo/cnc-store/)
# Twenty more programs on the controller beside the demo's: a directory of
# 21, more than its list shows at once, one with a comment of 48 characters.
comments=(BRACKET "BASE PLATE" COVER "SIDE PANEL" HINGE "MOUNTING PLATE FOR HYDRAULIC PUMP AND VALVE UNIT"
          GUSSET FLANGE "DOOR SKIN" SHELF CLIP "END CAP" TRAY RAIL "CORNER BRACE" LID
          SPACER "FILTER FRAME" CHANNEL "BACK PANEL")
for i in "${!comments[@]}"; do
  printf 'O%04d (%s)\r\nG90\r\nM30\r\n' $((100 + i)) "${comments[$i]}" \
    > "tessaly-demo/cnc-store/programs/$(printf 'O%04d' $((100 + i)))"
done

# The window titled $1 (into $w), once it is on the screen.
find_window() {
  w=
  for _ in $(seq 200); do
    w=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1) && [[ -n $w ]] && break
    sleep 0.1
  done
  [[ -n $w ]] || { echo "screenshots: no window \"$1\"" >&2; exit 1; }
  xdotool windowfocus --sync "$w"
  sleep 0.3  # the toolkit takes input once it has seen the window mapped
}

shots=()  # the templates pictured so far

# Writes the window $w into $1, named after its template, once it has settled.
shoot() {
  sleep 0.5
  import -window "$w" "$out/$1"
  echo "wrote docs/screenshots/$1"
  shots+=("${1%%-*}")
}

# Clicks at a point given in the dialog units of a template of $2 by $3 units.
click_at() {
  eval "$(xdotool getwindowgeometry --shell "$w")"
  xdotool mousemove --window "$w" $((WIDTH * $4 / $2)) $((HEIGHT * $5 / $3)) click 1
}

# Types each of its arguments into a field, with Tab to the next one.
fill_fields() {
  for text; do
    xdotool type --delay 50 "$text"
    xdotool key Tab
  done
}

"$host" --windows "${demo[@]}" EditSetup O0042 > /dev/null &
find_window "Edit Setup File"
shoot 137-setup-editor.png
xdotool key Escape
wait

# The same at one and a half times the text size, as for a touch screen.
TESSALY_UI_SCALE=1.5 "$host" --windows "${demo[@]}" EditSetup O0042 > /dev/null &
find_window "Edit Setup File"
shoot 137-setup-editor-scaled.png
xdotool key Escape
wait

"$host" --windows "${line[@]}" DeleteSingleProgramAndSetup > /dev/null &
find_window "Enter Part Program Number"
xdotool type --delay 50 -
xdotool key Return  # no number: the box that says which
find_window TESSALYDNC
shoot box-exclamation.png
xdotool key Return
find_window "Enter Part Program Number"
xdotool key BackSpace
xdotool type --delay 50 42
shoot 131-program-number.png
xdotool key Return
find_window TESSALYDNC
shoot box-question.png
xdotool key alt+n
wait

"$host" --windows "${line[@]}" --reaction 250 "${demo[@]}" SendProgramAndSetup O0042 > /dev/null &
find_window "Communication with R5MT Machine"
sleep 0.4
shoot 130-communication.png
wait

"$host" --windows "${line[@]}" ReceiveDirectory > /dev/null &
find_window "CNC Part Program Directory"
shoot 132-directory-view.png
xdotool key Return
wait

"$host" --windows "${line[@]}" --program-dir "$work/" ReceiveProgramAndSetup > /dev/null &
find_window "CNC Part Program Directory"
click_at "$w" 380 206 40 50  # the first line of the list
shoot 133-directory-select.png
xdotool key Escape
wait

# The README's mail, typed field by field; Ctrl+Enter breaks the message's line.
"$host" --windows "${line[@]}" Mail > /dev/null &
find_window "New Message"
fill_fields OFFICE "MACHINE 7" "NEXT JOB"
xdotool type --delay 50 "LOAD 2 SHEETS"
xdotool key ctrl+Return
xdotool type --delay 50 "OF 0.060 STEEL"
shoot 140-mail.png
xdotool key Escape
wait

# The README's copy onto the floppy in drive A:, of the demo's program. The
# copy reads it from a pipe, line by line as this feeds them, and repaints
# its window between lines; once they are all in, it waits for the pipe's
# end, its window still, while the picture is taken.
mkdir parts floppy
mkfifo parts/O0042.NC
exec 3<> parts/O0042.NC  # read and write: opens at once, and so does the copy's
"$host" --windows --drive A=floppy/ RenameToVeldaii parts/O0042.NC O0042 0 > /dev/null 3>&- &
find_window "Transfer Files To VELDA II"
while IFS= read -r text; do
  printf '%s\n' "$text" >&3
  sleep 0.05
done < tessaly-demo/programs/O0042.NC
shoot 141-to-floppy.png
exec 3>&-
wait
rm parts/O0042.NC

# ... and back from it into the part program directory, O0042 marked.
"$host" --windows --drive A=floppy/ --program-dir parts/ --extension NC RenameFromVeldaii > /dev/null &
find_window "Transfer Files From VELDA II"
click_at "$w" 260 190 100 63  # the first line of the list
shoot 142-from-floppy.png
xdotool key Escape
wait

"$host" --windows --job-dir jobs/ EditJobSchedule > /dev/null &
find_window "Job Files"
xdotool type --delay 50 42
shoot 148-job-file.png
xdotool key Return
find_window "Edit Job Schedule"
click_at "$w" 298 255 40 46  # the first job
shoot 149-job-schedule.png
xdotool key alt+e
find_window "Edit Job Schedule Entry"
shoot 150-job-entry.png
xdotool key Escape
find_window "Edit Job Schedule"
xdotool key Escape
wait

# Every template of the library should have its picture.
for id in $(grep -oE '^ *\{[0-9]+, &' "$top/src/resources/templates.cpp" | grep -oE '[0-9]+'); do
  [[ " ${shots[*]} " == *" $id "* ]] || echo "screenshots: template $id has no picture yet" >&2
done

# The web console, from a fleet of 24 simulated machines and their services.
if [[ -x $top/build/tessaly-dnc-web ]]; then
  /usr/bin/python3 "$top/tests/web/screenshots.py" "$top/build" "$out"
fi
