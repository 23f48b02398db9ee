#!/usr/bin/env bash
# Turns a diskette folder (as khfixture writes them) into a FAT diskette image.
#   tools/make-images.sh FOLDER IMAGE [SIZE]
# SIZE in kilobytes: a diskette size (160 180 320 360 720 1200 1440 2880, default 1440) or a
# superfloppy of up to 32768. Names are written as DOS writes them, 8.3 in upper case with no
# long names; a name that does not fit 8.3 stops the tool. An existing IMAGE is replaced.
set -euo pipefail
PATH="$PATH:/usr/sbin:/sbin"

if (($# < 2 || $# > 3)); then
  echo "usage: $0 FOLDER IMAGE [SIZE]" >&2
  exit 2
fi
folder=$1 image=$2 size=${3:-1440}
for tool in mkfs.fat mcopy mmd; do
  command -v "$tool" >/dev/null || { echo "$0: $tool missing (Debian: dosfstools, mtools)" >&2; exit 1; }
done
[ -d "$folder" ] || { echo "$0: $folder is no folder" >&2; exit 1; }

# The old single and double sided diskettes have a DOS layout that mkfs.fat does not choose itself.
case $size in
  160) geometry=(-F 12 -s 1 -r 64 -M 0xFE -g 1/8) ;;
  180) geometry=(-F 12 -s 1 -r 64 -M 0xFC -g 1/9) ;;
  320) geometry=(-F 12 -s 2 -r 112 -M 0xFF -g 2/8) ;;
  360|720|1200|1440|2880) geometry=() ;;
  *)
    if ! [[ $size =~ ^[0-9]+$ ]] || ((size < 1024 || size > 32768)); then
      echo "$0: SIZE is a diskette size or 1024 to 32768 kilobytes, not $size" >&2
      exit 1
    fi
    geometry=() ;;
esac

mkdir -p -- "$(dirname -- "$image")"
work="$image.part"
rm -f "$work"
trap 'rm -f "$work"' EXIT
mkfs.fat -C "${geometry[@]}" "$work" "$size" >/dev/null
export MTOOLS_NO_VFAT=1 MTOOLS_SKIP_CHECK=1
# Folders come before what they hold; each name goes on in upper case, as DOS makes it.
while IFS= read -r -d '' path; do
  relative=${path#"$folder"/}
  name=${path##*/}
  if ! [[ $name =~ ^[^.\ ]{1,8}(\.[^.\ ]{1,3})?$ ]]; then
    echo "$0: \"$relative\" does not fit a DOS name of 8.3" >&2
    exit 1
  fi
  if [ -d "$path" ]; then
    mmd -i "$work" "::/${relative^^}"
  else
    mcopy -i "$work" "$path" "::/${relative^^}"
  fi
done < <(find "$folder" -mindepth 1 -print0)
mv -f "$work" "$image"
trap - EXIT
