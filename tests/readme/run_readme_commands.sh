#!/usr/bin/env bash
# Runs the commands of the README as a newcomer would type them: every fenced block whose info
# string is `sh`, in order, in one fresh working folder. The README names the commands as they
# are installed (khinstall, khfixture, ...); from a build, the build folder comes first on PATH
# for them, as the README says, and the folder holds the build as `build`, so that relative
# paths in the README mean what they say. Blocks of other kinds (`text`: output and layouts)
# are not run.
#
# A comment line `<!-- run with: NAME=VALUE ... -->` just before a block gives its environment:
# a key script in DOSPC_KEYS plays an interactive command by itself, and EXPECT_EXIT=N is the exit
# code the block must end with (default 0). `make TARGET` runs what the Makefile's target runs on
# the build under test (a demo), or, for the targets that build, test, install and package, only
# checks that the target exists: the tests are what runs it now.
#
# With --installed the commands are the installed ones, found on PATH as it is: the folder lies
# outside the source tree and holds no build, and the blocks that call make are left out.
# Usage: run_readme_commands.sh SOURCE_DIR BUILD_DIR
#        run_readme_commands.sh --installed SOURCE_DIR
set -uo pipefail

installed=0
if [ "${1:-}" = --installed ]; then
  installed=1
  shift
fi
source_dir=$(cd "$1" && pwd)
readme=$source_dir/README.md
work=$(mktemp -d "${TMPDIR:-/tmp}/readme-XXXXXX")
trap 'rm -rf -- "$work"' EXIT
if [ "$installed" = 0 ]; then
  build_dir=$(cd "$2" && pwd)
  ln -s "$build_dir" "$work/build"
  ln -s "$source_dir/tools" "$work/tools"
  ln -s "$source_dir/Makefile" "$work/Makefile"
  export PATH="$build_dir:$PATH"
fi

# The blocks, as files block-N.sh with their environment in block-N.env and the README line.
awk -v work="$work" '
  /^<!-- run with: .* -->$/ { env = $0; sub(/^<!-- run with: /, "", env); sub(/ -->$/, "", env); next }
  inBlock && /^```$/ { inBlock = 0; close(file); env = ""; next }
  inBlock { print > file; next }
  /^```sh$/ {
    n++; inBlock = 1; file = work "/block-" n ".sh"
    printf "" > file
    print env > (work "/block-" n ".env"); close(work "/block-" n ".env")
    print NR > (work "/block-" n ".line"); close(work "/block-" n ".line")
    next
  }
  !/^$/ { env = "" }
' "$readme"

# make as the README uses it, on the build under test.
make_shim='make() {
  local target
  for target in "$@"; do
    grep -q "^$target:" Makefile || { echo "make: the Makefile has no target $target" >&2; return 2; }
    case $target in
      demo) tools/demo.sh first build || return ;;
      demo-*) tools/demo.sh "${target#demo-}" build || return ;;
      deps | build | test | all | pictures | sweep | install | uninstall | deb) ;;
      *) echo "make: the README test does not know what $target does" >&2; return 2 ;;
    esac
  done
}'

failed=0
count=0
# In the README's order: block-1.sh, block-2.sh, ...
blocks=$(ls "$work"/block-*.sh | wc -l)
for n in $(seq 1 "$blocks"); do
  block=$work/block-$n.sh
  base=${block%.sh}
  line=$(cat "$base.line")
  if [ "$installed" = 1 ] && grep -Eq '(^|[;&|(] *)make( |$)' "$block"; then
    echo "README line $line: left out (it runs make in the source tree)"
    continue
  fi
  env=$(cat "$base.env")
  expected=0
  assignments=()
  if [ -n "$env" ]; then
    eval "assignments=($env)"
    for assignment in "${assignments[@]}"; do
      [ "${assignment%%=*}" = EXPECT_EXIT ] && expected=${assignment#*=}
    done
  fi
  count=$((count + 1))
  output=$(cd "$work" && env "${assignments[@]}" timeout 120 bash -c "$make_shim
set -e
$(cat "$block")" </dev/null 2>&1)
  status=$?
  if [ "$status" -eq "$expected" ]; then
    echo "README line $line: ran as written (exit code $status)"
  else
    failed=$((failed + 1))
    echo "README line $line: exit code $status, not $expected. The block:"
    sed 's/^/    /' "$block"
    echo "  and what it wrote:"
    printf '%s\n' "$output" | tail -n 20 | sed 's/^/    /'
  fi
done
[ "$count" -gt 0 ] || { echo "no sh block found in $readme"; exit 1; }
echo "$((count - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
