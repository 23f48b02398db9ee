#!/usr/bin/env bash
# How an upgrade's time compares with copying its data: a 4.0 installation of 100 registers of
# RECORDS records on C: (28 MB at 1,000, 450 MB at 16,000), upgraded headless on the scripted
# host, against `cp -r` of its data folder and against the floor (bench/upgrade_floor.cpp: the
# same conversion with each register read and written whole, no machine between it and the
# host), in interleaved runs; then the same upgrade in a real terminal (tmux) against the
# headless one. The upgrade's fixed cost (the same installation with every register left out)
# is taken off before the ratio to the copy. The terminal run is timed from the last key to the
# end, less the machine time the program lets pass after that key (the confirmation's 200 ms
# pause and the wait for the retrace after it), which is real time there and virtual time on
# the scripted host; a headless run's trace tells how much it is.
# Usage: bench/upgrade_speed.sh BUILD_DIR [RUNS] [RECORDS]   (default 7 runs of 1,000 records;
# prints the medians); TERMINAL_RUNS=N sets the number of terminal runs apart (0: none). On a
# shared machine, `taskset -c CPU bench/upgrade_speed.sh ...` keeps every step on one core that
# the others use least.
set -euo pipefail

build=$(cd "${1:-build}" && pwd)
runs=${2:-7}
records=${3:-1000}
terminal_runs=${TERMINAL_RUNS:-$runs}
work=$(mktemp -d)
server=khspeed$$
trap 'tmux -L "$server" kill-server 2>/dev/null || true; rm -rf -- "$work"' EXIT

fixture=$build/khfixture
accounts=""
registers=()
for type in CHK SAV CHG CSH; do
  for slot in $(seq 0 24); do
    accounts+="${accounts:+,}$type:$type account $slot:Acct no. $slot"
    registers+=("$type$slot.DTA")
  done
done
# The finance program the upgrade starts at its end is a stand-in that ends at once: its own
# reading of the converted data is no part of the upgrade.
printf '#!/bin/sh\nexit 0\n' >"$work/kh-stub"
"$fixture" distribution "$work/A" --standin "$work/kh-stub"
"$fixture" install40 "$work/full" --layout harddisk --accounts "$accounts" --records "$records"
"$fixture" install40 "$work/none" --layout harddisk --accounts "$accounts" --records "$records" --missing "${registers[@]}"

nanos() { date +%s%N; }
millis() { awk -v n="$1" 'BEGIN { printf "%.1f", n / 1e6 }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

# A fresh C: from one of the fixtures, outside the timing. Every timed step starts with what
# the steps before it wrote on the disk, so that no write-back of theirs runs in its time.
fresh() { rm -rf "$work/C"; cp -a "$work/$1" "$work/C"; sync; }

# One headless upgrade of C: onto itself; prints its time in ns.
headless() {
  local start end
  start=$(nanos)
  DOSPC_A="$work/A" DOSPC_C="$work/C" DOSPC_START='A:\' DOSPC_DATE=1991-07-14 DOSPC_KEYS=YYCCY \
    "$build/khinstall" >/dev/null
  end=$(nanos)
  echo $((end - start))
}

copy() {
  local start end
  rm -rf "$work/copy"
  sync
  start=$(nanos)
  cp -r "$work/full/KHAVEN/DATA" "$work/copy"
  end=$(nanos)
  echo $((end - start))
}

# The floor: the same registers converted by a plain program into a fresh folder.
floor() {
  local start end
  rm -rf "$work/floor"
  mkdir "$work/floor"
  sync
  start=$(nanos)
  "$build/bench/upgrade_floor" "$work/full/KHAVEN/DATA" "$work/floor" 1991 7
  end=$(nanos)
  echo $((end - start))
}

pane() { tmux -L "$server" capture-pane -p -t bench 2>/dev/null || true; }
waitfor() {
  for _ in $(seq 1 500); do
    pane | grep -qF -- "$1" && return 0
    sleep 0.01
  done
  echo "tmux: \"$1\" never appeared" >&2
  return 1
}

# The machine time from the last key to the end of a headless upgrade, in ns: the trace stamps
# both in milliseconds.
paused() {
  fresh full
  DOSPC_A="$work/A" DOSPC_C="$work/C" DOSPC_START='A:\' DOSPC_DATE=1991-07-14 DOSPC_KEYS=YYCCY \
    DOSPC_TRACE="$work/trace" "$build/khinstall" >/dev/null
  awk '$2 == "ms" && $3 == "typed" { typed = $1 } $2 == "ms" && $3 == "exit" { end = $1 }
       END { printf "%d\n", (end - typed) * 1e6 }' "$work/trace"
}

# One upgrade of C: in a tmux pane at 80x26, each key sent once its question shows; prints the
# time from the last key to the end in ns, less the machine time passed after it.
terminal() {
  local start end
  rm -f "$work/ended"
  tmux -L "$server" new-session -d -s bench -x 80 -y 26 \
    "env -u DOSPC_KEYS TERM=xterm-256color LANG=C.UTF-8 KHSTANDIN_WAIT=0 DOSPC_A='$work/A' \
     DOSPC_C='$work/C' DOSPC_START='A:\\' DOSPC_DATE=1991-07-14 '$build/khinstall'; \
     date +%s%N > '$work/ended'; sleep 30"
  local keys=(Y Y C C) asks=("color Monitor" "want to proceed" "program on" "data on")
  for i in 0 1 2 3; do
    waitfor "${asks[$i]}"
    tmux -L "$server" send-keys -t bench "${keys[$i]}"
  done
  waitfor "Is this correct"
  start=$(nanos)
  tmux -L "$server" send-keys -t bench Y
  while [ ! -s "$work/ended" ]; do sleep 0.005; done
  end=$(cat "$work/ended")
  tmux -L "$server" kill-session -t bench
  echo $((end - start - pause))
}

echo "khinstall: $build/khinstall, $runs runs, 100 registers of $records records ($(du -sm "$work/full/KHAVEN/DATA" | cut -f1) MB)"
: >"$work/copy.t"; : >"$work/floor.t"; : >"$work/upgrade.t"; : >"$work/fixed.t"; : >"$work/ratio.t"; : >"$work/fratio.t"
for run in $(seq 1 "$runs"); do
  c=$(copy)
  l=$(floor)
  fresh full; u=$(headless)
  if [ "$run" -eq 1 ] && ! diff -r -x ACTS.DAT "$work/floor" "$work/C/KHAVEN/KHDATA" >/dev/null; then
    echo "the floor converted other bytes than the upgrade" >&2
    exit 1
  fi
  fresh none; f=$(headless)
  echo "$c" >>"$work/copy.t"; echo "$l" >>"$work/floor.t"; echo "$u" >>"$work/upgrade.t"; echo "$f" >>"$work/fixed.t"
  awk -v c="$c" -v u="$u" -v f="$f" 'BEGIN { printf "%.2f\n", (u - f) / c }' >>"$work/ratio.t"
  awk -v c="$c" -v l="$l" 'BEGIN { printf "%.2f\n", l / c }' >>"$work/fratio.t"
  echo "run $run: cp -r $(millis "$c") ms, floor $(millis "$l") ms, upgrade $(millis "$u") ms," \
    "fixed cost $(millis "$f") ms"
done
echo "median: cp -r $(millis "$(median <"$work/copy.t")") ms, floor $(millis "$(median <"$work/floor.t")") ms," \
  "upgrade $(millis "$(median <"$work/upgrade.t")") ms, fixed cost $(millis "$(median <"$work/fixed.t")") ms"
echo "median ratio floor / cp -r: $(median <"$work/fratio.t")"
echo "median ratio (upgrade - fixed cost) / cp -r: $(median <"$work/ratio.t")"

[ "$terminal_runs" -gt 0 ] || exit 0
if ! tmux -V >/dev/null 2>&1; then
  echo "tmux is not installed: no terminal runs"
  exit 0
fi
: >"$work/tratio.t"
pause=$(paused)
echo "machine time after the last key: $(millis "$pause") ms"
for run in $(seq 1 "$terminal_runs"); do
  fresh full; h=$(headless)
  cp -a "$work/C/KHAVEN/KHDATA" "$work/headless.out"
  fresh full; t=$(terminal)
  if ! diff -r "$work/headless.out" "$work/C/KHAVEN/KHDATA" >/dev/null; then
    echo "the terminal run converted other bytes than the headless one" >&2
    exit 1
  fi
  rm -rf "$work/headless.out"
  awk -v h="$h" -v t="$t" 'BEGIN { printf "%.2f\n", t / h }' >>"$work/tratio.t"
  echo "run $run: headless $(millis "$h") ms, terminal $(millis "$t") ms"
done
echo "median ratio terminal / headless: $(median <"$work/tratio.t")"
