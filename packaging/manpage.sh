#!/bin/sh
# Makes a command's manual page from its --help, at build time, so that the page and the help
# can never say different things: edit the help text, never the page.
#   manpage.sh PROGRAM NAME VERSION DATE SUMMARY SEE_ALSO OUT
# writes OUT (man(7) source) and OUT.gz. SUMMARY is the line of the NAME section; SEE_ALSO a
# list of "page(1)" words and a sentence after them, for the SEE ALSO section.
#
# The help text has this shape, which every --help of the set keeps:
#   - It begins with "Usage: NAME ..." and more forms on the lines below, up to a blank line:
#     the SYNOPSIS.
#   - Then blocks, each a run of lines between blank lines. A block that begins at column 0
#     with a title of one to four words (the first capitalised), maybe a note in brackets, and
#     a colon starts a section of that title ("Exit codes:", "Settings (environment
#     variables):"). Text after the colon makes the section one paragraph ("Key script: plain
#     characters ..."); a title alone has the section's lines below it, indented: items, each
#     "  TERM  description" (two blanks or more before the description, or the description's
#     column, or the description on the lines below, indented deeper; an item with none shares
#     the next one's), or, below a title that
#     begins with "Example", command lines, shown as they stand.
#   - Any other block is a paragraph of the section it stands in, DESCRIPTION at first.
set -eu

if [ $# -ne 7 ]; then
  echo "usage: manpage.sh PROGRAM NAME VERSION DATE SUMMARY SEE_ALSO OUT" >&2
  exit 2
fi
program=$1 name=$2 version=$3 date=$4 summary=$5 see_also=$6 out=$7

help=$("$program" --help)
[ -n "$help" ] || { echo "manpage.sh: $program --help said nothing" >&2; exit 1; }

printf '%s\n' "$help" | awk -v name="$name" -v version="$version" -v date="$date" \
  -v summary="$summary" -v seealso="$see_also" '
# Text for a roff text line: a backslash, a minus and the characters that groff would turn
# into typographic ones are named, and a line never begins with a control character.
function esc(s,    out, i, c) {
  out = ""
  for (i = 1; i <= length(s); i++) {
    c = substr(s, i, 1)
    if (c == "\\") out = out "\\e"
    else if (c == "-") out = out "\\-"
    else if (c == "\047") out = out "\\(aq"
    else if (c == "`") out = out "\\(ga"
    else if (c == "^") out = out "\\(ha"
    else if (c == "~") out = out "\\(ti"
    else out = out c
  }
  if (out ~ /^\./) out = "\\&" out
  return out
}
function indentOf(s) { match(s, /^ */); return RLENGTH }
function trim(s) { sub(/^ +/, "", s); sub(/ +$/, "", s); return s }
function heading(title) { print ".SH " esc(toupper(title)) }
function paragraph(text) { if (text != "") { print ".PP"; print esc(text) } }

# The lines of a section below its title: items, or command lines under an example.
function body(first, last, verbatim,    i, line, base, column, at, term, text, open) {
  if (verbatim) {
    print ".PP"; print ".nf"
    for (i = first; i <= last; i++) print esc(substr(lines[i], indentOf(lines[first]) + 1))
    print ".fi"
    return
  }
  base = indentOf(lines[first])
  column = 0
  for (i = first; i <= last && !column; i++)
    if (indentOf(lines[i]) == base && match(substr(lines[i], base + 1), /[^ ]  +[^ ]/))
      column = base + RSTART + RLENGTH - 1
  open = 0
  for (i = first; i <= last; i++) {
    line = lines[i]
    if (indentOf(line) > base && open) { text = (text == "" ? "" : text " ") trim(line); continue }
    if (open) item(term, text)
    line = substr(line, base + 1)
    at = column - base  # where a description begins in line
    if (match(line, /[^ ]  +[^ ]/)) {
      term = substr(line, 1, RSTART); text = trim(substr(line, RSTART + 1))
    } else if (column && substr(line, at - 1, 1) == " " && substr(line, at, 1) != " " &&
               substr(line, 1, at - 2) !~ / /) {
      # A one-word term as long as the column leaves one blank: "  other a run-time error".
      term = substr(line, 1, at - 2); text = trim(substr(line, at))
    } else {
      term = trim(line); text = ""
    }
    open = 1
  }
  if (open) item(term, text)
  shared = 0
}
# An item without a description shares the description of the next: "  -a PATH, --drive=L:PATH"
# above "  DOSPC_A  host folder ...".
function item(term, text) {
  print (shared ? ".TQ" : ".TP"); print "\\fB" esc(term) "\\fR"
  shared = text == ""
  if (!shared) print esc(text)
}

{ lines[++n] = $0 }
END {
  print ".\\\" Made from \"" name " --help\" at build time; the help text is the source of this page."
  print ".TH " toupper(name) " 1 \"" date "\" \"" name " " version "\" \"Coinhaven Install\""
  # Names such as DOSPC_DOS_EMULATOR read better whole, and the help is not justified either.
  print ".nh"
  print ".ad l"
  heading("name")
  print esc(name) " \\- " esc(summary)

  heading("synopsis")
  print ".nf"
  for (i = 1; i <= n && lines[i] != ""; i++) {
    line = trim(lines[i]); sub(/^Usage: */, "", line)
    split(line, words, " ")
    print "\\fB" esc(words[1]) "\\fR" esc(substr(line, length(words[1]) + 1))
  }
  print ".fi"

  heading("description")
  while (i <= n) {
    while (i <= n && lines[i] == "") i++
    if (i > n) break
    first = i
    while (i <= n && lines[i] != "") i++
    last = i - 1
    if (lines[first] ~ /^[A-Z][A-Za-z0-9-]*( [A-Za-z0-9-]+)?( [A-Za-z0-9-]+)?( [A-Za-z0-9-]+)?( \([^)]*\))?:( |$)/) {
      title = lines[first]; sub(/:.*/, "", title)
      note = ""
      if (match(title, / \(.*\)$/)) { note = substr(title, RSTART + 2, RLENGTH - 3); title = substr(title, 1, RSTART - 1) }
      heading(title)
      if (note != "") paragraph(toupper(substr(note, 1, 1)) substr(note, 2) ".")
      text = lines[first]; sub(/^[^:]*: */, "", text)
      text = toupper(substr(text, 1, 1)) substr(text, 2)
      if (text != "") {
        for (j = first + 1; j <= last; j++) text = text " " trim(lines[j])
        paragraph(text)
      } else if (first < last) {
        verbatim = title ~ /^Example/
        body(first + 1, last, verbatim)
      }
    } else if (lines[first] ~ /^ /) {
      body(first, last, verbatim)
    } else {
      text = ""
      for (j = first; j <= last; j++) text = text (j > first ? " " : "") trim(lines[j])
      paragraph(text)
    }
  }

  heading("see also")
  split(seealso, refs, " ")
  text = ""
  for (r = 1; r in refs; r++) {
    if (refs[r] ~ /^[a-z0-9-]+\([0-9]\),?$/) {
      page = refs[r]; comma = sub(/,$/, "", page)
      sub(/\(/, " (", page); split(page, parts, " ")
      print "\\fB" esc(parts[1]) "\\fR" parts[2] (comma ? "," : "")
    } else {
      text = text (text == "" ? "" : " ") refs[r]
    }
  }
  paragraph(text)
}' >"$out.part"
mv "$out.part" "$out"
gzip -9n -c "$out" >"$out.gz"
