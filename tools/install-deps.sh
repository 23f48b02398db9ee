#!/usr/bin/env bash
# Installs the Debian packages that are missing, and only those: what the build and the tests
# need, and with --pictures also the PC console fonts that the README's pictures are drawn with.
# Before it installs anything it says what and why, and whether it needs sudo for it.
# Usage: tools/install-deps.sh [--pictures]
set -euo pipefail

packages=(cmake g++ clang libclang-rt-dev libgtest-dev libgmock-dev libncurses-dev zlib1g-dev tmux
          libvterm-dev ncurses-term dosfstools mtools dosbox)
declare -A why=(
  [cmake]="the build"
  [g++]="the build"
  [clang]="the fuzz targets (make fuzz)"
  [libclang-rt-dev]="the fuzz targets' runtime, libFuzzer"
  [libgtest-dev]="the tests"
  [libgmock-dev]="the tests"
  [libncurses-dev]="the terminal screen"
  [zlib1g-dev]="the screen pictures (dump2png)"
  [tmux]="the end-to-end tests"
  [libvterm-dev]="the end-to-end tests"
  [ncurses-term]="the terminal descriptions the key tests check"
  [dosfstools]="the FAT image tests"
  [mtools]="the FAT image tests"
  [dosbox]="the DOS emulator test"
  [console-setup-linux]="the PC console fonts of the README's pictures"
)
case ${1:-} in
  --pictures) packages+=(console-setup-linux) ;;
  "") ;;
  *) echo "usage: tools/install-deps.sh [--pictures]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
((${#missing[@]})) || exit 0

echo "install-deps: these Debian packages are missing and will be installed now:"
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
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
echo "install-deps: installed."
