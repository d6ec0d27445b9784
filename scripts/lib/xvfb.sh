# The one way this tree starts an X server of its own, for the tests, the benchmarks, the screenshot
# and the Windows tests. Sourced (POSIX sh), not run. Xvfb picks a free display number itself
# (-displayfd) and writes it once it takes connections, so no number is guessed and none is raced for.
# It never resets (-noreset): by default an X server starts over each time its last client leaves,
# and a test that looks for a window (xdotool search) before the program has connected would reset it
# with every look; a program that connects during a reset is refused its display and ends.
#
#   xvfb_start [SCREEN [LOG]]  starts Xvfb (screen 1280x1024x24 unless given; its output to LOG, else
#                              nowhere), waits up to 30 s for it, exports DISPLAY and sets XVFB_PID;
#                              returns 1 when the server did not come up. With ZANBREL_XFT_DPI set, the
#                              server's resources say Xft.dpi is that (as a desktop's scaling sets it;
#                              xrdb), and the server keeps them, as it never resets
#   xvfb_stop                  stops it

xvfb_start() {
  _xvfb_number=$(mktemp "${TMPDIR:-/tmp}/zanbrel-xvfb.XXXXXX") || return 1
  Xvfb -displayfd 3 -screen 0 "${1:-1280x1024x24}" -nolisten tcp -noreset \
    3>"$_xvfb_number" >"${2:-/dev/null}" 2>&1 &
  XVFB_PID=$!
  _xvfb_tries=0
  until grep -q '^[0-9][0-9]*$' "$_xvfb_number"; do
    _xvfb_tries=$((_xvfb_tries + 1))
    if [ "$_xvfb_tries" -gt 300 ] || ! kill -0 "$XVFB_PID" 2>/dev/null; then
      echo "Xvfb did not start" >&2
      rm -f "$_xvfb_number"
      return 1
    fi
    sleep 0.1
  done
  DISPLAY=:$(head -n 1 "$_xvfb_number")
  export DISPLAY
  rm -f "$_xvfb_number"
  if [ -n "${ZANBREL_XFT_DPI:-}" ]; then
    echo "Xft.dpi: $ZANBREL_XFT_DPI" | xrdb -nocpp -merge || { echo "xrdb did not set Xft.dpi" >&2; return 1; }
  fi
}

xvfb_stop() {
  if [ -n "${XVFB_PID:-}" ]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=
  fi
  return 0
}
