#!/usr/bin/env bash
# real-line-e2e.sh ZANBREL_CLI_EXE: zanbrel-cli.exe under Wine on one cell of the real-line grid:
# id003-sim behind COM1 on a real line (1.146 ms a byte both ways) behind a USB adapter's 16 ms latency
# timer, a device answering in 20 ms. The receive that waits for a frame's rest goes through kernel32's
# ReadFile with a total timeout: every label, every channel and every log line exact, and the one
# acknowledgement the Vend valid asked for. 20 ms, not less: the version's last byte then reaches the
# adapter 78 ms after the request began, so the read at 65 ms finds the answer begun but not whole
# however late Wine's pause returns (a few ms), and the wait is always taken.
#
# Needs what scripts/test-windows prepares: WINEPREFIX (scripts/lib/wine.sh), DISPLAY, ZANBREL_SIM.
set -uo pipefail
cli=$1
name=real-line-e2e
. "$(dirname "$0")/e2e-common.sh"
show_failure() {
  for f in out err cli-trace trace; do echo "--- $f"; cat "$work/$f" 2>/dev/null; done
}

coproc SIM { exec "$ZANBREL_SIM" --link "$ZANBREL_WINE_COM1" --trace "$work/trace" --latency 16 --delay 20 2>"$work/sim.err"; }
sim_pid=$SIM_PID
read -r -t 10 _ <&"${SIM[0]}" || fail "the simulator did not start"

printf 'expect Escrow 30000\nstack1\nexpect Stacked 10000\nquit\n' >"$work/rig"
trace_win=$(winepath -w "$work/cli-trace")
[ -n "$trace_win" ] || fail "winepath gave no Windows path for the trace"
run_rig "$cli" --port COM1 --trace "$trace_win"
device='# Boot: B102
# Program: ZNB-8(RUB)-SIM V1.23 ID003 2024-01-15
# Channel 01 - 10
# Channel 02 - 20
# Channel 03 - 50
# Channel 04 - 100
# Channel 05 - 200
# Channel 06 - 500
# Channel 07 - 1000
# Channel 08 - 2000'
road="$road_to_escrow
- 50h
- 14h
- 15h
- 16h"
[ "$(grep '^# ' "$work/out")" = "$device" ] || fail "the labels and channels are not the device's"
[ "$(grep -v '^# ' "$work/out" | tails)" = "$road" ] || fail "the log is not the connect and the bill's road exactly"
[ "$(grep -c ' TX FC 05 50 AA 05$' "$work/cli-trace")" -eq 1 ] || fail "an acknowledgement the device did not ask for"
grep -q ' WAIT ' "$work/cli-trace" || fail "no receive waited for a frame's rest behind the adapter"
echo "real-line-e2e: zanbrel-cli.exe exact behind a 16 ms adapter"
