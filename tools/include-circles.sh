#!/usr/bin/env bash
# include-circles.sh SRC_DIR: fails, naming them, when modules below SRC_DIR include each other
# in a circle. A module is a header and its source together (machine/drive.h and
# machine/drive.cpp are machine/drive); it stands on every module whose header one of its files
# includes by a path from SRC_DIR ("machine/drive.h").
set -euo pipefail
cd "$1"
edges=$(find . -name '*.h' -o -name '*.cpp' | sort | while read -r file; do
    from=${file#./}
    from=${from%.*}
    { grep -o '^#include "[^"]*\.h"' "$file" || true; } | sed 's/^#include "//; s/\.h"$//' | while read -r to; do
        if [ "$to" != "$from" ]; then echo "$from $to"; fi
    done
done)
if ! loop=$(printf '%s\n' "$edges" | tsort 2>&1 >/dev/null); then
    echo "these modules include each other in a circle:" $(printf '%s\n' "$loop" | grep -v 'input contains a loop' | sed 's/^tsort: //')
    exit 1
fi
echo "no circle among $(printf '%s\n' "$edges" | tr ' ' '\n' | sort -u | wc -l) modules"
