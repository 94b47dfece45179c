#!/usr/bin/env bash
# The manual page and the README's usage section list exactly the options that
# the program's --help lists, and the same synopsis.
#   usage_docs_test.sh PROGRAM MANUAL_PAGE README [SECTION]
# SECTION is the start of the heading of the README's usage section.
set -euo pipefail
program=$1
manual=$2
readme=$3
section=${4:-Using it}

failed=0
fail() {
  echo "usage_docs_test: $*" >&2
  failed=1
}

# Option spellings (-q, --quiet, --fit ...) in the text on standard input.
spellings() { grep -oE -- '(^|[ `,(])--?[a-zA-Z][a-zA-Z-]*' | sed -E 's/^[ `,(]//' | sort -u; }

help=$("$program" --help)
# The help lists an option at the start of its line, its meaning after a gap.
from_help=$(echo "$help" | grep -E '^  -' | sed -E 's/^  (.*[^ ])  .*/\1/; s/^  //' | spellings)

# The manual page: the tag lines (the line after .TP) of its OPTIONS section,
# with the escapes of roff taken out.
from_manual=$(awk '/^\.SH /{ options = ($2 == "OPTIONS") } options && tag { print; tag = 0 } /^\.TP/{ tag = 1 }' "$manual" |
  sed -E 's/\\-/-/g; s/\\f[BIRP]//g; s/^\.[A-Z]+ //; s/"//g' | spellings)

# The README's usage section: the head of each of its list entries.
from_readme=$(awk -v heading="## $section" '/^## /{ usage = (index($0, heading) == 1) } usage' "$readme" | grep -E '^- `' | sed -E 's/^- ([^:]*):.*/\1/' |
  spellings)

[ -n "$from_help" ] || fail "found no options in --help"
if [ "$from_help" != "$from_manual" ]; then
  fail "the manual page's options differ from --help's (< help, > manual):"
  diff <(echo "$from_help") <(echo "$from_manual") >&2 || true
fi
if [ "$from_help" != "$from_readme" ]; then
  fail "the README's usage options differ from --help's (< help, > README):"
  diff <(echo "$from_help") <(echo "$from_readme") >&2 || true
fi

# The synopsis: "Usage: PROGRAM ..." in the help, the line in the README's
# usage block, and the manual's SYNOPSIS once its macros are read.
synopsis=$(echo "$help" | sed -n 's/^Usage: //p')
grep -qxF "$synopsis" "$readme" || fail "the README does not show the synopsis '$synopsis'"
manual_synopsis=$(awk '/^\.SH /{ s = ($2 == "SYNOPSIS"); next } s' "$manual" |
  sed -E 's/\\&//g; s/\\-/-/g; s/^\.B //; s/^\.RI \[ ([A-Z]+) \](.*)/[\1]\2/' | tr '\n' ' ' | sed 's/ *$//')
[ "$manual_synopsis" = "$synopsis" ] || fail "the manual's synopsis reads '$manual_synopsis', --help's '$synopsis'"

[ "$failed" -eq 0 ] || exit 1
echo "usage_docs_test: --help, the manual page and the README agree on $(echo "$from_help" | wc -l) options"
