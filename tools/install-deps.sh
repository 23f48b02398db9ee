#!/usr/bin/env bash
# Installs the Debian packages that the purposes named need and that are missing, and only those:
# the Makefile's targets name theirs (`make build` only build, `make test` build and test, ...).
# Before it installs anything it says once what and why, and whether that needs sudo, and asks
# once (at a terminal; a run without one, such as CI, goes ahead).
# Usage: tools/install-deps.sh PURPOSE...
set -euo pipefail

declare -A purposes=(
  [build]="g++ cmake pkg-config libncurses-dev"
  [test]="libgtest-dev libgmock-dev zlib1g-dev tmux libvterm-dev ncurses-term dosfstools mtools fdisk
          dosbox groff-base man-db"
  [images]="dosfstools mtools"
  [fuzz]="clang libclang-rt-dev"
  [pictures]="zlib1g-dev console-setup-linux"
  [deb]="dpkg-dev file zlib1g-dev"
  [ci]="lintian debootstrap"
)
declare -A why=(
  [g++]="the C++ compiler"
  [cmake]="the build"
  [pkg-config]="the build, to find ncurses"
  [libncurses-dev]="the terminal screen"
  [libgtest-dev]="the tests"
  [libgmock-dev]="the tests (GoogleTest's CMake files name it)"
  [zlib1g-dev]="khdump2png, the screen pictures: its tests and the package have it"
  [tmux]="the end-to-end tests"
  [libvterm-dev]="the end-to-end tests"
  [ncurses-term]="the terminal descriptions the key tests check"
  [dosfstools]="the diskette images (khfolder-image) and their tests"
  [mtools]="the diskette images (khfolder-image) and their tests"
  [fdisk]="sfdisk, which lays out the partitioned hard-disk images of the tests"
  [dosbox]="the DOS emulator test"
  [groff-base]="the manual pages' test"
  [man-db]="the manual pages' test"
  [clang]="the fuzz targets (make fuzz)"
  [libclang-rt-dev]="the fuzz targets' runtime, libFuzzer"
  [console-setup-linux]="the PC console fonts of the README's pictures"
  [dpkg-dev]="the Debian package: dpkg-shlibdeps finds its dependencies"
  [file]="the Debian package: CPack tells the programs by it"
  [lintian]="CI's check of the Debian package"
  [debootstrap]="CI's build on a machine that has only what make build needs"
)

if (($# == 0)); then
  echo "usage: tools/install-deps.sh PURPOSE... (PURPOSE: ${!purposes[*]})" >&2
  exit 2
fi
wanted=()
for purpose in "$@"; do
  [ -n "${purposes[$purpose]:-}" ] || { echo "install-deps: no purpose $purpose (${!purposes[*]})" >&2; exit 2; }
  # shellcheck disable=SC2206  # the lists are words
  wanted+=(${purposes[$purpose]})
done

if ! command -v dpkg-query >/dev/null; then
  echo "install-deps: not a Debian machine; make sure these are there: $(printf '%s\n' "${wanted[@]}" | sort -u | xargs)" >&2
  exit 0
fi
missing=()
for p in $(printf '%s\n' "${wanted[@]}" | awk '!seen[$0]++'); do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
((${#missing[@]})) || exit 0

echo "install-deps: these Debian packages are missing:"
for p in "${missing[@]}"; do printf '  %-20s for %s\n' "$p" "${why[$p]}"; done
sudo=
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "install-deps: installing needs root; as root run: apt-get install ${missing[*]}" >&2
    exit 1
  fi
  echo "install-deps: that needs root, so sudo may ask for your password."
  sudo=sudo
fi
if [ -t 0 ]; then
  read -r -p "install-deps: install them now? [Y/n] " answer
  case ${answer:-y} in
    [yY]*) ;;
    *) echo "install-deps: nothing installed; the target needs them" >&2; exit 1 ;;
  esac
fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
echo "install-deps: installed."
