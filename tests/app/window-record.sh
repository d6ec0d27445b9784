#!/usr/bin/env bash
# window-record.sh ZANBREL ID003_SIM: the window program with --log and --trace, on the X display it is
# given (with-xvfb.sh), against the simulator behind COM1. Clicks Connect, has the simulator take a bill,
# and checks that the log file holds the log's lines as they came and the trace the frames the device
# heard. HOME is a folder of its own: FLTK writes its preferences there.
set -uo pipefail
zanbrel=$1
simulator=$2
work=$(mktemp -d)
sim_pid= pid=
finish() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  if [ -n "$sim_pid" ]; then
    echo quit >&"${SIM[1]}" 2>/dev/null
    for _ in $(seq 30); do kill -0 "$sim_pid" 2>/dev/null || break; sleep 0.1; done
    kill "$sim_pid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap finish EXIT
fail() {
  echo "window-record: $*" >&2
  for f in log trace sim.trace; do echo "--- $f" >&2; cat "$work/$f" >&2 2>/dev/null; done
  exit 1
}
wait_for() {
  local limit=$(( $1 * 5 )) i
  shift
  for ((i = 0; i < limit; i++)); do "$@" && return 0; sleep 0.2; done
  return 1
}

coproc SIM { exec "$simulator" --link "$work/com1" --trace "$work/sim.trace" 2>/dev/null; }
sim_pid=$SIM_PID
read -r -t 10 _ <&"${SIM[0]}" || fail "the simulator did not start"

HOME=$work ZANBREL_COM1=$work/com1 ZANBREL_COM2=/nonexistent/zanbrel-com2 \
  "$zanbrel" --log "$work/log" --trace "$work/trace" >/dev/null 2>&1 &
pid=$!
find_window() { window=$(xdotool search --onlyvisible --name '^Zanbrel$' 2>/dev/null | head -1); [ -n "$window" ]; }
wait_for 20 find_window || fail "the window did not appear"
[ -f "$work/log" ] && [ -f "$work/trace" ] || fail "the files were not made before the window opened"
eval "$(xdotool getwindowgeometry --shell "$window")"
# Connect: ConButton is at Panel1 (0,0) + (208,13), 81 × 21; no window manager draws a frame here.
xdotool mousemove $(( X + 248 )) $(( Y + 23 )) click 1
logged() { grep -q " $1\$" "$work/log"; }
wait_for 20 logged 'Включен (Idling) - 11h' || fail "the log file does not show the idling device"
echo "insert 2" >&"${SIM[1]}"
wait_for 20 logged 'Распознана купюра, канал 62, деноминация 02 (Escrow) - 13h+62h' || fail "no escrow in the log file"

stamp='^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3} '
grep -Evq "$stamp" "$work/log" && fail "a log line without its time"
[ "$(head -1 "$work/log" | cut -c25-)" = 'Подано питание (Power Up) - 40h' ] || fail "the log file does not begin with Power Up"
# The program ends (as a killed one does: the files lose nothing); the device has heard the last frame
# a moment later.
kill "$pid"
wait "$pid" 2>/dev/null
pid=
sleep 0.3
sent=$(sed -n 's/.* TX //p' "$work/trace")
heard=$(awk '$2 == "host" { $1 = ""; $2 = ""; sub(/^  /, ""); print }' "$work/sim.trace")
[ "$sent" = "$heard" ] || fail "the trace's writes are not what the device heard"
echo "window-record: the window's log and trace files hold the connect and the bill"
