#!/usr/bin/env bash
# network-e2e.sh ZANBREL_CLI_EXE: zanbrel-cli.exe under Wine through a network serial port (Winsock).
#
# ser2net on 127.0.0.1 (a line of 19200 8N1 until the client sets it) in front of id003-sim's
# pseudo-terminal; the client on rfc2217://127.0.0.1:PORT runs a rig script: a bill to Stacked, then
# Inhibit, whose FFh goes out doubled and reaches the device as one byte, and comes back in its echo.
# The trace holds the serial bytes. Then the reasons of two failures: a port nothing listens on, and a
# name that does not resolve (a label too long to look up: no query leaves the machine).
#
# Needs what scripts/test-windows prepares: WINEPREFIX (scripts/lib/wine.sh), DISPLAY, ZANBREL_SIM.
set -uo pipefail
cli=$1
name=network-e2e
. "$(dirname "$0")/e2e-common.sh"
show_failure() {
  for f in out err cli-trace ser2net.log; do echo "--- $f"; cat "$work/$f" 2>/dev/null; done
}
ser2net_pid=
stop_ser2net() {
  [ -n "$ser2net_pid" ] && kill "$ser2net_pid" 2>/dev/null && wait "$ser2net_pid" 2>/dev/null
  ser2net_pid=
}
trap 'stop_ser2net; finish' EXIT

# A TCP port on 127.0.0.1 that nothing listens on (the kernel's list, in hex).
free_port() {
  local port
  while :; do
    port=$((20000 + RANDOM % 20000))
    grep -qi "0100007F:$(printf '%04X' "$port") " /proc/net/tcp || { echo "$port"; return; }
  done
}
listening() { grep -qi "0100007F:$(printf '%04X' "$1") 00000000:0000 0A" /proc/net/tcp; }

coproc SIM { exec "$ZANBREL_SIM" --trace "$work/trace" 2>"$work/sim.err"; }
sim_pid=$SIM_PID
read -r -t 10 device <&"${SIM[0]}" || fail "the simulator did not start"
port=$(free_port)
cat >"$work/ser2net.yaml" <<YAML
connection: &bench
  accepter: telnet(rfc2217),tcp,127.0.0.1,$port
  connector: serialdev,$device,19200n81,local
YAML
ser2net -n -c "$work/ser2net.yaml" -P "$work/ser2net.pid" >"$work/ser2net.log" 2>&1 &
ser2net_pid=$!
wait_for 10 listening "$port" || fail "ser2net does not listen on $port"

printf 'expect Escrow 30000\nstack1\nexpect Stacked 10000\ninhibit\nexpect Inhibit 10000\nquit\n' >"$work/rig"
run_rig "$cli" --port "rfc2217://127.0.0.1:$port" --trace "$(winepath -w "$work/cli-trace")"
grep -qx '# Channel 08 - 2000' "$work/out" || fail "no channels after the connect"
grep -q ' - 16h$' "$work/out" || fail "no Stacked"
[[ "$(tail -1 "$work/out")" == *' - 1Ah' ]] || fail "the output does not end with Inhibit"
grep -q ' TX FC 06 C3 FF 7C D9$' "$work/cli-trace" || fail "the trace has no Inhibit frame as the device hears it"
grep -q ' RX FC 06 C3 FF 7C D9$' "$work/cli-trace" || fail "the trace has no echo of the Inhibit frame"
grep -q 'FF FF' "$work/cli-trace" && fail "the trace holds a doubled FFh: Telnet, not the serial bytes"
grep -q 'FC 06 C3 FF 7C D9' "$work/trace" || fail "the device did not hear the Inhibit frame as one FFh"
stop_ser2net

# The reasons, on standard error after the window's message, with status 2.
refused_port=$(free_port)
long=$(printf 'x%.0s' $(seq 64)).invalid
for case in "127.0.0.1:$refused_port|the connection was refused" "$long:4001|the host name does not resolve"; do
  address=${case%%|*}
  reason=${case#*|}
  wine "$cli" --port "rfc2217://$address" </dev/null >"$work/out" 2>"$work/err"
  status=$?
  [ "$status" -eq 2 ] || fail "rfc2217://$address: zanbrel-cli.exe ended with $status"
  grep -q "^rfc2217://$address: $reason" "$work/err" || fail "rfc2217://$address: not '$reason'"
done
echo "network-e2e: zanbrel-cli.exe stacked a bill and inhibited through ser2net; two open failures said why"
