#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when one is missing.
set -euo pipefail
# clang and libclang-rt-dev (libFuzzer's runtime) build the fuzz targets of `make fuzz`.
packages=(cmake g++ clang libclang-rt-dev libgtest-dev libgmock-dev libncurses-dev tmux libvterm-dev zlib1g-dev console-setup-linux dosfstools mtools dosbox)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then sudo=sudo; else sudo=; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi
