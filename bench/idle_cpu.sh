#!/usr/bin/env bash
# Measures how much of one core install uses while it waits for a key on the title screen
# (the logo animation running), in a real terminal: tmux at 80x26 on fresh demo drives.
# Usage: bench/idle_cpu.sh BUILD_DIR [SECONDS]   Prints one line: "khinstall idle: N.NN % of one core".
set -euo pipefail

build=$(cd "${1:-build}" && pwd)
seconds=${2:-10}
work=$(mktemp -d)
session=khbench$$
trap 'tmux kill-session -t "$session" 2>/dev/null || true; rm -rf -- "$work"' EXIT

"$build/khfixture" distribution "$work/a"
"$build/khfixture" blank "$work/c"

tmux new-session -d -s "$session" -x 80 -y 26 \
  "exec env -u DOSPC_KEYS DOSPC_A='$work/a' DOSPC_C='$work/c' DOSPC_START='A:\\' '$build/khinstall'"
pid=$(tmux list-panes -t "$session" -F '#{pane_pid}')
sleep 2  # past start-up, onto the title screen

# The time the process has run on a CPU, in ns (the scheduler's own count: finer than the clock
# ticks of /proc/PID/stat, which a process as idle as this one passes few of).
ran() { cut -d' ' -f1 "/proc/$pid/schedstat"; }
before=$(ran)
sleep "$seconds"
after=$(ran)
awk -v t=$((after - before)) -v s="$seconds" \
  'BEGIN { printf "khinstall idle: %.2f %% of one core over %d s\n", 100 * t / 1e9 / s, s }'
