# What the end-to-end scripts share (sourced): a work folder, the clean-up at exit, a wait.
#
#   work          a folder of the script's own, removed at exit
#   finish        at exit: ends the program in exe_pid, tells the simulator in SIM (a coproc whose pid is
#                 sim_pid) to quit, kills it if it does not, removes `work`
#   wait_for SECONDS COMMAND...   runs COMMAND every 0.2 s until it succeeds; fails after SECONDS
#   road_to_escrow  the log's lines from a connect to the simulator's first bill in escrow, as their
#                 hex tails, in order
#   tails         a filter: each log line cut to its hex tail (" - 16h" becomes "- 16h")
#   fail MESSAGE  "NAME: MESSAGE" on standard error (NAME: the script's `name`), then what the script's
#                 show_failure shows of the run, if it has one; ends the script with 1
#
# The scripts here and in tests/win32/ find a log line by its hex tail (" - 16h", " - 13h+62h"), the
# codes that selected it: the lines' texts are written once for the tests, in log_lines.h, and the
# C++ suites hold the tool's table to them.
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
fail() {
  echo "${name:-$(basename "$0" .sh)}: $*" >&2
  if declare -F show_failure >/dev/null; then show_failure >&2; fi
  exit 1
}
# The log's lines from a connect to the simulator's first bill in escrow, by their hex tails.
road_to_escrow='- 40h
- 50h
- 88h
- 89h
- 8Ah
- 1Bh
- 11h
- 12h
- 13h+62h'
tails() { sed -E 's/.* (- [0-9A-F]+h(\+[0-9A-F]+h)?)$/\1/'; }
