#!/usr/bin/env bash
# include-roots.sh SRC_DIR: fails, naming them, when a file below SRC_DIR includes a header by a
# path that the compiler would take from the file's own folder (or from the root of the file
# system) instead of from the include roots. Each library's include root holds its own headers
# alone (CMakeLists.txt), so that a library sees only the headers of the libraries it links; a
# quoted include is first looked for beside the including file, which would pass the roots by:
# "fat/fat_image.h" from src/machine, "../screen/screen.h" from src/panels. Every include of
# SRC_DIR is spelled from a root ("machine/core.h"). The build runs this before it compiles.
set -euo pipefail
cd "$1"
bad=$(find . \( -name '*.h' -o -name '*.cpp' \) -print | sort | while read -r file; do
    dir=$(dirname "$file")
    { grep -o '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*"' "$file" || true; } | sed 's/.*"\(.*\)"/\1/' |
        while read -r name; do
            if [[ $name == /* || $name == *..* || -e $dir/$name ]]; then echo "  ${file#./}: \"$name\""; fi
        done
done)
if [ -n "$bad" ]; then
    echo "these includes pass the include roots by (spell them from src/, e.g. \"machine/core.h\"):"
    echo "$bad"
    exit 1
fi
