#!/usr/bin/env bash
# replay.sh SESSION ID003_SIM ZANBREL_CLI [ZANBREL | ZANBREL_MONITOR]: a session recorded with the real programs on
# id003-sim (their --trace), then replayed by id003-sim --replay into zanbrel-cli with the same script.
#
#   road    zanbrel-cli: a connect, a bill stacked (Vend valid and its acknowledgement), one returned, a
#           reject with its reason, a failure. The replayed client's log and output (the device's
#           versions and channels) are the recorded ones line for line, and the replay reaches its end
#           with no departure. The same recording to a client that returns where the recorded one
#           stacked: the departure at that frame (its line in the trace), the live device answering
#           on; with --replay-strict the simulator ends with 1. The operator's commands during a
#           replay (show, unplug). The recording cut inside its last line, and one line damaged:
#           refused with the line, status 2.
#   noise   zanbrel-cli on a device whose answers come split and followed by noise: the recording's
#           reads hold cut answers, the replay rebuilds the device's frames: it sends the frames the
#           recorded device sent, in order, and the client's log is the bill's whole road.
#   monitor zanbrel-cli's session (a bill stacked) made zanbrel-monitor's log and pcapng capture
#           (ZANBREL_MONITOR --from-trace), each replayed into zanbrel-cli with the same script: the
#           client's log and output are the recorded ones line for line.
#   window  the window (ZANBREL, on the X display with-xvfb.sh gives) clicked through a bill's road,
#           its trace replayed into zanbrel-cli: the client's log is the window's log line for line.
set -uo pipefail
session=$1
simulator=$2
client=$3
window_program=${4:-}
monitor_program=${4:-}
name="replay $session"
. "$(dirname "$0")/../support/e2e.sh"
show_failure() {
  for f in "$work"/*; do [ -f "$f" ] && { echo "--- $(basename "$f")"; tail -40 "$f"; }; done
}

# start_sim ARGS...: the simulator as the coproc SIM behind $work/com1; its first line read.
start_sim() {
  coproc SIM { exec "$simulator" --link "$work/com1" "$@" 2>>"$work/sim.err"; }
  sim_pid=$SIM_PID
  read -r -t 10 _ <&"${SIM[0]}" || fail "the simulator did not start ($*)"
}
stop_sim() { # the simulator told to quit, its remaining output into $1
  echo quit >&"${SIM[1]}" 2>/dev/null
  timeout 5 cat <&"${SIM[0]}" >"$1" 2>/dev/null
  wait "$sim_pid" 2>/dev/null
  sim_pid=
}
# run_client SCRIPT OUT [OPTIONS...]: zanbrel-cli on com1 with SCRIPT, its output into OUT; its status
run_client() {
  local script=$1 out=$2
  shift 2
  timeout 60 "$client" --port "$work/com1" "$@" <"$work/$script" >"$work/$out" 2>>"$work/client.err"
}
unstamped() { cut -c25- "$1"; }

# record SIM_SCRIPT CLIENT_SCRIPT: the recorded session in rec.trace, rec.log, rec.out (the client's
# status must be 0) and the simulator's own trace in rec.sim.
record() {
  start_sim --script "$work/$1" --trace "$work/rec.sim" --seed 7
  run_client "$2" rec.out --log "$work/rec.log" --trace "$work/rec.trace" || fail "the recorded client ended with $?"
  stop_sim "$work/rec.sim.out"
}
# replay CLIENT_SCRIPT TAG [SIMULATOR OPTIONS...]: rec.trace (or $recording) replayed into the client; its output in
# TAG.out and TAG.log, the simulator's in TAG.sim.out and its trace in TAG.sim; the client's status in
# client_status.
replay() {
  local script=$1 tag=$2
  shift 2
  start_sim --replay "$work/${recording:-rec.trace}" --trace "$work/$tag.sim" "$@"
  run_client "$script" "$tag.out" --log "$work/$tag.log"
  client_status=$?
}
same_as_recorded() { # TAG: the client's log file and output are the recorded ones
  [ "$(unstamped "$work/$1.log")" = "$(unstamped "$work/rec.log")" ] || fail "$1: the log is not the recorded log"
  cmp -s "$work/$1.out" "$work/rec.out" || fail "$1: the client's output is not the recorded output"
}

case $session in
road)
  printf 'wait 3000\ninsert 2\nwait 2000\ninsert 3\nwait 2000\nreject 75\nwait 1500\nfail A5\nwait 1000\nclear\n' >"$work/device.txt"
  cat >"$work/rig.txt" <<'RIG'
expect Escrow 30000
stack1
expect Stacked 5000
expect "канал 63" 5000
return
expect Returning 5000
expect 17h+75h 5000
expect 49h+A5h 5000
expect Idling 5000
sleep 500
RIG
  record device.txt rig.txt
  grep -q ' TX FC 05 50 AA 05$' "$work/rec.trace" || fail "the recording holds no acknowledgement of Vend valid"

  replay rig.txt same
  [ "$client_status" = 0 ] || fail "the replayed client ended with $client_status"
  stop_sim "$work/same.sim.out"
  same_as_recorded same
  grep -q '^departure' "$work/same.sim.out" && fail "a departure where the client did what the recorded one did"
  grep -q '^ok replay at its end' "$work/same.sim.out" || fail "the replay did not say it reached its end"

  # Return where Stack1 was recorded: the departure at the Stack1 frame's line, the live device on.
  sed 's/^stack1$/return/; /^expect Stacked/,$d' "$work/rig.txt" >"$work/return.txt"
  printf 'expect Returning 5000\nexpect Idling 5000\n' >>"$work/return.txt"
  stack_line=$(grep -n ' TX FC 05 41 A2 04$' "$work/rec.trace" | head -1 | cut -d: -f1)
  replay return.txt return
  [ "$client_status" = 0 ] || fail "the client that departed was not answered on to its end ($client_status)"
  echo show >&"${SIM[1]}"
  stop_sim "$work/return.sim.out"
  departure=$(grep '^departure' "$work/return.sim.out")
  [ "$(grep -c '^departure' "$work/return.sim.out")" = 1 ] || fail "not one departure"
  [[ $departure == *"heard FC 05 43 B0 27, recorded FC 05 41 A2 04 (not the frame the recorded host sent next; line $stack_line, "* ]] ||
    fail "the departure does not name the frames and the Stack1 line ($stack_line): $departure"
  grep -q "# $departure\$" "$work/return.sim" || fail "the departure is not in the simulator's trace"
  grep -q '^ok show: status 11h, accepting allowed' "$work/return.sim.out" || fail "the live device did not go on to Idling"

  # --replay-strict: the simulator ends with 1 at the departure.
  start_sim --replay "$work/rec.trace" --replay-strict
  run_client return.txt strict.out
  strict_client=$?
  wait "$sim_pid"
  strict_status=$?
  sim_pid=
  [ "$strict_status" = 1 ] || fail "--replay-strict ended with $strict_status at the departure"
  [ "$strict_client" != 0 ] || fail "the client went on as if the device were still there"

  # The operator's commands during a replay: show says where the story is, unplug pulls the line.
  start_sim --replay "$work/rec.trace"
  run_client rig.txt unplug.out &
  client_pid=$!
  sleep 1.5
  echo show >&"${SIM[1]}"
  echo unplug >&"${SIM[1]}"
  wait "$client_pid"
  unplug_client=$?
  stop_sim "$work/unplug.sim.out"
  [ "$unplug_client" = 3 ] || fail "the client did not lose the port an unplug pulled ($unplug_client)"
  grep -q '^ok show: replaying at line [0-9]*, ' "$work/unplug.sim.out" || fail "show does not say where the replay is"

  # A recording cut inside its last line, and one with a damaged line: refused with the line.
  lines=$(wc -l <"$work/rec.trace")
  head -c -3 "$work/rec.trace" >"$work/cut.trace"
  rx=$(awk 'NR > 10 && $3 == "RX" { print NR; exit }' "$work/rec.trace")
  sed "${rx}s/ RX .*/ RX FC 5Q/" "$work/rec.trace" >"$work/damaged.trace"
  for c in "cut.trace:line $lines: the file ends inside this line" "damaged.trace:line $rx: RX wants bytes in hex"; do
    file=${c%%:*} want=${c#*:}
    "$simulator" --replay "$work/$file" </dev/null >"$work/refused.out" 2>"$work/refused.err"
    status=$?
    [ "$status" = 2 ] || fail "$file: status $status, not 2"
    grep -q "^id003-sim: cannot replay $work/$file: $want" "$work/refused.err" || fail "$file: not refused with '$want'"
    [ -s "$work/refused.out" ] && fail "$file: the simulator started on it"
  done
  ;;
noise)
  # The device answers Stacked for one poll only: the damage comes before the bill and after its road,
  # never over it, so that the recorded client sees the whole road however the machine's load shifts
  # the road against the device's clock.
  printf 'wait 2500\nnoise on\nsplit on\nwait 1000\nsplit off\nnoise off\ninsert 2\nwait 4000\nnoise on\nsplit on\nwait 1000\nsplit off\nnoise off\n' >"$work/device.txt"
  printf 'expect Escrow 30000\nstack1\nexpect Stacked 5000\nsleep 4000\n' >"$work/rig.txt"
  record device.txt rig.txt
  grep -q ' NOT A FRAME' "$work/rec.trace" || fail "no read of the recording began inside an answer"
  replay rig.txt clean
  [ "$client_status" = 0 ] || fail "the replayed client ended with $client_status"
  stop_sim "$work/clean.sim.out"
  grep -q '^departure' "$work/clean.sim.out" && fail "a departure"
  # The frames the device sent, each once however often it was polled: the recorded device's, whole.
  sent() { awk '$2 == "dev" && $3 == "FC" { $1 = ""; $2 = ""; print }' "$1" | uniq; }
  [ "$(sent "$work/clean.sim")" = "$(sent "$work/rec.sim")" ] || fail "the replay did not send the recorded device's frames"
  road="$road_to_escrow
- 50h
- 14h
- 15h
- 16h
- 11h"
  [ "$(unstamped "$work/clean.log" | tails)" = "$road" ] || fail "the replayed log is not the bill's whole road"
  ;;
monitor)
  printf 'wait 2000\ninsert 2\n' >"$work/device.txt"
  printf 'expect Escrow 30000\nstack1\nexpect Stacked 5000\nsleep 300\n' >"$work/rig.txt"
  record device.txt rig.txt
  "$monitor_program" --from-trace "$work/rec.trace" --log "$work/rec.monitor" --pcap "$work/rec.pcapng" \
    >/dev/null 2>>"$work/monitor.err" || fail "zanbrel-monitor did not read the trace"
  grep -q ' device FC 05 15 03 10  ' "$work/rec.monitor" || fail "the monitor's log has no Vend valid"
  for recording in rec.monitor rec.pcapng; do
    replay rig.txt "${recording#rec.}"
    [ "$client_status" = 0 ] || fail "$recording: the replayed client ended with $client_status"
    stop_sim "$work/${recording#rec.}.sim.out"
    grep -q '^departure' "$work/${recording#rec.}.sim.out" && fail "$recording: a departure"
    same_as_recorded "${recording#rec.}"
  done
  ;;
window)
  start_sim --trace "$work/rec.sim"
  HOME=$work ZANBREL_COM1=$work/com1 ZANBREL_COM2=/nonexistent/zanbrel-com2 \
    "$window_program" --log "$work/rec.log" --trace "$work/rec.trace" >/dev/null 2>&1 &
  exe_pid=$!
  find_window() { window=$(xdotool search --onlyvisible --name '^Zanbrel$' 2>/dev/null | head -1); [ -n "$window" ]; }
  wait_for 20 find_window || fail "the window did not appear"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  logged() { [ "$(grep -c " $1\$" "$work/rec.log")" -ge "${2:-1}" ]; }
  xdotool mousemove $((X + 248)) $((Y + 23)) click 1 # Connect
  wait_for 20 logged '- 11h' || fail "the window's log does not show the idling device"
  echo "insert 2" >&"${SIM[1]}"
  wait_for 20 logged '- 13h+62h' || fail "no escrow"
  xdotool mousemove $((X + 630)) $((Y + 16)) click 1 # Принять Stack1
  wait_for 20 logged '- 11h' 2 || fail "the bill was not stacked"
  kill "$exe_pid"
  wait "$exe_pid" 2>/dev/null
  exe_pid=
  stop_sim "$work/rec.sim.out"
  printf 'expect Escrow 30000\nstack1\nexpect Stacked 5000\nexpect Idling 5000\nsleep 300\n' >"$work/rig.txt"
  replay rig.txt cli
  [ "$client_status" = 0 ] || fail "the replayed client ended with $client_status"
  stop_sim "$work/cli.sim.out"
  grep -q '^departure' "$work/cli.sim.out" && fail "a departure"
  [ "$(unstamped "$work/cli.log")" = "$(unstamped "$work/rec.log")" ] || fail "the client's log is not the window's"
  ;;
*) fail "no session $session" ;;
esac
echo "replay $session: as recorded"
