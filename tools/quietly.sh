#!/usr/bin/env bash
# Runs a build or the tests quietly: the whole output goes to LOG, and here only the progress
# (one line, rewritten in place on a terminal; a line at each quarter elsewhere) and the outcome.
# A failed build shows its errors and the end of the log; failed tests show their own output,
# and the tests' closing summary is always shown as ctest writes it. VERBOSE=1 runs the command
# with all of its output instead.
# Usage: tools/quietly.sh build|test LOG COMMAND...
set -uo pipefail

mode=$1
log=$2
shift 2
if [ "${VERBOSE:-0}" = 1 ]; then
  "$@"
  exit
fi
mkdir -p "$(dirname "$log")"
tty=0
[ -t 1 ] && tty=1
start=$SECONDS
"$@" 2>&1 | tee "$log" | awk -v mode="$mode" -v tty="$tty" '
  function progress(text, quarter) {
    if (tty) { printf "\r%s: %s ", mode, text; shown = 1 }
    else if (quarter > lastQuarter) { printf "%s: %s\n", mode, text; lastQuarter = quarter }
  }
  function endProgress() { if (shown) { printf "\r\033[K"; shown = 0 } }
  BEGIN { lastQuarter = 0 }
  mode == "build" && match($0, /^\[ *[0-9]+%\]/) {
    pct = substr($0, RSTART + 1, RLENGTH - 3) + 0
    progress(pct "%", int(pct / 25))
  }
  mode == "build" && /(error|Error)[: ]/ { endProgress(); print }
  mode == "test" && match($0, /^ *[0-9]+\/[0-9]+ Test/) {
    split(substr($0, RSTART, RLENGTH), counts, /[\/ ]+/)
    n = counts[1] == "" ? counts[2] : counts[1]; total = counts[1] == "" ? counts[3] : counts[2]
    # A skipped test (***Skipped: a tool it needs is missing) is no failure; the summary names it.
    skipped = $0 ~ /\*\*\*Skipped/
    failing = !skipped && $0 ~ /\*\*\*|Failed|Not Run/ && $0 !~ /Passed/
    if (failing) { endProgress(); print; failures++ }
    if (skipped) skips++
    progress(n "/" total " tests" (failures ? ", " failures " failed" : "") (skips ? ", " skips " skipped" : ""),
             int(4 * n / total))
    next
  }
  mode == "test" && failing && !/^ *Start / { print }
  mode == "test" && /tests passed, / { endProgress(); summary = 1; failing = 0 }
  summary { print }
  END { endProgress() }
'
status=${PIPESTATUS[0]}
if [ "$status" -ne 0 ] && [ "$mode" = build ]; then
  echo "--- the end of $log:"
  tail -n 30 "$log"
fi
verdict=done
[ "$status" -eq 0 ] || verdict="failed (exit code $status)"
echo "$mode: $verdict in $((SECONDS - start)) s; the whole output is in $log"
exit "$status"
