#!/bin/sh
# Writes CHANGELOG.md as a Debian changelog, gzipped as the package keeps it: each entry
# "## VERSION (YYYY-MM-DD)" with its list of "- ..." items becomes one Debian entry.
#   debian-changelog.sh CHANGELOG PACKAGE MAINTAINER OUT
set -eu

if [ $# -ne 4 ]; then
  echo "usage: debian-changelog.sh CHANGELOG PACKAGE MAINTAINER OUT" >&2
  exit 2
fi
changelog=$1 package=$2 maintainer=$3 out=$4

# The dates as Debian writes them (RFC 5322), looked up once for each entry.
dates=$(sed -n 's/^## [^ ]* (\([0-9-]*\))$/\1/p' "$changelog" | while read -r day; do
  printf '%s %s\n' "$day" "$(LC_ALL=C date -u -R -d "$day 12:00")"
done)

awk -v package="$package" -v maintainer="$maintainer" -v dates="$dates" '
BEGIN {
  n = split(dates, lines, "\n")
  for (i = 1; i <= n; i++) { day = substr(lines[i], 1, 10); rfc[day] = substr(lines[i], 12) }
}
# One item, wrapped to 78 columns under its star.
function flush(    words, count, i, line) {
  if (item == "") return
  count = split(item, words, " ")
  line = "  *"
  for (i = 1; i <= count; i++) {
    if (length(line) + 1 + length(words[i]) > 78 && line != "  *") { print line; line = "   " }
    line = line " " words[i]
  }
  print line
  item = ""
}
function close_entry() { flush(); if (open) { print ""; print " -- " maintainer "  " when; print "" } open = 0 }
/^## / {
  close_entry()
  version = $2; day = $3; gsub(/[()]/, "", day)
  if (!(day in rfc)) { print "debian-changelog.sh: no date in \"" $0 "\"" > "/dev/stderr"; exit 1 }
  when = rfc[day]
  print package " (" version ") unstable; urgency=medium"
  print ""
  open = 1
  next
}
!open { next }
/^- / { flush(); item = substr($0, 3); next }
/^  +[^ ]/ && item != "" { line = $0; sub(/^ +/, "", line); item = item " " line; next }
END { close_entry() }
' "$changelog" | sed '$ { /^$/ d }' | gzip -9n >"$out.part"
mv "$out.part" "$out"
