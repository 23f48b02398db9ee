#!/usr/bin/env bash
# The byte-identity harness: every run of install and khfiles that the scenario tests and the
# failure sweep make, made again with the programs of a reference revision and with those of the
# current build, each time on a fresh copy of the same drives, and compared byte for byte: exit
# code, standard output, standard error, the screen dump, the trace and every file on the drives.
# Each mismatch is told; the last line counts the runs compared and the mismatches.
#
# Usage: tools/byte-identity.sh [--jobs N] [--full-sweep | --same-runs] REVISION [BUILD_DIR]
#   REVISION      a git revision (main, a commit id): its tree is built in BUILD_DIR/identity/
#                 reference, which is kept for the next call while REVISION is the same commit
#   BUILD_DIR     the current build (default build); it is brought up to date first
#   --jobs N      runs at a time (default 4)
#   --full-sweep  every call of the sweep, as make sweep takes it, not every SWEEP_STRIDE-th
#   --same-runs   the runs kept by the last call again, without running the tests (quicker,
#                 while the tests have not changed)
#
# The runs are kept by the tests themselves (SCENARIO_KEEP_RUNS, tests/scenario/kept_runs.h) and
# made again by build/tests/replay_runs, with a clock that stands still (images stamp their
# entries with the time of day). Exit code 0 when every run was identical, 1 when not.
set -euo pipefail

jobs=4
sweep=stride
args=()
while (($#)); do
  case $1 in
    --jobs) jobs=$2; shift 2 ;;
    --full-sweep) sweep=full; shift ;;
    --same-runs) sweep=same; shift ;;
    -*) echo "byte-identity: unknown option $1" >&2; exit 2 ;;
    *) args+=("$1"); shift ;;
  esac
done
if ((${#args[@]} < 1 || ${#args[@]} > 2)); then
  echo "usage: tools/byte-identity.sh [--jobs N] [--full-sweep | --same-runs] REVISION [BUILD_DIR]" >&2
  exit 2
fi
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=$(mkdir -p "${args[1]:-build}" && cd "${args[1]:-build}" && pwd)
commit=$(git -C "$source_dir" rev-parse --verify --quiet "${args[0]}^{commit}") ||
  { echo "byte-identity: ${args[0]} is no revision of $source_dir" >&2; exit 2; }
identity=$build/identity
reference=$identity/reference
mkdir -p "$identity"

# The reference: the revision's tree in a folder of its own, and only its programs built.
if [ "$(cat "$reference/commit" 2>/dev/null)" != "$commit" ]; then
  echo "byte-identity: building the reference ${args[0]} ($commit) in $reference"
  rm -rf "$reference"
  mkdir -p "$reference/src"
  git -C "$source_dir" archive "$commit" | tar -x -C "$reference/src"
  cmake -S "$reference/src" -B "$reference/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$reference/build.log" 2>&1
  targets=$(cmake --build "$reference/build" --target help |
            grep -oE '\b(install_program|khinstall|khfiles)\b' | sort -u | tr '\n' ' ')
  # shellcheck disable=SC2086 # one word a target
  cmake --build "$reference/build" -j "$jobs" ${targets:+--target $targets} >>"$reference/build.log" 2>&1 ||
    { echo "byte-identity: the reference does not build; see $reference/build.log" >&2; exit 1; }
  echo "$commit" >"$reference/commit"
fi

# The current build: its programs, the replayer, and the tests that keep the runs.
echo "byte-identity: bringing the current build $build up to date"
cmake -S "$source_dir" -B "$build" >"$identity/build.log" 2>&1
wanted='install_program|khinstall|khfiles|replay_runs|fixed_time'
[ "$sweep" = same ] || wanted+='|scenario_tests|sweep_tests'
targets=$(cmake --build "$build" --target help | grep -oE "\b($wanted)\b" | sort -u | tr '\n' ' ')
# shellcheck disable=SC2086 # one word a target
cmake --build "$build" -j "$jobs" --target $targets >>"$identity/build.log" 2>&1 ||
  { echo "byte-identity: the current build fails; see $identity/build.log" >&2; exit 1; }

# The runs, kept by the scenario tests and the sweep as they run, in the folder ctest runs them in.
keep=$identity/kept
rm -rf "$identity/work"
if [ "$sweep" = same ]; then
  [ -d "$keep/runs" ] || { echo "byte-identity: no runs kept yet in $keep" >&2; exit 2; }
else
  rm -rf "$keep"
  mkdir -p "$keep"
  stride=$(sed -n 's/^SWEEP_STRIDE:STRING=//p' "$build/CMakeCache.txt")
  echo "byte-identity: keeping the runs of the scenario tests and the sweep ($sweep) in $keep"
  failed=0
  for program in scenario_tests sweep_tests; do
    pids=()
    for ((shard = 0; shard < jobs; shard++)); do
      (
        cd "$build/tests"
        export SCENARIO_KEEP_RUNS=$keep GTEST_TOTAL_SHARDS=$jobs GTEST_SHARD_INDEX=$shard SWEEP_STRIDE=${stride:-7}
        [ "$sweep" = full ] && export SWEEP_FULL=1
        exec "./$program" >"$identity/$program.$shard.log" 2>&1
      ) &
      pids+=($!)
    done
    for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
  done
  if ((failed)); then
    echo "byte-identity: some tests failed while their runs were kept (logs in $identity/*.log); comparing all the same"
  fi
fi

echo "byte-identity: making each run with the reference and the current programs"
"$build/tests/replay_runs" --jobs "$jobs" "$keep" "$identity/work" "$reference/build" "$build"
