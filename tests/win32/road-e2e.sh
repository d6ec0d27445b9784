#!/usr/bin/env bash
# road-e2e.sh ZANBREL_EXE WINDOW_TEXT_EXE: zanbrel.exe under Wine on the X display, with COM1 mapped
# through Wine's port registry to id003-sim. Clicks Connect and checks that the connect sequence
# reached the device in order (the simulator's trace); has the simulator take a bill ("insert 2"),
# clicks "Принять Stack1" and checks the bill's road in the trace and in the log pane; closes the
# window and checks that the program ends.
#
# Needs what scripts/test-windows prepares: WINEPREFIX (scripts/lib/wine.sh), DISPLAY, ZANBREL_SIM. With
# ZANBREL_SCREENSHOT set, saves a picture of the window there once the bill is stacked.
set -uo pipefail
exe=$1
window_text=$2
name=road-e2e
. "$(dirname "$0")/e2e-common.sh"
show_failure() {
  echo "--- simulator trace"; cat "$work/trace" 2>/dev/null
  echo "--- window"; wine "$window_text" 2>/dev/null
}
# The frames in the trace as "host:CMD" and "dev:CMD" (the third byte of each frame), in order.
frames() { awk '$2 == "host" || $2 == "dev" { printf "%s:%s ", $2, $5 }' "$work/trace"; }
has_frames() { frames | grep -Eq "$1"; }
memo() { wine "$window_text" 2>/dev/null | awk '/^== ZanbrelLog /{f=1; next} /^== /{f=0} f'; }
memo_has() { memo | grep -Fq -- "$1"; }

# 41 bytes, the whole text the window shows (a shorter one is followed by the answer's check bytes).
software=$(printf '%-41s' "ZNB-SIM(RUS) V1.00 2024-01-15")
coproc SIM { exec "$ZANBREL_SIM" --link "$ZANBREL_WINE_COM1" --trace "$work/trace" --software "$software" 2>"$work/sim.err"; }
sim_pid=$SIM_PID
read -r -t 10 device <&"${SIM[0]}" || fail "the simulator did not start"
[ "$(readlink "$ZANBREL_WINE_COM1")" = "$device" ] || fail "COM1's link does not point at the simulator"

wine "$exe" >"$work/exe.log" 2>&1 &
exe_pid=$!
find_window() { window=$(xdotool search --name '^Zanbrel$' 2>/dev/null | head -1); [ -n "$window" ]; }
wait_for 30 find_window || fail "the window did not appear"
wait_for 10 wine "$window_text" >/dev/null 2>&1 || fail "the window has no controls"
eval "$(xdotool getwindowgeometry --shell "$window")"   # X Y WIDTH HEIGHT of the whole window
# Wine draws the frame: the client area is 679 × 769 at the bottom of the window, centred sideways.
border=$(( (WIDTH - 679) / 2 ))
client_x=$(( X + border ))
client_y=$(( Y + HEIGHT - border - 769 ))
read -r _ _ form_x form_y form_w form_h < <(wine "$window_text" 2>/dev/null | grep '^== FORM')
[ "$form_w $form_h" = "679 769" ] || fail "client area is ${form_w}x${form_h}, not 679x769"
[ "$form_x $form_y" = "$client_x $client_y" ] || fail "client at $form_x,$form_y, computed $client_x,$client_y"
click() { xdotool mousemove "$(( client_x + $1 ))" "$(( client_y + $2 ))" click 1; }

# Connect: ConButton is at Panel1 (0,0) + (208,13), 81 × 21.
click $(( 208 + 40 )) $(( 13 + 10 ))
connect='^host:11 ([^ ]+ )*host:40 ([^ ]+ )*host:88 ([^ ]+ )*host:89 ([^ ]+ )*host:8A ([^ ]+ )*host:C3 ([^ ]+ )*host:11 '
wait_for 30 has_frames "$connect" || fail "the connect sequence did not arrive in order"
hosts=$(frames | grep -o 'host:[0-9A-F]*' | head -6 | tr '\n' ' ')
[ "$hosts" = "host:11 host:40 host:88 host:89 host:8A host:C3 " ] || fail "connect sent $hosts"
wait_for 10 memo_has " - 11h" || fail "the log does not show the idling device"
wine "$window_text" 2>/dev/null | grep -q "^ZNB-SIM(RUS) V1.00 2024-01-15" || fail "the software version is not shown"

# A bill: the simulator takes it into escrow; polls see 13h with escrow code 62h.
echo "insert 2" >&"${SIM[1]}"
wait_for 20 memo_has "(Escrow) - 13h+62h" || fail "the log does not show the bill in escrow"

# "Принять Stack1": AcceptButton1 is at Panel2 (583,0) + (3,3), 88 × 26.
click $(( 583 + 3 + 44 )) $(( 3 + 13 ))
road='host:41 dev:50 ([^ ]+ )*dev:14 ([^ ]+ )*dev:15 host:50 ([^ ]+ )*dev:16 ([^ ]+ )*dev:11 '
wait_for 30 has_frames "$road" || fail "stack 1 did not take the bill through its road"
for line in " - 50h" " - 14h" " - 15h" " - 16h"; do
  wait_for 10 memo_has "$line" || fail "the log does not show '$line'"
done
order=$(memo | grep -n -e '13h+62h' -e '- 50h' -e '- 14h' -e '- 15h' -e '- 16h' | cut -d: -f2- | sed 's/.* - //' | tr '\n' ' ')
case "$order" in
  *"13h+62h 50h 14h 15h 16h"*) ;;
  *) fail "the log shows the road as: $order" ;;
esac
wait_for 10 bash -c "$(declare -f memo); window_text='$window_text'; memo | tail -1 | grep -q ' - 11h$'" \
  || fail "the log does not end with the idling device"

if [ -n "${ZANBREL_SCREENSHOT:-}" ]; then
  sleep 0.5
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$ZANBREL_SCREENSHOT" || fail "no screenshot"
  echo "road-e2e: saved $ZANBREL_SCREENSHOT"
fi

log=$(memo)

# Closing the window ends the program.
wine "$window_text" close >/dev/null 2>&1
exited() { ! kill -0 "$exe_pid" 2>/dev/null; }
wait_for 15 exited || fail "zanbrel.exe did not end when its window was closed"
wait "$exe_pid"
status=$?
exe_pid=
[ "$status" -eq 0 ] || fail "zanbrel.exe ended with $status"
echo "road-e2e: connect in order, the bill stacked through its road; the log:"
echo "$log" | sed 's/^/  /'
