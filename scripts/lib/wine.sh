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
  local log=$dir/wineserver.log
  mkdir -p "$WINEPREFIX"
  wineserver -p 60 2>>"$log"
  [ -f "$WINEPREFIX/system.reg" ] || wineboot -i >>"$dir/wineboot.log" 2>&1
  wine reg add 'HKLM\Software\Wine\Ports' /v COM1 /t REG_SZ /d "$ZANBREL_WINE_COM1" /f >>"$dir/wineboot.log" 2>&1
  wine reg add 'HKLM\Software\Wine\Ports' /v COM2 /t REG_SZ /d "$ZANBREL_WINE_COM2" /f >>"$dir/wineboot.log" 2>&1
  wine reg add 'HKLM\Software\Wine\Ports' /v COM12 /t REG_SZ /d "$ZANBREL_WINE_COM12" /f >>"$dir/wineboot.log" 2>&1
  # No window manager runs on the test display: Wine draws the windows' frames itself.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >>"$dir/wineboot.log" 2>&1
  # A program that crashes ends with a status instead of waiting on Wine's crash dialog.
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >>"$dir/wineboot.log" 2>&1
  # The port map is read when the server starts: start it again, with its services.
  wineserver -k 2>>"$log" || true
  wineserver -w 2>>"$log" || true
  wineserver -p 60 2>>"$log"
  wineboot >>"$dir/wineboot.log" 2>&1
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
  wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Fixedsys /t REG_SZ /d 'DejaVu Sans Mono' /f \
    >>"$dir/wineboot.log" 2>&1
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
