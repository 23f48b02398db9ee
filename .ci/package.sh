#!/usr/bin/env bash
# CI: the Debian package as a user gets it. make deb builds khinstall_VERSION_ARCH.deb, lintian
# finds no error in it, dpkg -i installs it; then the README's commands (all but those that run
# make in the source tree) run with the installed commands alone, from a folder outside the
# source tree with no build folder on PATH, and man finds every page. dpkg -r removes it, and
# nothing of it is left. Each step says how long it took.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
step() { printf 'package: %-52s %3d s\n' "$1" $((SECONDS - started)); started=$SECONDS; }
started=$SECONDS

make deb
version=$(build/khinstall --version | awk '{ print $2; exit }')
deb=build/khinstall_${version}_$(dpkg --print-architecture).deb
[ -s "$deb" ] || { echo "package: make deb wrote no $deb" >&2; exit 1; }
step "make deb: $deb"

lintian --fail-on error "$deb"
step "lintian: no error"

if dpkg-query -W -f='${Status}' khinstall 2>/dev/null | grep -q 'install ok installed'; then
  echo "package: khinstall is installed already; CI installs and removes it itself" >&2
  exit 1
fi
trap 'dpkg -r khinstall >/dev/null 2>&1 || true' EXIT
dpkg -i "$deb"
dpkg -L khinstall >"build/package-files.txt"
step "dpkg -i"

system_path=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
found=$(PATH=$system_path command -v khinstall)
[ "$found" = /usr/bin/khinstall ] || { echo "package: khinstall is $found, not /usr/bin/khinstall" >&2; exit 1; }
for command in $(sed -n 's|^/usr/bin/||p' build/package-files.txt); do
  page=$(man -w "$command")
  [ "$page" = "/usr/share/man/man1/$command.1.gz" ] || { echo "package: man -w $command says $page" >&2; exit 1; }
done
step "man -w finds every command's page"

(cd /tmp && env -i HOME="$HOME" PATH="$system_path" TMPDIR=/tmp \
  bash "$source_dir/tests/readme/run_readme_commands.sh" --installed "$source_dir")
step "the README's commands on the installed commands"

trap - EXIT
dpkg -r khinstall
left=0
while IFS= read -r path; do
  # The folders of the system stay; everything of the package's own must be gone.
  if [ -e "$path" ] && { [ ! -d "$path" ] || [[ $path == *khinstall* ]]; }; then
    echo "package: dpkg -r left $path" >&2
    left=1
  fi
done <build/package-files.txt
if PATH=$system_path command -v khinstall >/dev/null || dpkg-query -W -f='${Status}' khinstall 2>/dev/null |
    grep -q 'install ok installed'; then
  echo "package: khinstall is still there after dpkg -r" >&2
  left=1
fi
((left == 0))
step "dpkg -r: nothing left"
