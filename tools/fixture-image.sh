#!/usr/bin/env bash
# khfixture-image: writes one of the fixture maker's diskettes as a FAT diskette image:
# khfixture writes the folder, khfolder-image turns it into the image. The build makes
# build/khfixture-image of this file (the version filled in), beside the two commands it runs;
# installed, all three lie in bin/. Paths are taken from the working directory.
set -euo pipefail

name=khfixture-image
usage="Usage: $name [--size KB] IMAGE KIND [ARGS...]"
if [ "${1:-}" = --help ] || [ "${1:-}" = -h ]; then
  cat <<EOT
$usage
       $name --help | -h | --version

Writes one of the diskettes of khfixture as a FAT12 diskette image file, for a
drive of khinstall or khfiles (DOSPC_A=IMAGE) or for a DOS emulator: khfixture
writes the diskette's files into a scratch folder, khfolder-image turns that
folder into IMAGE. An existing IMAGE is replaced.

Arguments:
  IMAGE      the image file to write
  KIND       a kind of khfixture: distribution, sample, blank or install40
  ARGS       the options khfixture takes for KIND, e.g. --layout floppy
  --size KB  the diskette size in kilobytes, as khfolder-image takes it.
             Default: the smallest of 360, 720, 1440 and 2880 KB that holds
             the files.

Settings (environment variables):
  KHFIXTURE  the fixture maker to run. Default: the khfixture beside
             $name.

Exit codes:
  0   the image is written
  1   the files fit no size tried, or a tool failed: standard error says why
  2   the arguments are wrong

Example:
  $name dist.img distribution
  DOSPC_A=dist.img DOSPC_C=disk DOSPC_START='A:\' khinstall
EOT
  exit 0
fi
if [ "${1:-}" = --version ]; then
  echo "$name @PROJECT_VERSION@"
  exit 0
fi

here=$(cd "$(dirname "$0")" && pwd)
fixture=${KHFIXTURE:-$here/khfixture}
sizes=(360 720 1440 2880)
if [ "${1:-}" = --size ]; then
  sizes=("${2:?--size needs a number of kilobytes}")
  shift 2
fi
if (($# < 2)); then
  echo "$usage ($name --help tells more)" >&2
  exit 2
fi
image=$1 kind=$2
shift 2
[ -x "$fixture" ] || { echo "$name: $fixture is missing (KHFIXTURE names another)" >&2; exit 1; }

folder=$(mktemp -d "${TMPDIR:-/tmp}/fixture-image-XXXXXX")
trap 'rm -rf -- "$folder"' EXIT
"$fixture" "$kind" "$folder/disk" "$@"
for size in "${sizes[@]}"; do
  if "$here/khfolder-image" "$folder/disk" "$image" "$size" 2>"$folder/error"; then
    exit 0
  fi
  # A diskette too small for the files fails to take them: the next size is tried.
  grep -q 'Disk full' "$folder/error" || { cat "$folder/error" >&2; exit 1; }
done
echo "$name: the files fit no diskette of ${sizes[*]} KB" >&2
exit 1
