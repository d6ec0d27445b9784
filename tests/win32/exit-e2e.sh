#!/usr/bin/env bash
# exit-e2e.sh ZANBREL_EXE WINDOW_TEXT_EXE: zanbrel.exe with its record files ends with status 0 however its window is
# closed, under Wine on the X display.
#
# Each of the three ways an operator closes the window (the close message, as the task bar sends it;
# Alt+F4; a click on the close box of the frame) with --log, with --trace and with both: nine runs,
# each of a fresh program, and a tenth that connects to the simulator behind COM1 first and is closed
# while the timer polls and the files are being written. Wine checks the heap as the programs run
# (WINEDEBUG=warn+heap), so a block freed twice or used after it was freed ends the program at once
# instead of by chance. ZANBREL_EXIT_ROUNDS repeats the nine runs (1 by default).
#
# Needs what scripts/test-windows prepares: WINEPREFIX (scripts/lib/wine.sh), DISPLAY, ZANBREL_SIM.
set -uo pipefail
name=exit-e2e
. "$(dirname "$0")/e2e-common.sh"
exe=$1 window_text=$2
show_failure() {
  echo "--- zanbrel.exe's output (Wine's heap check)"
  grep -v -e '^$' -e 'wine32' -e 'multiarch' -e 'dpkg --add' -e 'apt-get install' -e ':fixme:' "$work/exe.out" | head -40
}
# The program's own file names: a run that does not end leaves nothing behind for the next one.
log_win=$(winepath -w "$work/log.txt")
trace_win=$(winepath -w "$work/trace.txt")

find_window() { window=$(xdotool search --name '^Zanbrel$' 2>/dev/null | head -1); [ -n "$window" ]; }
exited() { ! kill -0 "$exe_pid" 2>/dev/null; }

# start ARGS...: zanbrel.exe with its window up; sets exe_pid, window and the frame's geometry.
start() {
  rm -f "$work/log.txt" "$work/trace.txt"
  WINEDEBUG=warn+heap wine "$exe" "$@" >"$work/exe.out" 2>&1 &
  exe_pid=$!
  wait_for 30 find_window || fail "zanbrel.exe $* showed no window"
  wait_for 10 wine "$window_text" >/dev/null 2>&1 || fail "zanbrel.exe $*: the window has no controls"
  eval "$(xdotool getwindowgeometry --shell "$window")"  # X Y WIDTH HEIGHT of the whole window
  border=$(( (WIDTH - 679) / 2 ))  # Wine draws the frame: the client area is 679 wide, centred
}

# close WAY: closes the window as the operator does.
close() {
  case $1 in
    message) wine "$window_text" close >/dev/null 2>&1 ;;
    alt-f4) xdotool windowfocus --sync "$window" 2>/dev/null; xdotool key --clearmodifiers alt+F4 ;;
    close-box) xdotool mousemove "$(( X + WIDTH - border - 10 ))" "$(( Y + border + 9 ))" click 1 ;;
  esac
}

# ended WHAT: waits for the program's end and checks its status.
ended() {
  wait_for 15 exited || fail "$1: zanbrel.exe did not end when its window was closed"
  wait "$exe_pid"
  local status=$?
  exe_pid=
  [ "$status" -eq 0 ] || fail "$1: zanbrel.exe ended with $status"
}

runs=0
for (( round = 0; round < ${ZANBREL_EXIT_ROUNDS:-1}; round++ )); do
  for way in message alt-f4 close-box; do
    for files in log trace both; do
      case $files in
        log) args=(--log "$log_win") ;;
        trace) args=(--trace "$trace_win") ;;
        both) args=(--log "$log_win" --trace "$trace_win") ;;
      esac
      start "${args[@]}"
      close "$way"
      ended "closed by $way with --$files"
      runs=$(( runs + 1 ))
    done
  done
done

# Connected: the timer polls, the log and the trace are written while the window closes.
coproc SIM { exec "$ZANBREL_SIM" --link "$ZANBREL_WINE_COM1" --trace "$work/sim.trace" 2>"$work/sim.err"; }
sim_pid=$SIM_PID
read -r -t 10 device <&"${SIM[0]}" || fail "the simulator did not start"
[ "$(readlink "$ZANBREL_WINE_COM1")" = "$device" ] || fail "COM1's link does not point at the simulator"
start --log "$log_win" --trace "$trace_win"
read -r _ _ form_x form_y _ _ < <(wine "$window_text" 2>/dev/null | grep '^== FORM')
xdotool mousemove "$(( form_x + 208 + 40 ))" "$(( form_y + 13 + 10 ))" click 1  # Connect
wait_for 30 grep -q ' - 11h$' "$work/log.txt" || fail "the connected window logged no idling device"
close close-box
ended "closed while connected"
grep -q ' TX FC 05 11 27 56$' "$work/trace.txt" || fail "the trace holds no status poll"
echo "exit-e2e: zanbrel.exe ended with 0 in $(( runs + 1 )) runs with its record files, closed each way"
