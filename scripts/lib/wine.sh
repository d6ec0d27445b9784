# A Wine prefix of our own for the Windows-side tests, with COM1 and COM2 mapped by us. Sourced.
#
#   wine_env_start DIR   makes DIR/prefix, starts its server and services, maps COM1 to the link
#                        DIR/com1 (which the tests point at a simulator's pseudo-terminal) and COM2 to
#                        DIR/com2-absent (which never exists), and COM12 (a port the port list finds
#                        in SERIALCOMM, opened in the \\.\ form) to the link DIR/com12; installs the
#                        fonts the window asks for;
#                        start the X display first (DISPLAY): the prefix takes its screen size from it
#   wine_env_check       fails unless COM1 and COM2 of WINEPREFIX are mapped as wine_env_start maps them
#   wine_env_stop        stops the server of the prefix
#
# Wine gives the machine's own serial devices (/dev/ttyS*, where the first is often the console) the
# COM names that are free; both names the tool offers are taken here before anything opens a port.
# The server and its services are started here, before ctest runs anything under Wine: otherwise the
# first test program spawns them, they inherit ctest's output pipe, and ctest waits on them.

# wine_step DESCRIPTION LOG COMMAND...: runs COMMAND, its output appended to LOG; when it fails, says
# which step it was, with its status and the end of LOG, so that a prefix that cannot be made says why.
wine_step() {
  local what=$1 log=$2 status=0
  shift 2
  "$@" >>"$log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    echo "wine.sh: $what failed (status $status: $*); the end of $log:" >&2
    tail -n 20 "$log" | sed 's/^/  /' >&2
    return 1
  fi
}

wine_env_start() {
  local dir=$1
  mkdir -p "$dir"
  export WINEPREFIX=$dir/prefix
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  export WINEARCH=win64
  export ZANBREL_WINE_DIR=$dir
  export ZANBREL_WINE_COM1=$dir/com1
  export ZANBREL_WINE_COM2=$dir/com2-absent
  export ZANBREL_WINE_COM12=$dir/com12
  rm -f "$ZANBREL_WINE_COM2"
  local log=$dir/wineserver.log boot=$dir/wineboot.log
  mkdir -p "$WINEPREFIX"
  wine_step "starting the Wine server" "$log" wineserver -p 60 || return 1
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wine_step "making the Wine prefix" "$boot" wineboot -i || return 1
  fi
  local port
  for port in COM1 COM2 COM12; do
    local target_var=ZANBREL_WINE_$port
    wine_step "mapping $port" "$boot" wine reg add 'HKLM\Software\Wine\Ports' /v "$port" /t REG_SZ \
      /d "${!target_var}" /f || return 1
  done
  # No window manager runs on the test display: Wine draws the windows' frames itself.
  wine_step "the X11 driver's setting" "$boot" wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed \
    /t REG_SZ /d N /f || return 1
  # A program that crashes ends with a status instead of waiting on Wine's crash dialog.
  wine_step "the crash dialog's setting" "$boot" wine reg add 'HKCU\Software\Wine\WineDbg' \
    /v ShowCrashDialog /t REG_DWORD /d 0 /f || return 1
  # The port map is read when the server starts: start it again, with its services.
  wineserver -k 2>>"$log" || true
  wineserver -w 2>>"$log" || true
  wine_step "starting the Wine server again" "$log" wineserver -p 60 || return 1
  wine_step "starting the prefix's services" "$boot" wineboot || return 1
  # Tahoma with Cyrillic, as the window asks for, and Marlett for the caption buttons; Debian's
  # fonts-wine keeps them outside the prefix.
  local fonts=$WINEPREFIX/drive_c/windows/Fonts
  mkdir -p "$fonts"
  for f in tahoma.ttf tahomabd.ttf marlett.ttf; do
    [ -f /usr/share/wine/fonts/$f ] && cp -f /usr/share/wine/fonts/$f "$fonts/"
  done
  # Wine's Fixedsys has no Cyrillic: the log takes a monospace face that has it, as on Linux
  # (fonts-dejavu-core). Without it Wine would draw the log in a proportional face (DejaVu Sans).
  if ! fc-list 'DejaVu Sans Mono' family | grep -q .; then
    echo "wine.sh: no DejaVu Sans Mono (fonts-dejavu-core, and fontconfig's fc-list) for the log's Fixedsys" >&2
    return 1
  fi
  wine_step "the log's font" "$boot" wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Fixedsys \
    /t REG_SZ /d 'DejaVu Sans Mono' /f || return 1
  wine_env_check
}

wine_env_check() {
  local com1 com2 com12
  com1=$(readlink "$WINEPREFIX/dosdevices/com1" 2>/dev/null || true)
  com2=$(readlink "$WINEPREFIX/dosdevices/com2" 2>/dev/null || true)
  com12=$(readlink "$WINEPREFIX/dosdevices/com12" 2>/dev/null || true)
  if [ "$com1" != "$ZANBREL_WINE_COM1" ] || [ "$com2" != "$ZANBREL_WINE_COM2" ] ||
    [ "$com12" != "$ZANBREL_WINE_COM12" ]; then
    echo "wine.sh: COM1 -> '$com1', COM2 -> '$com2', COM12 -> '$com12' in $WINEPREFIX: not the ports mapped for the tests" >&2
    return 1
  fi
}

wine_env_stop() {
  [ -n "${WINEPREFIX:-}" ] && wineserver -k 2>/dev/null || true
}
