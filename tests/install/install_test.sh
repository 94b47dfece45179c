#!/usr/bin/env bash
# Installs a build into a fresh prefix, moves the prefix elsewhere (an install
# must not depend on where it was made), and runs the installed brelvo on its
# sample picture from another working directory. The sheet must read back as
# one whole content record, made by the installed filter against the installed
# platform library.
#   install_test.sh BUILD_DIR LIBDIR DATADIR   (LIBDIR, DATADIR under the prefix)
set -euo pipefail
build=$1
libdir=$2
datadir=$3

fail() {
  echo "install_test: $*" >&2
  exit 1
}

work=$(mktemp -d "$build/install-test.XXXXXX")
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/staged" >/dev/null
mv "$work/staged" "$work/prefix"
prefix=$work/prefix
for file in bin/brelvo bin/brelvo-read "$libdir/libbrelvo.so" "$libdir/libbrelvo-platform.so" \
  "$libdir/libbrelvo-platform-gtk.so" "$datadir/sample.png" share/man/man1/brelvo.1 share/man/man1/brelvo-read.1 \
  share/applications/brelvo.desktop share/icons/hicolor/scalable/apps/brelvo.svg; do
  [ -f "$prefix/$file" ] || fail "the install has no $file"
done
# The desktop entry is valid, and names the installed program and icon.
command -v desktop-file-validate >/dev/null || fail "desktop-file-validate is missing (scripts/install-deps installs it)"
validation=$(desktop-file-validate "$prefix/share/applications/brelvo.desktop" 2>&1) ||
  fail "the desktop entry is not valid: $validation"
[ -z "$validation" ] || fail "desktop-file-validate warns: $validation"
# Exec names the program by the path it was installed at, so that a prefix off
# PATH launches; the entry speaks Japanese too.
exec_line=$(sed -n 's/^Exec=//p' "$prefix/share/applications/brelvo.desktop")
[ "$exec_line" = "\"$work/staged/bin/brelvo\" --beside --show %F" ] ||
  fail "the desktop entry's Exec does not name the installed program: $exec_line"
for key in 'Name\[ja\]' 'Comment\[ja\]'; do
  grep -q "^$key=." "$prefix/share/applications/brelvo.desktop" || fail "the desktop entry has no $key"
done
icon=$(sed -n 's/^Icon=//p' "$prefix/share/applications/brelvo.desktop")
[ -f "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "the desktop entry's icon '$icon' is not installed"

# The program and the filter each find the installed platform library, not the
# one in the build tree.
for binary in bin/brelvo "$libdir/libbrelvo.so" "$libdir/libbrelvo-platform-gtk.so"; do
  line=$(ldd "$prefix/$binary" | grep -F 'libbrelvo-platform.so =>' || true)
  found=$(echo "$line" | awk '{ print $3 }')
  [ -n "$found" ] && [ "$found" -ef "$prefix/$libdir/libbrelvo-platform.so" ] ||
    fail "$binary does not take libbrelvo-platform.so from $libdir: ldd says '$(echo $line)'"
done

mkdir "$work/elsewhere"
cd "$work/elsewhere"
XDG_DATA_HOME=$work/data env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/brelvo" ||
  fail "the installed brelvo failed with status $?"
sheet=$work/elsewhere/sample-sheet.png
[ -f "$sheet" ] || fail "no sample-sheet.png in the working directory"
# The filter that ran is the user's copy of the installed one, and keeps its
# settings beside itself; nothing is written into the prefix.
cmp -s "$work/data/brelvo/libbrelvo.so" "$prefix/$libdir/libbrelvo.so" ||
  fail "the user's filter folder holds no copy of the installed filter"
[ -f "$work/data/brelvo/brelvo.dat" ] || fail "the user's copy of the filter did not run (no brelvo.dat beside it)"
[ ! -e "$prefix/$libdir/brelvo.dat" ] || fail "the run wrote its settings into the prefix"

# zbar joins a complete Structured Append set into one record, and in binary
# mode writes it as it is, with no newline after it.
record=$work/record
zbarimg --raw -q -Sbinary "$sheet" >"$record" 2>"$work/zbar-errors" ||
  fail "zbarimg read nothing from the sheet: $(cat "$work/zbar-errors")"
header=$(head -c 64 "$record" | LC_ALL=C grep -a -o -m 1 '^CNTS:TYPE:image/jpeg;LNG:[0-9]*;BODY:' || true)
[ -n "$header" ] || fail "the record does not start with CNTS:TYPE:image/jpeg;LNG:<n>;BODY:"
length=${header#CNTS:TYPE:image/jpeg;LNG:}
length=${length%;BODY:}
body=${#header}
size=$(stat -c %s "$record")
[ "$size" -eq $((body + length + 2)) ] ||
  fail "the record has $size bytes, its header announces $((body + length + 2))"
bytes_at() { tail -c +$(($1 + 1)) "$record" | head -c "$2" | od -An -tx1 | tr -d ' \n'; }
[ "$(bytes_at "$body" 2)" = ffd8 ] || fail "the body does not start a JPEG"
[ "$(bytes_at $((body + length - 2)) 2)" = ffd9 ] || fail "the body does not end a JPEG"
[ "$(bytes_at $((body + length)) 2)" = 3b3b ] || fail "the record does not end with ';;'"
# The installed reader gives back exactly the JPEG inside the record.
"$prefix/bin/brelvo-read" "$sheet" -o "$work/read.jpg" 2>"$work/read-errors" ||
  fail "the installed brelvo-read failed: $(cat "$work/read-errors")"
tail -c +$((body + 1)) "$record" | head -c "$length" | cmp -s - "$work/read.jpg" ||
  fail "brelvo-read's JPEG differs from the record's body"
echo "install_test: the installed brelvo wrote a sheet of $length JPEG bytes that reads back whole"
