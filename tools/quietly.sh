#!/usr/bin/env bash
# Runs a build or tests quietly: the whole output goes to LOG, and here only the progress (one
# line, rewritten in place on a terminal; a line at each quarter elsewhere) and the outcome. A
# failed build shows its errors and the end of the log; failed tests show their own output, and
# the tests' closing summary is always shown as ctest writes it, a skipped test with the reason
# it gave (read from ctest's own record of the run, Testing/Temporary/LastTest.log in the
# folder of --test-dir). VERBOSE=1 runs the command with all of its output instead.
# Usage: tools/quietly.sh build|test|sweep LOG COMMAND...   (sweep: tests, under its own name)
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
# ctest keeps a record of every test it ran, output and all, in the folder of its tests
# (--test-dir, else the working directory).
testDir=.
previous=
for argument in "$@"; do
  [ "$previous" = --test-dir ] && testDir=$argument
  previous=$argument
done
start=$SECONDS
"$@" 2>&1 | tee "$log" | awk -v mode="$mode" -v tty="$tty" -v record="$testDir/Testing/Temporary/LastTest.log" '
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
  mode != "build" && match($0, /^ *[0-9]+\/[0-9]+ Test/) {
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
  mode != "build" && failing && !/^ *Start / { print }
  mode != "build" && /tests passed, / { endProgress(); summary = 1; failing = 0 }
  # The summary waits for the end, when ctest has written its record of the run whole.
  summary { held[++lines] = $0 }
  # A test of GoogleTest says why it skipped on the lines after "file:line: Skipped".
  function readReasons(  line, name, inReason) {
    while ((getline line < record) > 0) {
      if (match(line, /^[0-9]+\/[0-9]+ Test: /)) { name = substr(line, RLENGTH + 1); inReason = 0 }
      else if (line ~ /: Skipped$/) inReason = 1
      else if (line ~ /^\[  SKIPPED \]|^<end of output>/) inReason = 0
      else if (inReason && line != "") {
        if (name in reason) reason[name] = reason[name] "; " line
        else reason[name] = line
      }
    }
    close(record)
  }
  END {
    endProgress()
    if (skips) readReasons()
    for (i = 1; i <= lines; i++) {
      line = held[i]
      if (match(line, /^\t *[0-9]+ - .* \(Skipped\)$/)) {
        name = line
        sub(/^\t *[0-9]+ - /, "", name)
        sub(/ \(Skipped\)$/, "", name)
        if (name in reason) line = line ": " reason[name]
      }
      print line
    }
  }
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
