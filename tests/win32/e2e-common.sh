# What the end-to-end scripts under Wine share. Sourced, after the script sets `name` (its name in
# messages); afterwards `here` is the folder of the scripts and `work` a folder removed at exit.
#
#   the start     sources scripts/lib/wine.sh and ends the script unless scripts/test-windows prepared the run
#                 (WINEPREFIX with COM1 and COM2 mapped by it, DISPLAY, ZANBREL_SIM)
#   finish, wait_for, fail        as tests/support/e2e.sh gives them
#   run_rig CLI ARGS...  zanbrel-cli.exe with ARGS and $work/rig on its input, its output in $work/out and
#                 $work/err; once it has seen the device idle the simulator (SIM) takes a bill; fails the
#                 script unless the client ends with 0
#   run_rig_with COMMAND...  the same for a client run as COMMAND (the native zanbrel-cli)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../../scripts/lib/wine.sh"
for v in WINEPREFIX ZANBREL_WINE_COM1 ZANBREL_SIM DISPLAY; do
  if [ -z "${!v:-}" ]; then echo "$name: $v is not set: run through scripts/test-windows" >&2; exit 1; fi
done
wine_env_check || exit 1

. "$here/../support/e2e.sh"

run_rig() {
  local cli=$1
  shift
  run_rig_with wine "$cli" "$@"
}
run_rig_with() {
  local status
  "$@" <"$work/rig" >"$work/out" 2>"$work/err" &
  exe_pid=$!
  wait_for 30 grep -q ' - 11h$' "$work/out" || fail "the client did not see the device idle"
  echo "insert 2" >&"${SIM[1]}"
  wait "$exe_pid"
  status=$?
  exe_pid=
  [ "$status" -eq 0 ] || fail "$(basename "$(printf '%s\n' "$@" | grep -m1 zanbrel-cli)") ended with $status"
}
