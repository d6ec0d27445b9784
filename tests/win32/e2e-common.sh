# What the end-to-end scripts under Wine share. Sourced, after the script sets `name` (its name in
# messages); afterwards `here` is the folder of the scripts and `work` a folder removed at exit.
#
#   the start     sources wine-env.sh and ends the script unless scripts/test-windows prepared the run
#                 (WINEPREFIX with COM1 and COM2 mapped by it, DISPLAY, ZANBREL_SIM)
#   finish        at exit: ends the program in exe_pid, tells the simulator in SIM (a coproc whose
#                 pid is sim_pid) to quit, kills it if it does not, removes `work`
#   wait_for SECONDS COMMAND...   runs COMMAND every 0.2 s until it succeeds; fails after SECONDS
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/wine-env.sh"
for v in WINEPREFIX ZANBREL_WINE_COM1 ZANBREL_SIM DISPLAY; do
  if [ -z "${!v:-}" ]; then echo "$name: $v is not set: run through scripts/test-windows" >&2; exit 1; fi
done
wine_env_check || exit 1

work=$(mktemp -d)
sim_pid= exe_pid=
finish() {
  [ -n "$exe_pid" ] && kill "$exe_pid" 2>/dev/null
  if [ -n "$sim_pid" ]; then
    echo quit >&"${SIM[1]}" 2>/dev/null
    for _ in $(seq 30); do kill -0 "$sim_pid" 2>/dev/null || break; sleep 0.1; done
    kill "$sim_pid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap finish EXIT
wait_for() {
  local limit=$(( $1 * 5 )) i
  shift
  for ((i = 0; i < limit; i++)); do "$@" && return 0; sleep 0.2; done
  return 1
}
