#!/usr/bin/env bash
# The manual pages that the build made from the commands' --help: one for every command, each
# shown by man and groff without a warning, with the version of --version, and saying every word
# of the help in the help's order (so that the page leaves nothing out and mixes nothing up).
# Usage: manual_pages_test.sh BUILD_DIR COMMAND...
set -uo pipefail

build=$(cd "$1" && pwd)
shift
man=$build/packaging/man
failed=0
fail() { echo "FAILED: $*"; failed=1; }

for command in "$@"; do
  page=$man/$command.1
  [ -s "$page" ] || { fail "$command has no manual page $page"; continue; }
  [ -s "$page.gz" ] && zcat "$page.gz" | cmp -s - "$page" || fail "$page.gz is not $page gzipped"

  warnings=$(groff -man -wall -Tutf8 -z "$page" 2>&1)
  [ -z "$warnings" ] || fail "groff -wall on $command.1: $warnings"
  # As lintian looks at a page.
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man --warnings on $command.1: $warnings"

  # A text line that begins with a blank breaks the filled text there.
  ! grep -n '^ ' "$page" || fail "$command.1 has text lines that begin with a blank (above)"

  version=$("$build/$command" --version | awk '{ print $2; exit }')
  grep -q "^\.TH [^ ]* 1 \"[0-9-]*\" \"$command $version\"" "$page" || fail "$command.1 does not name version $version"

  # The words of the help, without the word "Usage:" and with headings' colons and brackets
  # gone, must come in the page's text in the same order; case aside, as headings are upper case.
  words() { tr 'A-Z' 'a-z' | tr -s ' \t\n' '\n' | sed 's/^[(]*//; s/[):,.;]*$//' | grep -v '^$'; }
  "$build/$command" --help | sed '1s/^Usage: //' | words >"$man/$command.help-words"
  groff -man -Tascii -P-cbou "$page" 2>/dev/null | words >"$man/$command.page-words"
  missing=$(awk 'NR == FNR { page[++n] = $0; next }
                 { while (at < n && page[++at] != $0) {} if (page[at] != $0) { print FNR ": " $0; exit } }' \
              "$man/$command.page-words" "$man/$command.help-words")
  [ -z "$missing" ] || fail "$command.1 lacks, or has out of order, the help's word $missing"
done

((failed)) && exit 1
echo "$# manual pages checked"
