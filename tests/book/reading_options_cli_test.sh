#!/usr/bin/env bash
# The desktop hosts' --read-along and --auto-turn: values out of range are refused with one clear
# line and exit 2; good ones reach the library (the runner's dump shows them).
#   reading_options_cli_test.sh RUNNER [PLAYER]
set -u
runner=$1
player=${2:-}
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

for program in "$runner" $player; do
  for bad in -1 601 abc 5s nan inf ""; do
    out=$("$program" --auto-turn "$bad" -e quit 2>&1 >/dev/null </dev/null)
    status=$?
    [ "$status" -eq 2 ] || fail "$(basename "$program") --auto-turn '$bad': exit $status, expected 2"
    grep -q -- "--auto-turn takes seconds from 0 (off) to 600" <<<"$out" || fail "$(basename "$program") --auto-turn '$bad': said '$out'"
  done
  out=$("$program" --auto-turn 2>&1 >/dev/null </dev/null)
  [ $? -eq 2 ] || fail "$(basename "$program") --auto-turn without a value was accepted"
done

dump=$("$runner" --read-along --auto-turn 7.5 -e 'dump')
grep -q '"options":{"autoTurn":7.5,"readAlong":true}' <<<"$dump" || fail "runner options not in the dump: ${dump:0:300}"
dump=$("$runner" -e 'dump')
grep -q '"options":{"autoTurn":0.0,"readAlong":false}' <<<"$dump" || fail "runner defaults not in the dump: ${dump:0:300}"

[ "$failures" -eq 0 ] && echo "reading options on the command lines: ok"
exit $((failures > 0))
