#!/usr/bin/env bash
# make install into a DESTDIR with a PREFIX of its own: every command with its manual page and
# the documentation land where they belong, and the README's commands run with the installed
# commands alone, from a folder outside the source tree. make uninstall then leaves no file
# behind, and a second one says that nothing is installed.
# Usage: install_test.sh SOURCE_DIR BUILD_DIR COMMAND...
set -uo pipefail

source_dir=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
shift 2
work=$(mktemp -d "${TMPDIR:-/tmp}/install-test-XXXXXX")
# The list of a real make install from this build stays as it was, for its make uninstall.
record=$build/installed_files.txt
[ -e "$record" ] && mv "$record" "$work/real-record"
trap '[ -e "$work/real-record" ] && mv "$work/real-record" "$record"; rm -rf -- "$work"' EXIT
destdir=$work/dest
prefix=/opt/khtest
root=$destdir$prefix
failed=0
fail() { echo "FAILED: $*"; failed=1; }

# One job: the build is done, and make install only checks that it is.
if ! make -s -C "$source_dir" install BUILD="$build" DESTDIR="$destdir" PREFIX="$prefix" JOBS=1 \
    >"$work/install.log" 2>&1; then
  cat "$work/install.log"
  fail "make install"
fi
for command in "$@"; do
  [ -x "$root/bin/$command" ] || fail "bin/$command is not installed"
  [ -s "$root/share/man/man1/$command.1.gz" ] || fail "share/man/man1/$command.1.gz is not installed"
done
for doc in README.md CHANGELOG.md copyright changelog.gz docs/running.md docs/trace.md tools/README.md; do
  [ -s "$root/share/doc/khinstall/$doc" ] || fail "share/doc/khinstall/$doc is not installed"
done
[ "$(man -M "$root/share/man" -w khinstall 2>&1)" = "$root/share/man/man1/khinstall.1.gz" ] ||
  fail "man -w does not find khinstall(1) under $root/share/man"

# The README's commands on the installed commands only: nothing of the build on PATH.
(cd "$work" && PATH="$root/bin:/usr/local/bin:/usr/bin:/bin" bash "$source_dir/tests/readme/run_readme_commands.sh" \
  --installed "$source_dir") >"$work/readme.log" 2>&1 || { cat "$work/readme.log"; fail "the README's commands"; }

make -s -C "$source_dir" uninstall BUILD="$build" >"$work/uninstall.log" 2>&1 || {
  cat "$work/uninstall.log"
  fail "make uninstall"
}
left=$(find "$destdir" -type f -o -type l -o -name khinstall)
[ -z "$left" ] || fail "make uninstall left $left"
if make -s -C "$source_dir" uninstall BUILD="$build" >"$work/again.log" 2>&1; then
  fail "a second make uninstall succeeded"
fi
grep -q "nothing was installed from $build" "$work/again.log" || fail "a second make uninstall said: $(cat "$work/again.log")"

((failed)) && exit 1
echo "make install and make uninstall: $# commands installed and removed"
