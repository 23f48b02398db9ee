#!/usr/bin/env bash
# Makes fresh demo drives under demo/<mode>/ with khfixture (as diskette images too, for
# images) and runs khinstall (or khfiles) on them in this terminal, the drives given as options.
# A key script in DOSPC_KEYS plays the demo by itself; DOSPC_DISPLAY, DOSPC_DATE, DOSPC_SCREEN,
# DOSPC_TRACE and DOSPC_SUMMARY are kept too, every other DOSPC_ setting is cleared first.
# Usage: tools/demo.sh first|upgrade|floppy|images|khfiles BUILD_DIR
set -euo pipefail

mode=${1:-first}
build=${2:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=$(cd "$build" && pwd)
fixture=$build/khfixture

case $mode in
  first | upgrade | floppy | images) program=$build/khinstall ;;
  khfiles) program=$build/khfiles ;;
  *) echo "usage: tools/demo.sh first|upgrade|floppy|images|khfiles BUILD_DIR" >&2; exit 2 ;;
esac
for tool in "$fixture" "$program"; do
  [ -x "$tool" ] || { echo "demo: $tool is not built (make build)" >&2; exit 1; }
done

demo=$root/demo/$mode
rm -rf -- "$demo"
mkdir -p "$demo"
d=demo/$mode  # as the line below shows it

for setting in $(compgen -e | grep '^DOSPC_' || true); do
  case $setting in
    DOSPC_KEYS | DOSPC_SCREEN | DOSPC_TRACE | DOSPC_SUMMARY | DOSPC_DISPLAY | DOSPC_DATE) ;;
    *) unset "$setting" ;;
  esac
done
args=(--start='A:\')

case $mode in
  first)
    # A first installation: the distribution in A:, two blank diskettes for B:, an empty C:.
    "$fixture" distribution "$demo/a-distribution"
    "$fixture" blank "$demo/b-blank1"
    "$fixture" blank "$demo/b-blank2"
    "$fixture" blank "$demo/c"
    args+=(-a "$demo/a-distribution" -b "$demo/b-blank1:$demo/b-blank2" -c "$demo/c")
    where=("A: $d/a-distribution" "B: $d/b-blank1, $d/b-blank2" "C: $d/c")
    ;;
  upgrade)
    # A 4.0 installation on C: with several accounts of every type; choose C: for both.
    "$fixture" distribution "$demo/a-distribution"
    "$fixture" blank "$demo/b-blank"
    "$fixture" install40 "$demo/c" --layout harddisk --records 12 --accounts \
      "CHK:Home Checking:Harbour Bank 1001,CHK:Business:Harbour Bank 1002,SAV:Savings:Harbour Bank 2001,SAV:Holiday Fund:Harbour Bank 2002,CHG:Visa Card:Card 4000,CSH:Pocket Cash:Wallet"
    args+=(-a "$demo/a-distribution" -b "$demo/b-blank" -c "$demo/c")
    where=("A: $d/a-distribution" "B: $d/b-blank" "C: $d/c (4.0 in KHAVEN, data in KHAVEN/DATA)")
    ;;
  floppy)
    # A PC with two diskette drives and a 4.0 installation on diskettes: choose A: for the
    # program and B: for the data. The box holds every diskette; A: starts with its first, the
    # distribution, B: with the 4.0 program diskette, and a diskette key puts the next one of the
    # box that is in no drive into its drive: the program diskette goes from B: to A: at the end.
    "$fixture" distribution "$demo/distribution"
    "$fixture" install40 "$demo/data40" --layout data-diskette --records 6 \
      --accounts "CHK:Home Checking:Harbour Bank 1001,SAV:Savings:Harbour Bank 2001,CSH:Pocket Cash:Wallet"
    "$fixture" install40 "$demo/program40" --layout program-diskette
    "$fixture" blank "$demo/blank1"
    "$fixture" blank "$demo/blank2"
    args+=(--diskettes="$demo/distribution:$demo/data40:$demo/program40:$demo/blank1:$demo/blank2"
           -b "$demo/program40")
    where=("the box: $d/distribution, data40, program40, blank1, blank2" "A: distribution, B: program40"
           "(the row under the screen names the diskettes and the keys that change them)")
    ;;
  images)
    # A first installation from diskette images: the distribution image in A:, two blank
    # diskette images for B:, and an empty C: folder, as a DOS emulator's C: would be.
    "$build/khfixture-image" "$demo/a-distribution.img" distribution
    "$build/khfixture-image" --size 1440 "$demo/b-blank1.img" blank
    "$build/khfixture-image" --size 1440 "$demo/b-blank2.img" blank
    "$fixture" blank "$demo/c"
    args+=(-a "$demo/a-distribution.img" -b "$demo/b-blank1.img:$demo/b-blank2.img" -c "$demo/c")
    where=("A: $d/a-distribution.img" "B: $d/b-blank1.img, $d/b-blank2.img" "C: $d/c")
    ;;
  khfiles)
    # khfiles on a hard disk whose CONFIG.SYS allows too few files; answer C.
    "$fixture" blank "$demo/a"
    "$fixture" blank "$demo/c"
    printf 'DEVICE=C:\\DOS\\HIMEM.SYS\r\nBUFFERS=15\r\nFILES=8\r\nSHELL=C:\\COMMAND.COM /P\r\n' >"$demo/c/CONFIG.SYS"
    args=(-a "$demo/a" -c "$demo/c" --start='C:\')
    where=("A: $d/a" "C: $d/c (CONFIG.SYS with FILES=8)")
    ;;
esac

echo "Demo drives on the host:"
printf '  %s\n' "${where[@]}"
status=0
"$program" "${args[@]}" || status=$?
echo
echo "The demo drives stay in $d/ (exit code $status)."
exit "$status"
