#!/usr/bin/env bash
# installer-check.sh SETUP_EXE VERSION STAGE: the Windows installer under Wine, as a user or an admin's
# script runs it. In a Wine prefix of its own (scripts/lib/wine.sh), with a home folder of its own so that
# nothing reaches this machine's menus, on an X display of its own. Twice, into Program Files (`/S`)
# and into a folder of the user's (`/S /D=C:\Bench Zanbrel`); each time:
#
#   - the files that appear on drive C: are exactly the staged files (STAGE, compared byte for byte),
#     the uninstaller and the Start-menu shortcut, which points at zanbrel.exe
#   - the Add/Remove Programs entry holds the display name, version, publisher, icon, the uninstall
#     commands (plain and quiet) and the folder's size
#   - the installed zanbrel-cli.exe answers --version with VERSION
#   - the entry's quiet uninstall command removes all of it: drive C: is as before, and the entry is
#     gone; in the Temp folder only the copy of the uninstaller that ran is left, and Windows is told to
#     remove it at the next restart (PendingFileRenameOperations), as NSIS's uninstallers do
#
# Then a quoted `"/D=C:\Bench Tools\Zanbrel"`, which NSIS would pass over: the installer must end with 2,
# say why on standard error and install nothing.
#
# Ends with 0 when every check passed; says each failed check on standard error.
set -uo pipefail
setup=$1
version=$2
stage=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../scripts/lib/xvfb.sh"
. "$here/../../scripts/lib/wine.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/zanbrel-installer.XXXXXX")
finish() {
  wine_env_stop
  xvfb_stop
  rm -rf "$work"
}
trap finish EXIT
failures=0
fail() {
  echo "FAIL: installer: $*" >&2
  failures=$((failures + 1))
}
ok() { echo "ok: installer: $*"; }
# wait_for SECONDS COMMAND...: runs COMMAND every 0.2 s until it succeeds; fails after SECONDS.
wait_for() {
  local limit=$(($1 * 5)) i
  shift
  for ((i = 0; i < limit; i++)); do "$@" && return 0; sleep 0.2; done
  return 1
}

export HOME=$work/home
mkdir -p "$HOME"
xvfb_start 1024x768x24 "$work/xvfb.log" || exit 1
wine_env_start "$work/wine" || exit 1
drive_c=$WINEPREFIX/drive_c
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Zanbrel'
# on_drive_c 'C:\FOLDER': the folder's path on this machine.
on_drive_c() {
  local path=${1#[Cc]:\\}
  echo "$drive_c/${path//\\//}"
}
temp_win=$(wine cmd /c echo %TEMP% 2>/dev/null | tr -d '\r')
temp=$(on_drive_c "$temp_win")
[ -d "$temp" ] || { echo "installer-check: no Temp folder in the prefix ('$temp')" >&2; exit 1; }

# Everything on drive C: but the Temp folder, one path a line.
snapshot() { (cd "$drive_c" && find . -path "./${temp#"$drive_c"/}" -prune -o -print | LC_ALL=C sort); }
drive_c_is() { [ "$(snapshot)" = "$1" ]; }
temp_snapshot() { (cd "$temp" && find . -mindepth 1 | LC_ALL=C sort); }
# The entry's values, NAME=DATA a line; nothing when there is no entry.
entry() {
  wine reg query "$key" 2>/dev/null | tr -d '\r' |
    sed -n 's/^    \([A-Za-z]*\)    REG_[A-Z_]*    \(.*\)$/\1=\2/p'
}
value() { entry | sed -n "s/^$1=//p"; }

# check_install FOLDER_WINDOWS [ARGS...]: one install with the installer's ARGS, its checks, its uninstall.
check_install() {
  local folder_win=$1 folder before before_temp after added wanted name status
  shift
  folder=$(on_drive_c "$folder_win")
  before=$(snapshot)
  before_temp=$(temp_snapshot)
  # The arguments as a command line typed in a console: /D= takes the rest of it, spaces and all,
  # unquoted; Wine would quote an argument that holds a space.
  wine "$setup" $* >"$work/setup.out" 2>&1
  status=$?
  [ "$status" -eq 0 ] && ok "$* ended with 0" || fail "$* ended with $status: $(cat "$work/setup.out")"

  # The files: the stage's, the uninstaller and the shortcut, nothing else.
  after=$(snapshot)
  added=$(comm -13 <(echo "$before") <(echo "$after"))
  local shortcut="./ProgramData/Microsoft/Windows/Start Menu/Programs/Zanbrel.lnk"
  local relative=./${folder#"$drive_c"/}
  wanted=$( (
    echo "$relative"
    for name in $(cd "$stage" && ls) uninstall.exe; do echo "$relative/$name"; done
    echo "$shortcut"
  ) | LC_ALL=C sort)
  [ "$added" = "$wanted" ] && ok "$* put $(wc -l <<<"$added") files on drive C:, the ones it should" ||
    fail "$* put on drive C: $(tr '\n' ' ' <<<"$added"); wanted: $(tr '\n' ' ' <<<"$wanted")"
  for name in $(cd "$stage" && ls); do
    cmp -s "$stage/$name" "$folder/$name" || fail "$folder/$name is not the staged file"
  done
  if strings -a -el "$drive_c/$shortcut" | grep -q -i -F "$folder_win\\zanbrel.exe" ||
    strings -a "$drive_c/$shortcut" | grep -q -i -F "$folder_win\\zanbrel.exe"; then
    ok "the Start-menu shortcut points at $folder_win\\zanbrel.exe"
  else
    fail "the Start-menu shortcut does not point at $folder_win\\zanbrel.exe"
  fi

  # The Add/Remove Programs entry.
  local -A want=(
    [DisplayName]=Zanbrel
    [DisplayVersion]=$version
    [Publisher]="The zanbrel developers"
    [DisplayIcon]="$folder_win\\zanbrel.exe,0"
    [UninstallString]="\"$folder_win\\uninstall.exe\""
    [QuietUninstallString]="\"$folder_win\\uninstall.exe\" /S"
    [InstallLocation]="$folder_win"
  )
  for name in DisplayName DisplayVersion Publisher DisplayIcon UninstallString QuietUninstallString InstallLocation; do
    local got
    got=$(value "$name")
    [ "$got" = "${want[$name]}" ] && ok "the entry's $name is $got" || fail "the entry's $name is '$got', not '${want[$name]}'"
  done
  # EstimatedSize: the folder's size in KiB, rounded down.
  local size kib
  size=$(value EstimatedSize)
  kib=$(($(cat "$folder"/* | wc -c) / 1024))
  [ -n "$size" ] && [ $((size)) -eq "$kib" ] && ok "the entry's EstimatedSize is $((size)) KiB" ||
    fail "the entry's EstimatedSize is '$size', the folder holds $kib KiB"

  # The installed client.
  local out
  out=$(wine "$folder_win\\zanbrel-cli.exe" --version 2>&1 | tr -d '\r')
  [ "$out" = "zanbrel-cli $version" ] && ok "the installed zanbrel-cli.exe --version: $out" ||
    fail "the installed zanbrel-cli.exe --version says '$out'"

  # The silent uninstall, as the entry gives it. The uninstaller runs on from a copy of itself in Temp,
  # so that it can remove its own file: the wait is for drive C: to be as before.
  local quiet uninstaller arguments left path pending
  quiet=$(value QuietUninstallString)
  uninstaller=${quiet#\"}
  uninstaller=${uninstaller%%\"*}
  arguments=${quiet##*\" }
  wine "$uninstaller" $arguments >"$work/uninstall.out" 2>&1 || fail "$quiet ended with $?: $(cat "$work/uninstall.out")"
  if wait_for 30 drive_c_is "$before"; then
    ok "$quiet left drive C: as it was"
  else
    fail "$quiet left on drive C: $(comm -13 <(echo "$before") <(snapshot) | tr '\n' ' ')"
  fi
  [ -z "$(entry)" ] && ok "$quiet removed the entry" || fail "the entry is still there after $quiet: $(entry | tr '\n' ' ')"
  # What it left in Temp (the copy it ran from) goes at the next restart: Windows is told to remove it.
  left=$(comm -13 <(echo "$before_temp") <(temp_snapshot))
  pending=$(wine reg query 'HKLM\System\CurrentControlSet\Control\Session Manager' /v PendingFileRenameOperations \
    2>/dev/null | tr -d '\r')
  while read -r path; do
    [ -n "$path" ] || continue
    path="${temp_win}${path#.}"
    grep -q -i -F "\\??\\${path//\//\\}\\0" <<<"$pending" ||
      fail "$quiet left $path in Temp, and it is not to be removed at the next restart"
  done <<<"$left"
  [ -z "$left" ] || ok "what $quiet left in Temp ($(wc -l <<<"$left") paths) is to be removed at the next restart"
}

check_install 'C:\Program Files\Zanbrel' /S
check_install 'C:\Bench Zanbrel' /S '/D=C:\Bench Zanbrel'

# A quoted /D= (one argument holding a space, which Wine quotes as a console would): refused.
before=$(snapshot)
wine "$setup" /S '/D=C:\Bench Tools\Zanbrel' >"$work/setup.out" 2>&1
status=$?
[ "$status" -eq 2 ] && ok "a quoted /D= ended with 2" || fail "a quoted /D= ended with $status"
grep -q -F "/D= must be the last argument, unquoted" "$work/setup.out" && ok "a quoted /D= says why" ||
  fail "a quoted /D= did not say why: $(cat "$work/setup.out")"
drive_c_is "$before" && [ -z "$(entry)" ] && ok "a quoted /D= installed nothing" ||
  fail "a quoted /D= put on drive C: $(comm -13 <(echo "$before") <(snapshot) | tr '\n' ' ')"

[ "$failures" -eq 0 ]
