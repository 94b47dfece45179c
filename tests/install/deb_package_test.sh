#!/usr/bin/env bash
# The Debian package that CPack makes of a build: the files it installs, the
# packages it depends on, and the program in it, unpacked into a root of its
# own, turning the sample picture into a sheet that reads back.
#   deb_package_test.sh BUILD_DIR
set -euo pipefail
build=$1

fail() {
  echo "deb_package_test: $*" >&2
  exit 1
}
for tool in cpack dpkg-deb dpkg-shlibdeps apt-get zbarimg; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps installs it)"
done

work=$(mktemp -d "$build/deb-package-test.XXXXXX")
trap 'rm -rf "$work"' EXIT

# As a distribution packages it: under /usr.
(cd "$build" && cpack -G DEB -B "$work/out" -D CPACK_PACKAGING_INSTALL_PREFIX=/usr) >"$work/cpack.log" 2>&1 ||
  fail "cpack failed: $(cat "$work/cpack.log")"
packages=("$work"/out/brelvo_*.deb)
[ ${#packages[@]} -eq 1 ] && [ -f "${packages[0]}" ] || fail "cpack made no single brelvo_*.deb: $(ls "$work/out")"
deb=${packages[0]}

[ "$(dpkg-deb -f "$deb" Package)" = brelvo ] || fail "the package is not named brelvo"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$(dpkg --print-architecture)" ] || fail "the package is for another architecture"

# Exactly these files, nothing from the build tree or the tests.
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort)
expected=$(printf '%s\n' ./usr/bin/brelvo ./usr/bin/brelvo-read ./usr/lib/brelvo/libbrelvo-platform.so \
  ./usr/lib/brelvo/libbrelvo-platform-gtk.so ./usr/lib/brelvo/libbrelvo.so \
  ./usr/share/brelvo/sample.png ./usr/share/man/man1/brelvo.1 ./usr/share/man/man1/brelvo-read.1 ./usr/share/applications/brelvo.desktop \
  ./usr/share/icons/hicolor/scalable/apps/brelvo.svg | sort)
[ "$files" = "$expected" ] || fail "the package holds other files than expected:
$(diff <(echo "$expected") <(echo "$files"))"

# Every shared library the program and the filter need from the system is a
# declared dependency; the private platform library is in the package.
depends=$(dpkg-deb -f "$deb" Depends)
names=$(echo "$depends" | tr ',|' '\n\n' | sed -E 's/^ *([^ ]+).*/\1/')
for package in libc6 libstdc++6 libjpeg62-turbo libgdk-pixbuf-2.0-0; do
  echo "$names" | grep -qxF "$package" || fail "Depends lacks $package: '$depends'"
done
echo "$depends" | grep -q brelvo && fail "Depends names a library of the package itself: '$depends'"

# apt would install it here as it stands: its dependencies are met (a
# simulation, which changes nothing).
apt-get install -s --no-install-recommends "$deb" >"$work/apt.log" 2>&1 ||
  fail "apt-get cannot install the package: $(tail -5 "$work/apt.log")"
grep -q '^Inst brelvo ' "$work/apt.log" || fail "apt-get would not install brelvo: $(tail -5 "$work/apt.log")"

# The program in it runs from where it is unpacked, with the filter and the
# platform library of the package.
root=$work/root
dpkg-deb -x "$deb" "$root"
mkdir "$work/run"
(cd "$work/run" && XDG_DATA_HOME=$work/data env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/brelvo" -q) || fail "the packaged brelvo failed"
cmp -s "$work/data/brelvo/libbrelvo.so" "$root/usr/lib/brelvo/libbrelvo.so" ||
  fail "the packaged brelvo did not run the packaged filter"
record=$(zbarimg --raw -q -Sbinary "$work/run/sample-sheet.png" | head -c 25)
[ "$record" = "CNTS:TYPE:image/jpeg;LNG:" ] || fail "the packaged brelvo's sheet does not read back: '$record'"
version=$("$root/usr/bin/brelvo" --version --filter "$root/usr/lib/brelvo/libbrelvo.so" | head -1)
[ "$version" = "brelvo $(dpkg-deb -f "$deb" Version)" ] || fail "the program says '$version', the package another version"
echo "deb_package_test: $(basename "$deb") holds the program, the filter and the manual page; Depends: $depends"
