#!/usr/bin/env bash
# cli-e2e.sh ZANBREL_CLI_EXE ZANBREL_EXE: the Windows programs' command line under Wine.
#
# zanbrel-cli.exe against id003-sim behind COM1 (mapped through Wine's port registry): a rig script
# that waits for the bill in escrow, stacks it and expects Stacked, with --log and --trace; its output,
# its files (LF line ends; the log's name is Cyrillic with a space, which only the Unicode command line
# carries whole) and its status; its --report (a Cyrillic name too) replaces the report before it, whole,
# and counts the bill; its --acceptance replaces the file before it the same way, with the bill's road.
# Then the device unplugged under the client: status 3, the loss said; a log on a full disk: status 4
# and the reason Linux gives; record files named after Windows' devices refused; a port that is not
# there: status 2 and the window's
# message.
# --version of both: the client prints it, the window program shows it in a message box and opens no
# window; a record file it cannot open is a message box too, and status 2.
#
# Needs what scripts/test-windows prepares: WINEPREFIX (scripts/lib/wine.sh), DISPLAY, ZANBREL_SIM.
set -uo pipefail
cli=$1
exe=$2
name=cli-e2e
. "$(dirname "$0")/e2e-common.sh"
show_failure() {
  for f in out err trace "журнал стенда.txt" "отчёт линии.xml" "купюры линии.csv"; do echo "--- $f"; cat "$work/$f" 2>/dev/null; done
}

coproc SIM { exec "$ZANBREL_SIM" --link "$ZANBREL_WINE_COM1" --trace "$work/trace" 2>"$work/sim.err"; }
sim_pid=$SIM_PID
read -r -t 10 device <&"${SIM[0]}" || fail "the simulator did not start"
[ "$(readlink "$ZANBREL_WINE_COM1")" = "$device" ] || fail "COM1's link does not point at the simulator"

# on_com1 INPUT WORDS...: zanbrel-cli.exe on COM1 with the words, INPUT its standard input, in the
# background (exe_pid), until it has seen the device idle.
on_com1() {
  local input=$1
  shift
  wine "$cli" --port COM1 "$@" <"$input" >"$work/out" 2>"$work/err" &
  exe_pid=$!
  wait_for 30 grep -q ' - 11h$' "$work/out" || fail "the client did not see the device idle"
}
# ended STATUS WHEN: waits (a minute at most) for the client on_com1 started; fails unless it ended
# with STATUS.
ended() {
  gone() { ! kill -0 "$exe_pid" 2>/dev/null; }
  wait_for 60 gone || fail "zanbrel-cli.exe did not end $2"
  wait "$exe_pid"
  local status=$?
  exe_pid=
  [ "$status" -eq "$1" ] || fail "zanbrel-cli.exe ended with $status $2, not $1"
}

printf 'expect Escrow 30000\nstack1\nexpect Stacked 10000\nquit\n' >"$work/rig"
log_file="$work/журнал стенда.txt"
log_win=$(winepath -w "$log_file")
trace_win=$(winepath -w "$work/cli-trace")
report_file="$work/отчёт линии.xml"
echo "the run before" >"$report_file"
report_win=$(winepath -w "$report_file")
notes_file="$work/купюры линии.csv"
echo "the run before" >"$notes_file"
notes_win=$(winepath -w "$notes_file")
# The device takes a bill once the client has seen it idle.
on_com1 "$work/rig" --log "$log_win" --trace "$trace_win" --report "$report_win" --acceptance "$notes_win"
echo "insert 2" >&"${SIM[1]}"
ended 0 "after the rig script"
grep -qx '# Boot: B102' "$work/out" || fail "no boot version after the connect"
grep -qx '# Channel 08 - 2000' "$work/out" || fail "no channels after the connect"
grep -q ' - 13h+62h$' "$work/out" || fail "no escrow"
[[ "$(tail -1 "$work/out")" == *' - 16h' ]] || fail "the output does not end with Stacked"
grep -q $'\r' "$work/out" "$log_file" "$work/cli-trace" && fail "a line ends in CR LF"
# The log file is the log printed; the trace holds the stack 1 and the acknowledgement of Vend valid.
diff <(grep -v '^# ' "$work/out") <(cut -c25- "$log_file") >/dev/null || fail "the log file is not the printed log"
grep -A1 ' RX FC 05 15 03 10$' "$work/cli-trace" | grep -q ' TX FC 05 50 AA 05$' || fail "no acknowledgement after Vend valid"
grep -q ' TX FC 05 41 A2 04$' "$work/cli-trace" || fail "no stack 1 in the trace"
# The report replaced the one before, renamed into place from its part; nothing of its writing is left.
compgen -G "$report_file.*" >/dev/null && fail "the report's part or spool files were left: $(ls "$report_file".*)"
grep -q '<testcase classname="zanbrel-cli" name="session" time="[0-9.]*"/>' "$report_file" ||
  fail "the report's session did not pass"
grep -q '<property name="status" value="0"/>' "$report_file" || fail "the report holds no status 0"
grep -q '<testsuite name="zanbrel-cli" tests="3" failures="0" errors="0" skipped="0" timestamp="[0-9T:-]*" hostname="[^"]\+" time="[0-9.]*">' \
  "$report_file" || fail "the report's suite is not as expected"
grep -q '<property name="bills.stacked.channel.02" value="1"/>' "$report_file" || fail "the report counts no bill on channel 02"
grep -q '<testcase classname="zanbrel-cli" name="expect Stacked" time="[0-9.]*"/>' "$report_file" ||
  fail "the report holds no expect Stacked that passed"
grep -q $'\r' "$report_file" && fail "the report has CR LF line ends"
# The acceptance file replaced the one before the same way: its header and the bill's road, stacked on
# channel 2 (the run quit before the device was ready again).
compgen -G "$notes_file.*" >/dev/null && fail "the acceptance file's part or spool files were left"
[ "$(head -1 "$notes_file")" = "note,start,channel,outcome,reason,to_escrow_ms,to_decision_ms,to_credit_ms,to_ready_ms" ] ||
  fail "the acceptance file's header is not as expected"
[ "$(wc -l <"$notes_file")" -eq 2 ] || fail "the acceptance file does not hold one note"
grep -qx '1,[0-9-]* [0-9:.]*,2,stacked,,[0-9]*,[0-9]*,[0-9]*,' "$notes_file" || fail "the acceptance file's note is not as expected"
grep -q $'\r' "$notes_file" && fail "the acceptance file has CR LF line ends"

# A pulled adapter: the device gone while the client polls it. Said on standard output, the window's
# message on standard error, and status 3 within a second or so; the trace ends with the loss.
printf 'expect Never 60000\n' >"$work/wait"
rm -f "$work/cli-trace"
on_com1 "$work/wait" --trace "$trace_win"
echo "unplug" >&"${SIM[1]}"
ended 3 "after the unplug"
grep -q '^# Port lost: COM1: ' "$work/out" || fail "no '# Port lost: COM1: ...' line"
grep -q '^Порт потерян!!!' "$work/err" || fail "no lost-port message on standard error"
tail -1 "$work/cli-trace" | grep -q ' LOST ' || fail "the trace does not end with the loss"
echo "replug" >&"${SIM[1]}"

# A full disk (a 16 KiB tmpfs filled to its last page, which the log then fills; it needs root, as CI
# has): the write that finds no room fails, said with the reason Linux gives for it, status 4, and the
# file keeps whole lines only.
mkdir -p "$work/small"
if mount -t tmpfs -o size=16k tmpfs "$work/small" 2>/dev/null; then
  dd if=/dev/zero of="$work/small/filler" bs=4096 2>/dev/null
  truncate -s -4096 "$work/small/filler"
  full_log="$work/small/bench.log"
  # An earlier run's lines take all of the page but about two lines.
  for _ in $(seq 66); do echo "2026-01-01 00:00:00.000 an earlier run's line, fifty bytes"; done >"$full_log"
  earlier=$(cat "$full_log")
  printf 'expect Never 60000\n' >"$work/wait"
  wine "$cli" --port COM1 --log "$(winepath -w "$full_log")" <"$work/wait" >"$work/out" 2>"$work/err" &
  exe_pid=$!
  ended 4 "on a full disk"
  [ "$(head -66 "$full_log")" = "$earlier" ] || fail "the earlier lines on the full disk changed"
  full_bytes=$(wc -c <"$full_log")
  last_byte=$(tail -c 1 "$full_log" | od -An -tx1 | tr -d ' ')
  umount "$work/small"
  grep -q 'cannot write the log file .*bench\.log: No space left on device$' "$work/err" ||
    fail "the full disk is not said as No space left on device: $(cat "$work/err")"
  [ "$full_bytes" -gt 0 ] && [ "$last_byte" = 0a ] || fail "the log on the full disk does not end with a whole line"
else
  echo "cli-e2e: no tmpfs can be mounted here (not root): the full disk is not tried"
fi

# A record file named after a device of Windows (any extension, any folder) never reaches it: refused
# before the port opens, status 2.
for device in 'C:\aux.txt' 'C:\users\COM1.log' 'nul'; do
  wine "$cli" --port COM1 --trace "$device" </dev/null >"$work/out" 2>"$work/err"
  status=$?
  [ "$status" -eq 2 ] || fail "with --trace $device zanbrel-cli.exe ended with $status, not 2"
  grep -qF "cannot open the trace file $device: a device name of Windows, not a file" "$work/err" ||
    fail "--trace $device is not refused as a device name"
done

# A port that is not there (a path, never a COM name: Wine gives free COM names to the machine's ports,
# and opens COM2 even with its mapped device absent).
wine "$cli" --port 'Z:\nonexistent\zanbrel-port' </dev/null >"$work/out" 2>"$work/err"
status=$?
[ "$status" -eq 2 ] || fail "with a missing port zanbrel-cli.exe ended with $status"
grep -q '^Ошибка подключения!!!' "$work/err" || fail "no connect message for the missing port"
grep -q '^Z:\\nonexistent\\zanbrel-port: ' "$work/err" || fail "the message does not name the port"
[ -s "$work/out" ] && fail "something on standard output for a port that cannot be opened"

[ "$(wine "$cli" --version 2>/dev/null)" = "zanbrel-cli 1.0.0" ] || fail "zanbrel-cli.exe --version"

# zanbrel.exe --version and a record file it cannot open: a message box, no window, then the status.
box() {
  local expect=$1
  shift
  wine "$exe" "$@" >/dev/null 2>&1 &
  exe_pid=$!
  find_box() { box_window=$(xdotool search --onlyvisible --name '^zanbrel$' 2>/dev/null | head -1); [ -n "$box_window" ]; }
  wait_for 30 find_box || fail "zanbrel.exe $* showed no message box"
  # The names match without regard to case: the tool's window is told from the box by its size.
  local w
  for w in $(xdotool search --name '^zanbrel$' 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$w")"
    [ "$WIDTH" -ge 679 ] && fail "zanbrel.exe $* opened its window"
  done
  # Return presses OK once the box has the focus; with no window manager that may take a few tries.
  exited() { ! kill -0 "$exe_pid" 2>/dev/null; }
  press_ok() {
    timeout 3 xdotool windowactivate --sync "$box_window" 2>/dev/null || timeout 3 xdotool windowfocus --sync "$box_window" 2>/dev/null
    xdotool key --clearmodifiers Return 2>/dev/null
    sleep 0.5
    exited
  }
  wait_for 20 press_ok || fail "zanbrel.exe $* did not end when its message box was closed"
  wait "$exe_pid"
  status=$?
  exe_pid=
  [ "$status" -eq "$expect" ] || fail "zanbrel.exe $* ended with $status, not $expect"
}
box 0 --version
box 2 --log 'Z:\nonexistent\zanbrel\log.txt'
echo "cli-e2e: zanbrel-cli.exe stacked a bill on COM1, ended with 3 on an unplug; device names, the open failure, --version and the message boxes as expected"
