#!/bin/sh
# with-xvfb.sh COMMAND [ARGS...]: runs COMMAND on an X server of its own. Xvfb picks a free
# display number (-displayfd), DISPLAY is set to it, and the server is stopped when COMMAND ends.
# Exits with COMMAND's status, or 1 when the server does not come up within 30 seconds. Should this
# script itself be killed (a test run's timeout), a watcher stops the server within a second.
set -u
number_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
server=$!
script=$$
(
  while kill -0 "$script" 2>/dev/null; do sleep 1; done
  kill "$server" 2>/dev/null
) &
watcher=$!
stop() {
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  kill "$watcher" 2>/dev/null
  rm -f "$number_file"
}
trap stop EXIT
trap 'exit 1' INT TERM
tries=0
until grep -q '^[0-9][0-9]*$' "$number_file"; do
  tries=$((tries + 1))
  if [ "$tries" -gt 300 ] || ! kill -0 "$server" 2>/dev/null; then
    echo "with-xvfb: Xvfb did not start" >&2
    exit 1
  fi
  sleep 0.1
done
DISPLAY=:$(head -n 1 "$number_file")
export DISPLAY
"$@"
