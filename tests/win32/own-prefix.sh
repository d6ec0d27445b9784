# What on-desktop and on-dpi share. Sourced by them, after they set `name` (the script's, in messages).
#
#   own_prefix_start   copies the prefix scripts/test-windows made (WINEPREFIX) into a folder of its own
#                      ($own), points WINEPREFIX at the copy and starts a Wine server for it; a screen's
#                      size or the system's DPI set there stays the copy's, for every program it runs
#   own_prefix_stop    stops that server and removes the copy
#   list_or_run        runs the test program directly when asked only for its tests' names (ctest's
#                      discovery needs none of this); else returns
list_or_run() {
  for arg in "$@"; do
    [ "$arg" = "--gtest_list_tests" ] && exec "$@"
  done
  return 0
}

own_prefix_start() {
  if [ -z "${WINEPREFIX:-}" ]; then
    echo "$name: run through scripts/test-windows (WINEPREFIX unset)" >&2
    exit 1
  fi
  own=$(mktemp -d "${TMPDIR:-/tmp}/zanbrel-$name.XXXXXX")
  cp -a "$WINEPREFIX/." "$own/" 2>/dev/null
  export WINEPREFIX=$own
  wineserver -p 60 2>>"$own/wineserver.log"
}

own_prefix_stop() {
  wineserver -k 2>/dev/null
  wineserver -w 2>/dev/null
  rm -rf "$own"
}
