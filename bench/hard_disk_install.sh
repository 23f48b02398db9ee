#!/usr/bin/env bash
# What a first installation costs on a large hard-disk image against a diskette image: the same
# installation (the fixture's distribution, sample data) headless onto C: as a 500 MB image with
# one FAT16 partition (laid out by sfdisk, made by mkfs.fat --offset, a sparse file) and onto C:
# as a 1.44 MB diskette image, in interleaved runs, each from a fresh copy of its image (and, to
# show what a copy of the whole image costs, onto the largest image that takes one, a 32 MB
# superfloppy); then
# the extra disk space the hard disk's installation needs: the room the image file takes more
# afterwards, and the smallest tmpfs around the image, in megabytes above what the image file
# takes, on which the installation still ends clean (a journal that did not fit would fail it).
# Needs sfdisk, mkfs.fat, fsck.fat, and unshare for the tmpfs (a user and mount namespace).
# Usage: bench/hard_disk_install.sh BUILD_DIR [RUNS]   (default 7 runs; prints the medians)
set -euo pipefail

build=$(cd "${1:-build}" && pwd)
runs=${2:-7}
work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
export PATH=$PATH:/usr/sbin:/sbin

"$build/khfixture" distribution "$work/A" >/dev/null
truncate -s 500M "$work/hd.img"
echo 'start=2048, type=06' | sfdisk -q "$work/hd.img"
sectors=$(($(stat -c %s "$work/hd.img") / 512 - 2048))
mkfs.fat --offset 2048 -F 16 "$work/hd.img" $((sectors / 2)) >/dev/null 2>&1
mkfs.fat -C "$work/fd.img" 1440 >/dev/null
mkfs.fat -C -F 16 "$work/sf.img" 32768 >/dev/null

nanos() { date +%s%N; }
millis() { awk -v n="$1" 'BEGIN { printf "%.1f", n / 1e6 }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
kilobytes() { du -k "$1" | cut -f1; }

# A fresh C: image from one of the two, outside the timing, its copy on the disk before the run.
fresh() { rm -f "$work/C.img"; cp --sparse=always "$work/$1" "$work/C.img"; sync; }

# One installation onto C.img; prints its time in ns. The finance program is the fixture's
# host program, which cannot start from an image: the run ends right after its last commit.
install() {
  local start end
  start=$(nanos)
  DOSPC_A="$work/A" DOSPC_C="$work/C.img" DOSPC_START='A:\' DOSPC_DATE=1991-07-14 DOSPC_KEYS=yyccyy \
    "$build/khinstall" >/dev/null
  end=$(nanos)
  echo $((end - start))
}

: >"$work/hd.times"
: >"$work/fd.times"
: >"$work/sf.times"
for _ in $(seq 1 "$runs"); do
  for image in hd fd sf; do
    fresh $image.img
    install >>"$work/$image.times"
  done
done
hd=$(median <"$work/hd.times")
fd=$(median <"$work/fd.times")
sf=$(median <"$work/sf.times")
ratio() { awk -v a="$1" -v b="$fd" 'BEGIN { printf "%.2f", a / b }'; }
echo "first installation, medians of $runs runs:"
echo "  onto a 1.44 MB diskette image:    $(millis "$fd") ms"
echo "  onto a 500 MB hard-disk image:    $(millis "$hd") ms ($(ratio "$hd") times the diskette)"
echo "  onto a 32 MB superfloppy image:   $(millis "$sf") ms ($(ratio "$sf") times the diskette: its private copy)"

fresh hd.img
before=$(kilobytes "$work/C.img")
install >/dev/null
echo "  the hard-disk image file takes $(($(kilobytes "$work/C.img") - before)) KB more afterwards"

# The smallest room above the image file's own on which the installation ends clean.
for extra in 1 2 3 4 6 8; do
  fresh hd.img
  size=$(($(kilobytes "$work/C.img") + extra * 1024))
  if unshare -rm sh -c '
      mkdir -p "$1/tmpfs" && mount -t tmpfs -o size="$2"k tmpfs "$1/tmpfs" &&
      cp --sparse=always "$1/C.img" "$1/tmpfs/C.img" &&
      DOSPC_A="$1/A" DOSPC_C="$1/tmpfs/C.img" DOSPC_START="A:\\" DOSPC_DATE=1991-07-14 DOSPC_KEYS=yyccyy \
        DOSPC_TRACE="$1/trace" "$3/khinstall" >/dev/null &&
      grep -q "image C: C.img written out" "$1/trace" &&
      dd if="$1/tmpfs/C.img" of="$1/partition" bs=512 skip=2048 status=none && fsck.fat -n "$1/partition" >/dev/null
    ' sh "$work" "$size" "$build" 2>/dev/null; then
    echo "  it ends clean with $extra MB of room above the image file's own"
    exit 0
  fi
  rm -f "$work/partition"
done
echo "  it needs more than 8 MB of room above the image file's own" >&2
exit 1
