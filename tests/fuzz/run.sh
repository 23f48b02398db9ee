#!/usr/bin/env bash
# Runs the fuzz targets of a -DFUZZ=ON build: tests/fuzz/run.sh BUILD_DIR [SECONDS] [TARGET...]
# Each target runs SECONDS (default 600) on a scratch copy of its seeds, so that the seeds in
# the tree stay small; FUZZ_PARALLEL (default 3) run at once. Prints each target's executions
# per second and coverage, and fails when any target found something: the input that did it is
# kept in BUILD_DIR/fuzz-run/<target>/findings/, the whole output in .../log.
set -uo pipefail
build=$(cd "${1:?usage: run.sh BUILD_DIR [SECONDS] [TARGET...]}" && pwd)
seconds=${2:-600}
shift $(($# < 2 ? $# : 2))
here=$(cd "$(dirname "$0")" && pwd)
parallel=${FUZZ_PARALLEL:-3}
targets=("$@")
if ((${#targets[@]} == 0)); then
  targets=(config_text account_list register_conversion key_script settings drives fat_image dosbox_conf)
fi

# Inputs larger than libFuzzer's 4,096 bytes: a register of some 40 records, a diskette image
# of some 100 clusters.
declare -A max_len=([register_conversion]=12000 [fat_image]=65536)

run_one() {
  local target=$1 work=$build/fuzz-run/$1
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/findings" "$work/tmp"
  cp "$here/corpus/$target/"* "$work/corpus/"
  local args=(-max_total_time="$seconds" -timeout=10 -print_final_stats=1 -artifact_prefix="$work/findings/")
  [[ -f $here/$target.dict ]] && args+=(-dict="$here/$target.dict")
  [[ -n ${max_len[$target]:-} ]] && args+=(-max_len="${max_len[$target]}")
  (cd "$work" && TEST_TMPDIR="$work/tmp" "$build/tests/fuzz/${target}_fuzz" "${args[@]}" corpus >log 2>&1)
  echo $? >"$work/rc"
}

running=0
for target in "${targets[@]}"; do
  if [[ ! -x $build/tests/fuzz/${target}_fuzz ]]; then
    echo "no fuzz target $target in $build (configure with -DFUZZ=ON)" >&2
    exit 2
  fi
  run_one "$target" &
  if ((++running >= parallel)); then
    wait -n
    ((running--))
  fi
done
wait

failed=0
printf '%-22s %10s %9s %7s %7s  %s\n' target runs exec/s cov ft result
for target in "${targets[@]}"; do
  work=$build/fuzz-run/$target
  rc=$(cat "$work/rc" 2>/dev/null || echo '?')
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$work/log" | tail -1)
  cov=$(grep -o ' cov: [0-9]*' "$work/log" | tail -1 | grep -o '[0-9]*')
  ft=$(grep -o ' ft: [0-9]*' "$work/log" | tail -1 | grep -o '[0-9]*')
  result=ok
  if [[ $rc != 0 ]] || [[ -n $(ls -A "$work/findings") ]]; then
    result="FINDING (exit $rc): see $work/log and $work/findings/"
    failed=1
  fi
  printf '%-22s %10s %9s %7s %7s  %s\n' "$target" "${runs:-?}" "${speed:-?}" "${cov:-?}" "${ft:-?}" "$result"
done
exit $failed
