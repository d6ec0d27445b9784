#!/usr/bin/env bash
# monitor-e2e.sh ZANBREL_MONITOR_EXE: zanbrel-monitor.exe under Wine on the test kit's tap.
#
# The native id003-sim is the device, the native tap-relay (tests/support/tap.h) copies each direction
# of the line to a port of the monitor's own, and the native zanbrel-cli is the host running a rig
# script (a bill in escrow, stacked). zanbrel-monitor.exe listens on COM1 and \\.\COM12 of the prefix,
# whose links point here at the tap's two ports, with --pcap: every frame of the bill's road shows once, with its
# direction, name and text, the host's frames as the simulator heard them; SIGINT ends it; the tap read
# back no byte from either port, and the capture holds a section of the monitor's.
#
# Needs what scripts/test-windows prepares: WINEPREFIX (scripts/lib/wine.sh), DISPLAY, ZANBREL_SIM,
# ZANBREL_TAP_RELAY and ZANBREL_CLI_NATIVE.
set -uo pipefail
monitor=$1
name=monitor-e2e
. "$(dirname "$0")/e2e-common.sh"
for v in ZANBREL_TAP_RELAY ZANBREL_CLI_NATIVE; do
  [ -n "${!v:-}" ] || fail "$v is not set: run through scripts/test-windows"
done
show_failure() {
  for f in mon.out mon.err out err tap.out; do echo "--- $f"; cat "$work/$f" 2>/dev/null; done
}

coproc SIM { exec "$ZANBREL_SIM" --link "$work/sim" --trace "$work/trace" 2>"$work/sim.err"; }
sim_pid=$SIM_PID
read -r -t 10 _ <&"${SIM[0]}" || fail "the simulator did not start"
mkfifo "$work/tap.in"
"$ZANBREL_TAP_RELAY" "$work" "$work/sim" <"$work/tap.in" >"$work/tap.out" 2>&1 &
tap_pid=$!
exec {tap_in}>"$work/tap.in"
wait_for 10 grep -qx ready "$work/tap.out" || fail "the tap did not start"

# The monitor on COM1 and COM12, whose links the prefix maps.
ln -sfn "$work/tap-host" "$ZANBREL_WINE_COM1"
ln -sfn "$work/tap-device" "$ZANBREL_WINE_COM12"
wine "$monitor" --host COM1 --device '\\.\COM12' --pcap "$(winepath -w "$work/session.pcapng")" \
  >"$work/mon.out" 2>"$work/mon.err" &
mon_pid=$!
wait_for 30 grep -q '# device: ' "$work/mon.out" || fail "the monitor did not open its ports"

printf 'expect Escrow 30000\nstack1\nexpect Stacked 10000\nsleep 500\nquit\n' >"$work/rig"
run_rig_with "$ZANBREL_CLI_NATIVE" --port "$work/host"

# Ctrl+C: Wine hands SIGINT to the program as the console's break. (A pulled pseudo-terminal is no
# test here: Wine reads a terminal that hung up as a silent one, without an error.)
sleep 0.5
kill -INT "$mon_pid"
gone() { ! kill -0 "$mon_pid" 2>/dev/null; }
wait_for 30 gone || fail "zanbrel-monitor.exe did not end on SIGINT"
wait "$mon_pid"

# The bill's road, each frame with its direction and meaning, the escrow once for each poll that saw it.
for line in 'host   FC 05 11 27 56  StatusRequest' 'host   FC 05 41 A2 04  Stack1Frame' \
  'host   FC 05 50 AA 05  AckFrame' 'device FC 06 13 62 .. ..  Распознана купюра, канал 62, деноминация 02 (Escrow) - 13h+62h' \
  'device FC 05 15 .. ..  Данные верны (Vend valid) - 15h' 'device FC 05 16 .. ..  Уложена (Stacked) - 16h'; do
  grep -q "^[-0-9: .]* $line" "$work/mon.out" || fail "no line '$line'"
done
# The host's frames as the simulator heard them, in its order. (The two directions' order is only as
# fine as Wine's reads, which return up to their 10 ms wait late: not compared here.)
sed -n 's/^[-0-9: .]\{24\}host   \([0-9A-F ]*[0-9A-F]\)  .*/\1/p' "$work/mon.out" >"$work/shown"
sed -n 's/^[0-9.]* host \(FC .*\)$/\1/p' "$work/trace" | sed 's/ *$//' >"$work/heard"
diff "$work/heard" "$work/shown" >"$work/diff" || fail "the host's frames differ from the simulator's: $(head -5 "$work/diff")"

exec {tap_in}>&-
wait "$tap_pid"
grep -qx 'monitor wrote 0' "$work/tap.out" || fail "the monitor wrote to a monitored port: $(cat "$work/tap.out")"
[ "$(head -c 4 "$work/session.pcapng" | od -An -tx1 | tr -d ' ')" = 0a0d0d0a ] || fail "the capture has no section header"
echo "$name: ok"
