#!/usr/bin/env bash
# readme-rig.sh README BUILD_DIR: runs the README's rig script as shown, in a folder of its own where
# build/ is BUILD_DIR, and checks that it stacked the bill, ended with status 0 and reported it.
set -uo pipefail
readme=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ln -s "$build" "$work/build"
awk '/^<!-- rig: /{ take = 1; next } take && /^```sh/{ inside = 1; next } inside && /^```/{ exit } inside' "$readme" >"$work/rig.sh"
[ -s "$work/rig.sh" ] || { echo "readme-rig: no rig block in $readme" >&2; exit 1; }
cd "$work" && timeout 60 bash rig.sh >out.txt 2>err.txt
fail() { echo "readme-rig: $*" >&2; cat out.txt err.txt >&2; exit 1; }
grep -qx 'status 0' out.txt || fail "the rig did not end with status 0"
grep -qE '^[^#].* - 16h$' out.txt || fail "the bill was not stacked"
grep -q ' TX FC 05 41 A2 04$' rig.trace || fail "the trace holds no stack 1"
grep -q ' - 16h$' rig.log || fail "the log file holds no Stacked"
grep -q '<property name="bills.stacked.channel.02" value="1"/>' rig.xml || fail "the report counts no bill stacked"
grep -q '<testcase classname="zanbrel-cli" name="expect Stacked" time="[0-9.]*"/>' rig.xml ||
  fail "the report holds no expect Stacked that passed"
echo "readme-rig: the README's rig stacked a bill"
