#!/usr/bin/env bash
# installer-check.sh SETUP_EXE VERSION STAGE: the Windows installer under Wine, as a user or an admin's
# script runs it. In a Wine prefix of its own (scripts/lib/wine.sh), with a home folder of its own so that
# nothing reaches this machine's menus, on an X display of its own. Three times: into Program Files
# (`/S`), into a folder of the user's (`/S /D=C:\Bench Zanbrel`) over an older install there, and there
# again; each time:
#
#   - the files that appear on drive C: are exactly the staged files (STAGE, compared byte for byte),
#     the uninstaller and the Start-menu shortcut, which points at zanbrel.exe
#   - the Add/Remove Programs entry holds the display name, version, publisher, icon, the uninstall
#     commands (plain and quiet) and the folder's size
#   - the installed zanbrel-cli.exe answers --version with VERSION
#
# then the first two are uninstalled by the entry's quiet command, which must wait for the whole of
# it: the moment it ends with 0, drive C: is as before and the entry is gone; in the Temp folder there
# is one file more, the uninstaller that ran, which Windows is told to remove at the next restart
# (PendingFileRenameOperations). The third by `uninstall.exe /S`, which ends at once and goes on from a
# copy of itself in Temp: drive C: must become as before, and only that copy is left, also to be
# removed at the next restart. Nothing in the folder is ever left to a restart. The older install is
# made by scripts/windows-installer from STAGE and one file more, which the new install must take away.
#
# A folder on another file system (drive D:, when /dev/shm is one) is a volume that Temp is not on:
# there the quiet uninstall must leave uninstall.exe in the folder, and nothing else, which a plain
# `uninstall.exe /S` then takes away.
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
other_volume=
finish() {
  wine_env_stop
  xvfb_stop
  rm -rf "$work"
  [ -z "$other_volume" ] || rm -rf "$other_volume"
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
# reg query's answer on standard input as the entry's values, NAME=DATA a line.
entry_values() { tr -d '\r' | sed -n 's/^    \([A-Za-z]*\)    REG_[A-Z_]*    \(.*\)$/\1=\2/p'; }
# The entry's values; nothing when there is no entry.
entry() { wine reg query "$key" 2>/dev/null | entry_values; }
value() { entry | sed -n "s/^$1=//p"; }
# The entry of an install, in one read: a query that fails while the key must be there is said, with
# what reg said, and made again (up to three times), so that a value is never taken for missing
# because one of several queries failed.
installed_entry() {
  local try status
  for try in 1 2 3; do
    status=0
    wine reg query "$key" >"$work/entry.out" 2>"$work/entry.err" || status=$?
    [ "$status" -eq 0 ] && break
    echo "note: reg query $key ended with $status: $(tr -d '\r' <"$work/entry.err" | tr '\n' ' ')" >&2
    sleep 1
  done
  entry_values <"$work/entry.out"
}

# The restart's list of what Windows is to remove, one Windows path a line (\??\ taken off).
pending() {
  wine reg query 'HKLM\System\CurrentControlSet\Control\Session Manager' /v PendingFileRenameOperations \
    2>/dev/null | tr -d '\r' | sed -n 's/^ *PendingFileRenameOperations *REG_MULTI_SZ *//p' |
    sed 's/\\0/\n/g' | sed -n 's/^\\??\\//p'
}
# A command line as typed in a console, into words; _?= takes the rest, spaces and all, unquoted as
# /D= does (Wine joins the words with spaces again). No word is taken for a file name pattern.
run_line() {
  local program=${1#\"} words
  program=${program%%\"*}
  read -r -a words <<<"${1#*\" }"
  wine "$program" "${words[@]}"
}

# begin_round: what drive C: holds before a round.
begin_round() { before=$(snapshot); }

# check_install FOLDER_WINDOWS [ARGS...]: an install with the installer's ARGS, and its checks against
# drive C: as begin_round found it.
check_install() {
  local folder_win=$1 folder after added wanted name status
  shift
  folder=$(on_drive_c "$folder_win")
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
    [QuietUninstallString]="\"$folder_win\\uninstall.exe\" /S _?=$folder_win"
    [InstallLocation]="$folder_win"
  )
  local values
  values=$(installed_entry)
  for name in DisplayName DisplayVersion Publisher DisplayIcon UninstallString QuietUninstallString InstallLocation; do
    local got
    got=$(sed -n "s/^$name=//p" <<<"$values")
    [ "$got" = "${want[$name]}" ] && ok "the entry's $name is $got" || fail "the entry's $name is '$got', not '${want[$name]}'"
  done
  # EstimatedSize: the folder's size in KiB, rounded down.
  local size kib
  size=$(sed -n "s/^EstimatedSize=//p" <<<"$values")
  kib=$(($(cat "$folder"/* | wc -c) / 1024))
  [ -n "$size" ] && [ $((size)) -eq "$kib" ] && ok "the entry's EstimatedSize is $((size)) KiB" ||
    fail "the entry's EstimatedSize is '$size', the folder holds $kib KiB"

  # The installed client.
  local out
  out=$(wine "$folder_win\\zanbrel-cli.exe" --version 2>&1 | tr -d '\r')
  [ "$out" = "zanbrel-cli $version" ] && ok "the installed zanbrel-cli.exe --version: $out" ||
    fail "the installed zanbrel-cli.exe --version says '$out'"
}

# check_temp_and_restart FOLDER_WINDOWS WHAT COUNT: what WHAT left in Temp (since before_temp) is
# COUNT paths (any number when COUNT is empty), each to be removed at the next restart; nothing in the
# folder is to be.
check_temp_and_restart() {
  local folder_win=$1 what=$2 count=$3 left path list in_folder
  left=$(comm -13 <(echo "$before_temp") <(temp_snapshot))
  list=$(pending)
  if [ -n "$count" ] && [ "$(grep -c . <<<"$left")" -ne "$count" ]; then
    fail "$what left in Temp $(grep -c . <<<"$left") paths, not $count: $(tr '\n' ' ' <<<"$left")"
  fi
  while read -r path; do
    [ -n "$path" ] || continue
    path="${temp_win}${path#.}"
    grep -q -i -x -F "${path//\//\\}" <<<"$list" ||
      fail "$what left $path in Temp, and it is not to be removed at the next restart"
  done <<<"$left"
  [ -z "$left" ] || ok "what $what left in Temp ($(wc -l <<<"$left") paths) is to be removed at the next restart"
  in_folder=$(grep -i -x -F "$folder_win" <<<"$list"; grep -i -F "$folder_win\\" <<<"$list")
  if [ -n "$in_folder" ]; then
    fail "$what left to the next restart the folder or paths in it: $(tr '\n' ' ' <<<"$in_folder")"
  else
    ok "nothing in $folder_win is to be removed at the next restart"
  fi
}

# check_waiting_uninstall FOLDER_WINDOWS: the entry's quiet uninstall; the moment it ends, all is gone.
check_waiting_uninstall() {
  local quiet
  quiet=$(value QuietUninstallString)
  before_temp=$(temp_snapshot)
  if run_line "$quiet" >"$work/uninstall.out" 2>&1; then ok "$quiet ended with 0"; else
    fail "$quiet ended with $?: $(cat "$work/uninstall.out")"
  fi
  drive_c_is "$before" && ok "$quiet had left drive C: as it was when it ended" ||
    fail "$quiet ended with on drive C: $(comm -13 <(echo "$before") <(snapshot) | tr '\n' ' ')"
  [ -z "$(entry)" ] && ok "$quiet had removed the entry" || fail "the entry is still there after $quiet: $(entry | tr '\n' ' ')"
  check_temp_and_restart "$1" "$quiet" 1
}

# check_plain_uninstall FOLDER_WINDOWS: `uninstall.exe /S`, which goes on from a copy of itself in Temp
# after it ends: the wait is for drive C: to be as before.
check_plain_uninstall() {
  local plain="\"$1\\uninstall.exe\" /S"
  before_temp=$(temp_snapshot)
  run_line "$plain" >"$work/uninstall.out" 2>&1 || fail "$plain ended with $?: $(cat "$work/uninstall.out")"
  if wait_for 30 drive_c_is "$before"; then
    ok "$plain left drive C: as it was"
  else
    fail "$plain left on drive C: $(comm -13 <(echo "$before") <(snapshot) | tr '\n' ' ')"
  fi
  wait_for 10 test -z "$(entry)" && ok "$plain removed the entry" || fail "the entry is still there after $plain"
  check_temp_and_restart "$1" "$plain" ""
}

begin_round
check_install 'C:\Program Files\Zanbrel' /S
check_waiting_uninstall 'C:\Program Files\Zanbrel'

# Over an older install, whose uninstaller the installer must run and wait for: the file only the older
# one had goes.
begin_round
mkdir -p "$work/older"
cp "$stage"/* "$work/older/"
echo "a file this version no longer has" >"$work/older/retired.txt"
ZANBREL_INSTALLER_STAGE=$work/older ZANBREL_INSTALLER_OUT=$work/older-setup.exe \
  "$here/../../scripts/windows-installer" >"$work/older.out" 2>&1 || fail "the older installer was not made: $(cat "$work/older.out")"
wine "$work/older-setup.exe" /S '/D=C:\Bench' 'Zanbrel' >"$work/setup.out" 2>&1 || fail "the older install ended with $?"
[ -f "$drive_c/Bench Zanbrel/retired.txt" ] && ok "the older install is in C:\\Bench Zanbrel" ||
  fail "the older install put no retired.txt into C:\\Bench Zanbrel"
before_temp=$(temp_snapshot)
check_install 'C:\Bench Zanbrel' /S '/D=C:\Bench Zanbrel'
check_temp_and_restart 'C:\Bench Zanbrel' "the older install's uninstaller" 1
check_waiting_uninstall 'C:\Bench Zanbrel'

begin_round
check_install 'C:\Bench Zanbrel' /S '/D=C:\Bench Zanbrel'
check_plain_uninstall 'C:\Bench Zanbrel'

# Drive D: on another file system than drive C:, where Temp is: the uninstaller cannot move its own file
# there, and leaves it, with the folder, and nothing else.
other_volume=$(mktemp -d /dev/shm/zanbrel-installer.XXXXXX 2>/dev/null) || other_volume=
if [ -n "$other_volume" ] && [ "$(stat -c %d "$other_volume")" != "$(stat -c %d "$drive_c")" ]; then
  ln -sfn "$other_volume" "$WINEPREFIX/dosdevices/d:"
  begin_round
  wine "$setup" /S '/D=D:\Zanbrel' >"$work/setup.out" 2>&1 || fail "/S /D=D:\\Zanbrel ended with $?"
  [ -f "$other_volume/Zanbrel/zanbrel.exe" ] && ok "/S /D=D:\\Zanbrel installed" ||
    fail "/S /D=D:\\Zanbrel put no zanbrel.exe there"
  quiet=$(value QuietUninstallString)
  before_temp=$(temp_snapshot)
  run_line "$quiet" >"$work/uninstall.out" 2>&1 && ok "$quiet ended with 0" || fail "$quiet ended with $?"
  left=$(cd "$other_volume" && find . -mindepth 1 | LC_ALL=C sort | tr '\n' ' ')
  [ "$left" = "./Zanbrel ./Zanbrel/uninstall.exe " ] && ok "$quiet left on drive D: only the folder and uninstall.exe" ||
    fail "$quiet left on drive D: $left, not the folder and uninstall.exe"
  drive_c_is "$before" && [ -z "$(entry)" ] && ok "$quiet left drive C: as it was and removed the entry" ||
    fail "$quiet left on drive C: $(comm -13 <(echo "$before") <(snapshot) | tr '\n' ' ') $(entry | tr '\n' ' ')"
  check_temp_and_restart 'D:\Zanbrel' "$quiet" 0
  # What it left, a plain uninstall takes away.
  run_line "\"D:\Zanbrel\uninstall.exe\" /S" >"$work/uninstall.out" 2>&1 || fail "the plain uninstall on drive D: ended with $?"
  wait_for 30 test ! -e "$other_volume/Zanbrel" && ok "a plain uninstall.exe /S then took away what was left on drive D:" ||
    fail "a plain uninstall.exe /S left on drive D: $(cd "$other_volume" && find . -mindepth 1 | tr '\n' ' ')"
else
  echo "skip: installer: no other file system for a drive D: here (/dev/shm): the uninstall from another volume is not tried"
fi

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
