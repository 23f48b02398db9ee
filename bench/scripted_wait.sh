#!/usr/bin/env bash
# Measures how long a scripted run takes in real time when its key script waits at the title
# screen (the logo animation running): one run of install for each wait, on fresh drives.
# Usage: bench/scripted_wait.sh BUILD_DIR [MS ...]   Prints one line per wait: "wait MS ms: S.SS s".
set -euo pipefail

build=$(cd "${1:-build}" && pwd)
shift || true
waits=("$@")
[ ${#waits[@]} -gt 0 ] || waits=(10000 10000000 100000000 999999999)
work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT

"$build/khfixture" distribution "$work/a"

for ms in "${waits[@]}"; do
  start=$(date +%s.%N)
  code=0
  env -i DOSPC_A="$work/a" DOSPC_START='A:\' DOSPC_KEYS="<wait:$ms>y" "$build/khinstall" >/dev/null || code=$?
  end=$(date +%s.%N)
  # 250: the script is used up at the warning that follows, as it should be.
  [ "$code" -eq 250 ] || { echo "wait $ms ms: khinstall ended with $code" >&2; exit 1; }
  awk -v ms="$ms" -v a="$start" -v b="$end" 'BEGIN { printf "wait %s ms: %.2f s\n", ms, b - a }'
done
