#!/usr/bin/env bash
# Writes one of the fixture maker's diskettes as a FAT diskette image: khfixture writes the
# folder, make-images.sh turns it into the image.
#   tools/fixture-image.sh [--size KB] IMAGE KIND [ARGS...]
# KIND and ARGS as khfixture takes them (distribution, sample, blank, install40 --layout ...).
# Without --size the image is the smallest of the 360, 720, 1440 and 2880 KB diskettes that
# holds the files. KHFIXTURE names the fixture maker (default: the one the Makefile builds,
# build/tools/khfixture in the source folder). Paths are taken from the working directory.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
fixture=${KHFIXTURE:-$(dirname "$here")/build/tools/khfixture}
sizes=(360 720 1440 2880)
if [ "${1:-}" = --size ]; then
  sizes=("${2:?--size needs a number of kilobytes}")
  shift 2
fi
if (($# < 2)); then
  echo "usage: $0 [--size KB] IMAGE KIND [ARGS...]" >&2
  exit 2
fi
image=$1 kind=$2
shift 2
[ -x "$fixture" ] || { echo "$0: $fixture is not built (make build, or set KHFIXTURE)" >&2; exit 1; }

folder=$(mktemp -d "${TMPDIR:-/tmp}/fixture-image-XXXXXX")
trap 'rm -rf -- "$folder"' EXIT
"$fixture" "$kind" "$folder/disk" "$@"
for size in "${sizes[@]}"; do
  if "$here/make-images.sh" "$folder/disk" "$image" "$size" 2>"$folder/error"; then
    exit 0
  fi
  # A diskette too small for the files fails to take them: the next size is tried.
  grep -q 'Disk full' "$folder/error" || { cat "$folder/error" >&2; exit 1; }
done
echo "$0: the files fit no diskette of ${sizes[*]} KB" >&2
exit 1
