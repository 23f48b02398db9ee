#!/usr/bin/env bash
# Writes the seeds of the fat_image fuzz target into tests/fuzz/corpus/fat_image/: the smallest
# diskette images mkfs.fat makes (40 and 48 KB), filled by mtools, one with a chain made to loop
# by hand, and hard disks of 56 KB whose partition tables sfdisk lays out. Run it again only to
# change the seeds: tests/fuzz/fat_image_seeds.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$here/corpus/fat_image
work=$(mktemp -d "${TMPDIR:-/tmp}/fat-seeds-XXXXXX")
trap 'rm -rf -- "$work"' EXIT
export PATH=$PATH:/usr/sbin:/sbin MTOOLS_SKIP_CHECK=1
mkdir -p "$out"
rm -f "$out"/*

# A file of size bytes in the scratch folder.
bytes() { head -c "$2" /dev/zero | tr '\0' "$3" >"$work/$1"; }

mkfs.fat -C --invariant -F 12 -r 16 -s 1 "$out/empty" 40 >/dev/null

mkfs.fat -C --invariant -F 12 -r 16 -s 1 -n FUZZDISK "$out/files" 40 >/dev/null
bytes small 100 s
bytes three 1500 t
bytes gone 700 g
: >"$work/empty"
mcopy -i "$out/files" "$work/small" ::/SMALL.TXT
mcopy -i "$out/files" "$work/three" "::/Three clusters.dat"
mcopy -i "$out/files" "$work/gone" ::/GONE.TXT
mcopy -i "$out/files" "$work/empty" ::/EMPTY
mdel -i "$out/files" ::/GONE.TXT
mmd -i "$out/files" ::/SUB ::/SUB/DEEP
mcopy -i "$out/files" "$work/small" ::/SUB/A.TXT
mcopy -i "$out/files" "$work/three" ::/SUB/DEEP/B.DAT

# One FAT, clusters of two sectors, a subdirectory of several clusters.
mkfs.fat -C --invariant -F 12 -r 32 -s 2 -f 1 "$out/one-fat" 48 >/dev/null
mmd -i "$out/one-fat" ::/MANY
for i in $(seq 1 40); do mcopy -i "$out/one-fat" "$work/small" "::/MANY/F$i.TXT"; done

# KH.EXE of one cluster, the first on the disk (2): its FAT entry made to name cluster 2 again
# in both FATs (bytes 3 and 4 of each, cluster 3 being free), its size 0xFFFFFFF0.
mkfs.fat -C --invariant -F 12 -r 16 -s 1 "$out/looping" 40 >/dev/null
mcopy -i "$out/looping" "$work/small" ::/KH.EXE
for fat in 512 1024; do printf '\002\000' | dd of="$out/looping" bs=1 seek=$((fat + 3)) conv=notrunc status=none; done
root=$((512 + 2 * 512))
printf '\360\377\377\377' | dd of="$out/looping" bs=1 seek=$((root + 28)) conv=notrunc status=none
# Hard disks: a FAT12 partition at sector 8 with a few files, and one behind a partition of
# another kind. sfdisk would align partitions to a megabyte; these are small on purpose.
disk() { truncate -s 56K "$out/$1" && printf '%b' "$2" | sfdisk -q --no-reread -w never "$out/$1" >/dev/null; }
disk partitioned 'start=8, size=96, type=01\n'
mkfs.fat --invariant --offset 8 -F 12 -r 16 -s 1 "$out/partitioned" 48 >/dev/null 2>&1
mcopy -i "$out/partitioned@@4096" "$work/small" ::/SMALL.TXT
mmd -i "$out/partitioned@@4096" ::/SUB
mcopy -i "$out/partitioned@@4096" "$work/three" ::/SUB/B.DAT
disk second 'start=8, size=8, type=83\nstart=16, size=88, type=06\n'
mkfs.fat --invariant --offset 16 -F 12 -r 16 -s 1 "$out/second" 44 >/dev/null 2>&1
mcopy -i "$out/second@@8192" "$work/small" ::/KH.EXE
ls -l "$out"
