#!/usr/bin/env bash
# khfolder-image: turns a diskette folder (as khfixture writes them) into a FAT diskette image.
# The build makes build/khfolder-image of this file, the version filled in.
set -euo pipefail
PATH="$PATH:/usr/sbin:/sbin"

name=khfolder-image
usage="Usage: $name FOLDER IMAGE [SIZE]"
if [ "${1:-}" = --help ] || [ "${1:-}" = -h ]; then
  cat <<EOT
$usage
       $name --help | -h | --version

Turns a folder into a FAT diskette image file, for a drive of khinstall or
khfiles (DOSPC_A=IMAGE) or for a DOS emulator. Names are written as DOS writes
them, 8.3 in upper case with no long names; a name that does not fit 8.3 stops
the tool. An existing IMAGE is replaced only once the new one is whole. It
needs mkfs.fat (Debian: dosfstools) and mcopy and mmd (Debian: mtools).

Arguments:
  FOLDER  the folder whose files and folders go onto the diskette
  IMAGE   the image file to write
  SIZE    in kilobytes: a diskette size (160 180 320 360 720 1200 1440 2880)
          or a superfloppy of 1024 to 32768. Default: 1440.

Exit codes:
  0   the image is written
  1   a name does not fit 8.3, the files do not fit, or a tool is missing:
      standard error says which
  2   the arguments are wrong

Example:
  khfixture distribution dist
  $name dist dist.img 720
EOT
  exit 0
fi
if [ "${1:-}" = --version ]; then
  echo "$name @PROJECT_VERSION@"
  exit 0
fi

if (($# < 2 || $# > 3)); then
  echo "$usage ($name --help tells more)" >&2
  exit 2
fi
folder=$1 image=$2 size=${3:-1440}
for tool in mkfs.fat mcopy mmd; do
  command -v "$tool" >/dev/null || { echo "$name: $tool missing (Debian: dosfstools, mtools)" >&2; exit 1; }
done
[ -d "$folder" ] || { echo "$name: $folder is no folder" >&2; exit 1; }

# The old single and double sided diskettes have a DOS layout that mkfs.fat does not choose itself.
case $size in
  160) geometry=(-F 12 -s 1 -r 64 -M 0xFE -g 1/8) ;;
  180) geometry=(-F 12 -s 1 -r 64 -M 0xFC -g 1/9) ;;
  320) geometry=(-F 12 -s 2 -r 112 -M 0xFF -g 2/8) ;;
  360|720|1200|1440|2880) geometry=() ;;
  *)
    if ! [[ $size =~ ^[0-9]+$ ]] || ((size < 1024 || size > 32768)); then
      echo "$name: SIZE is a diskette size or 1024 to 32768 kilobytes, not $size" >&2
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
  entry=${path##*/}
  if ! [[ $entry =~ ^[^.\ ]{1,8}(\.[^.\ ]{1,3})?$ ]]; then
    echo "$name: \"$relative\" does not fit a DOS name of 8.3" >&2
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
