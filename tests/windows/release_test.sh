#!/usr/bin/env bash
# The Windows release, made twice by scripts/make-release in two build
# directories under WORK: the ZIP and the debug file are the same bytes both
# times; the ZIP holds exactly the DLL, the README and the licences; its DLL is
# stripped, names its debug file, says Windows XP in its header and exports
# the two names; the debug file holds the debug information.
#   bash tests/windows/release_test.sh WORK
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
work=${1:?usage: release_test.sh WORK}
rm -rf "$work"
mkdir -p "$work"
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

zips=()
for side in first second; do
  zip=$(bash "$here/scripts/make-release" "$work/$side" | tail -n1)
  [ -f "$zip" ] || { echo "FAILED: make-release gave no ZIP ($zip)" >&2; exit 1; }
  zips+=("$zip")
done
name=$(basename "${zips[0]}" .zip)
case "$name" in brelvo-*-win32) ;; *) fail "the ZIP is called $name.zip" ;; esac
cmp "${zips[0]}" "${zips[1]}" || fail "the two ZIPs differ"
cmp "$work/first/release/$name.dll.debug" "$work/second/release/$name.dll.debug" || fail "the two debug files differ"

listed=$(unzip -Z1 "${zips[0]}" | tr '\n' ' ')
[ "$listed" = "brelvo.dll README.txt LICENSE.txt licenses/libjpeg-turbo.txt " ] || fail "the ZIP holds: $listed"

unpacked=$work/unpacked
mkdir -p "$unpacked"
unzip -q "${zips[0]}" -d "$unpacked"
objdump=i686-w64-mingw32-objdump
sections=$("$objdump" -h "$unpacked/brelvo.dll")
if grep -q '\.debug_' <<<"$sections"; then fail "the DLL in the ZIP keeps debug sections"; fi
grep -q '\.gnu_debuglink' <<<"$sections" || fail "the DLL in the ZIP names no debug file"
link=$(i686-w64-mingw32-objcopy --dump-section .gnu_debuglink=/dev/stdout "$unpacked/brelvo.dll" | tr -d '\0' | head -c 64 || true)
case "$link" in "$name.dll.debug"*) ;; *) fail "the debug link names '$link'" ;; esac
grep -q '\.debug_info' <<<"$("$objdump" -h "$work/first/release/$name.dll.debug")" ||
  fail "the debug file holds no debug information"
header=$("$objdump" -p "$unpacked/brelvo.dll")
grep -q $'MajorSubsystemVersion\t5' <<<"$header" && grep -q $'MinorSubsystemVersion\t1' <<<"$header" ||
  fail "the DLL's header does not say Windows XP (5.1)"
exports=$(awk '/\[Ordinal\/Name Pointer\] Table/{on=1; next} on && /\[/{print $NF} on && !/\[/{exit}' <<<"$header" | tr '\n' ' ')
[ "$exports" = "FilterGetTitle FilterProc " ] || fail "the DLL exports: $exports"
# Both languages in the README, as UTF-8 that Notepad recognises.
readme=$unpacked/README.txt
[ "$(head -c 3 "$readme" | od -An -tx1 | tr -d ' ')" = efbbbf ] || fail "README.txt has no UTF-8 byte order mark"
grep -q 'インストール' "$readme" && grep -q 'Installing' "$readme" || fail "README.txt lacks a language"
for part in 'Removing it' 'Where its files go' 'Windows XP' '__cdecl'; do
  grep -q "$part" "$readme" || fail "README.txt says nothing of '$part'"
done

ls -l "${zips[0]}" "$work/first/release/$name.dll.debug" "$unpacked/brelvo.dll" "$work/first/bin/brelvo.dll"
[ "$failures" -eq 0 ] || exit 1
echo "the release is the same twice: $name.zip"
