#!/usr/bin/env bash
# window-record.sh ZANBREL ID003_SIM [SIMULATOR OPTIONS...]: the window program with --log and --trace,
# on the X display it is given (with-xvfb.sh), against the simulator behind COM1. Clicks Connect, has
# the simulator take a bill, and checks that the log file holds the log's lines as they came and the
# trace the frames the device heard. HOME is a folder of its own: FLTK writes its preferences there.
# With simulator options (a real line, an adapter, a slower device) the log must be the connect's lines
# exactly, and the window must have sent no acknowledgement (no Vend valid came).
set -uo pipefail
zanbrel=$1
simulator=$2
shift 2
sim_options=("$@")
. "$(dirname "$0")/../support/e2e.sh"
show_failure() {
  for f in err log trace sim.trace; do echo "--- $f"; cat "$work/$f" 2>/dev/null; done
}

coproc SIM { exec "$simulator" --link "$work/com1" --trace "$work/sim.trace" "${sim_options[@]}" 2>/dev/null; }
sim_pid=$SIM_PID
read -r -t 10 _ <&"${SIM[0]}" || fail "the simulator did not start"

HOME=$work ZANBREL_COM1=$work/com1 ZANBREL_COM2=/nonexistent/zanbrel-com2 \
  "$zanbrel" --log "$work/log" --trace "$work/trace" >/dev/null 2>"$work/err" &
exe_pid=$!
# A program that ended is said at once, with what it said.
find_window() {
  kill -0 "$exe_pid" 2>/dev/null || fail "the program ended before its window appeared: $(cat "$work/err")"
  window=$(xdotool search --onlyvisible --name '^Zanbrel$' 2>/dev/null | head -1)
  [ -n "$window" ]
}
wait_for 20 find_window || fail "the window did not appear"
[ -f "$work/log" ] && [ -f "$work/trace" ] || fail "the files were not made before the window opened"
# Connect: ConButton is at Panel1 (0,0) + (208,13), 81 × 21; the point is taken in the window's own
# coordinates.
xdotool mousemove --window "$window" 248 23 click 1
logged() { grep -q " $1\$" "$work/log"; }
wait_for 20 logged '- 11h' || fail "the log file does not show the idling device"
echo "insert 2" >&"${SIM[1]}"
wait_for 20 logged '- 13h+62h' || fail "no escrow in the log file"

stamp='^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3} '
grep -Evq "$stamp" "$work/log" && fail "a log line without its time"
[[ "$(head -1 "$work/log")" == *' - 40h' ]] || fail "the log file does not begin with Power Up"
if [ ${#sim_options[@]} -gt 0 ]; then
  [ "$(cut -c25- "$work/log" | tails)" = "$road_to_escrow" ] || fail "the log is not the connect's lines on ${sim_options[*]}"
  grep -q ' TX FC 05 50 AA 05$' "$work/trace" && fail "an acknowledgement the device did not ask for"
  grep -q ' NOT A FRAME' "$work/trace" && fail "a read that was not the head of a frame"
fi
# The program ends (as a killed one does: the files lose nothing); the device has heard the last frame
# a moment later.
kill "$exe_pid"
wait "$exe_pid" 2>/dev/null
exe_pid=
# The device hears the last frame a moment later; on a loaded machine that moment is longer.
sent=$(sed -n 's/.* TX //p' "$work/trace")
heard() { awk '$2 == "host" { $1 = ""; $2 = ""; sub(/^  /, ""); print }' "$work/sim.trace"; }
heard_all() { [ "$(heard | wc -l)" -ge "$(printf '%s\n' "$sent" | wc -l)" ]; }
wait_for 10 heard_all
[ "$sent" = "$(heard)" ] || fail "the trace's writes are not what the device heard"
echo "window-record: the window's log and trace files hold the connect and the bill"
