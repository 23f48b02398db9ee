#!/usr/bin/env bash
# Makes the README pictures from real runs of khinstall on the scripted host: each run ends
# where its key script runs out (or where install itself stops), leaving its screen dump,
# which khdump2png turns into docs/pictures/<name>.png. Usage: tools/pictures.sh BUILD_DIR
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build}" && pwd)
fixture=$build/khfixture
out=$root/docs/pictures
work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
export DOSPC_DISPLAY=${MONO:+mono}
DOSPC_DISPLAY=${DOSPC_DISPLAY:-color}
mkdir -p "$out"

# attempt NAME KEYS [ENV...]: install on the drives of $work/NAME; its exit code in $status,
# its last screen in $work/NAME.dump.
attempt() {
  local name=$1 keys=$2
  shift 2
  status=0
  rm -f -- "$work/$name.dump"
  env -u DOSPC_TRACE DOSPC_A="$work/$name/a" DOSPC_C="$work/$name/c" DOSPC_START='A:\' \
    DOSPC_DATE=1994-03-15 DOSPC_KEYS="$keys" DOSPC_SCREEN="$work/$name.dump" "$@" \
    "$build/khinstall" >/dev/null 2>&1 || status=$?
}

# picture NAME: docs/pictures/NAME.png from the last attempt's screen.
picture() {
  local name=$1
  [ -s "$work/$name.dump" ] || { echo "pictures: $name left no screen (exit $status)" >&2; exit 1; }
  "$build/khdump2png" ${MONO:+--mono} "$work/$name.dump" "$out/$name${MONO:+-mono}.png"
  echo "docs/pictures/$name${MONO:+-mono}.png (khinstall ended with $status)"
}

# run NAME KEYS [ENV...]: an attempt and its picture.
run() {
  attempt "$@"
  picture "$1"
}

first() {  # NAME: a distribution diskette in A: and an empty C:
  "$fixture" distribution "$work/$1/a"
  "$fixture" blank "$work/$1/c"
}
upgrade() {  # NAME [install40 options]: the distribution in A: and a 4.0 installation on C:
  local name=$1
  shift
  "$fixture" distribution "$work/$name/a"
  "$fixture" install40 "$work/$name/c" --layout harddisk "$@"
}

# The title screen with the colour question, the logo part-way through its colours.
first title
run title '<wait:1500>'

# The program-drive question of a first installation.
first drives
run drives 'YY'

# The conversion of an upgrade, finished. The progress panel stays on the screen when the
# closing of the new account list fails: install then stops without starting the finance
# program. Which close that is depends on the files install looked at before, so the runs try
# each until one ends that way: exit 0, the last register converted, the finance program not run.
accounts="CHK:Home Checking:Harbour Bank 1001,CHK:Business:Harbour Bank 1002,SAV:Savings:Harbour Bank 2001,CHG:Visa Card:Card 4000,CSH:Pocket Cash:Wallet"
for n in $(seq 1 400); do
  rm -rf -- "$work/convert"
  upgrade convert --records 40 --accounts "$accounts"
  attempt convert YYCCY DOSPC_FAULT="close:$n:5"
  if [ "$status" = 0 ] && [ -e "$work/convert/c/KHAVEN/KHDATA/CSH0.DTA" ] &&
    [ ! -e "$work/convert/c/KHAVEN/KHSTANDIN.LOG" ]; then
    break
  fi
done
picture convert

# The data-file error report: a 4.0 register without its end marker.
upgrade ioerror --records 3 --no-end-marker --accounts "CHK:Home Checking:Harbour Bank 1001"
run ioerror 'YYCCY'
