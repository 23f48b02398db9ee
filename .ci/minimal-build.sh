#!/usr/bin/env bash
# CI: `make build` on a Debian machine that has only what a build needs (build-essential, cmake,
# pkg-config, libncurses-dev): a chroot that debootstrap makes, of this machine's Debian release
# from the mirror its apt uses, holding the committed source of this checkout. The build must
# install no package more, leave the tests out (BUILD_TESTING=OFF, no GoogleTest), and give both
# programs, which then run an installation there. Each step says how long it took.
set -euo pipefail
cd "$(dirname "$0")/.."
step() { printf 'minimal build: %-45s %3d s\n' "$1" $((SECONDS - started)); started=$SECONDS; }
started=$SECONDS

suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
# The first Debian archive that apt here takes packages from (not the security archive);
# without one, debootstrap's own default.
mirror=$( (sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/*.sources 2>/dev/null;
           awk '$1 == "deb" { print $2 }' /etc/apt/sources.list 2>/dev/null) | tr ' ' '\n' |
          grep -v -- '-security' | head -n 1 || true)
root=$(mktemp -d "${TMPDIR:-/tmp}/minimal-build-XXXXXX")
trap 'rm -rf --one-file-system -- "$root"' EXIT
debootstrap --variant=minbase --include=build-essential,cmake,pkg-config,libncurses-dev \
  "$suite" "$root" ${mirror:+"$mirror"} >"$root.log" 2>&1 || { tail -n 20 "$root.log"; exit 1; }
rm -f "$root.log"
step "debootstrap $suite with the build's packages"

mkdir "$root/src"
git archive HEAD | tar -x -C "$root/src"
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 "$@"; }
in_root dpkg-query -W -f='${Package} ${Version}\n' >"$root/packages-before"
in_root sh -c 'cd /src && make build JOBS=2' </dev/null
in_root dpkg-query -W -f='${Package} ${Version}\n' >"$root/packages-after"
diff -u "$root/packages-before" "$root/packages-after" ||
  { echo "minimal build: make build installed packages (above)" >&2; exit 1; }
grep -q 'Tests: left out (BUILD_TESTING=OFF)' "$root/src/build/build.log" ||
  { echo "minimal build: the tests were not left out" >&2; exit 1; }
step "make build, which installed nothing"

in_root sh -c 'cd /src/build && ./khinstall --version && ./khfiles --version &&
  ./khfixture distribution A && ./khfixture blank C &&
  DOSPC_KEYS=yyccyy DOSPC_A=A DOSPC_C=C DOSPC_START="A:\\" ./khinstall && test -s C/KHAVEN/KHSTANDIN.LOG' </dev/null
step "khinstall and khfiles run there"
