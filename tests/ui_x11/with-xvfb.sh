#!/bin/sh
# with-xvfb.sh COMMAND [ARGS...]: runs COMMAND on an X server of its own (scripts/lib/xvfb.sh), DISPLAY set
# to it, and stops the server when COMMAND ends. Exits with COMMAND's status, or 1 when the server does
# not come up within 30 seconds. Should this script itself be killed (a test run's timeout), a watcher
# stops the server within a second. ZANBREL_XVFB_SCREEN names the screen (WIDTHxHEIGHTxDEPTH, else
# xvfb.sh's own).
set -u
. "$(dirname "$0")/../../scripts/lib/xvfb.sh"
xvfb_start ${ZANBREL_XVFB_SCREEN:+"$ZANBREL_XVFB_SCREEN"} || exit 1
script=$$
(
  while kill -0 "$script" 2>/dev/null; do sleep 1; done
  kill "$XVFB_PID" 2>/dev/null
) &
watcher=$!
stop() {
  xvfb_stop
  kill "$watcher" 2>/dev/null
}
trap stop EXIT
trap 'exit 1' INT TERM
"$@"
