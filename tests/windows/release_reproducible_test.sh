#!/usr/bin/env bash
# The same sources give the same release twice: builds the Windows release in
# two fresh build folders of different names and lengths, with the libjpeg of
# scripts/build-windows, and compares the DLL, its debug file and the ZIP byte
# for byte.
#   bash release_reproducible_test.sh SOURCE_DIR JPEG_PREFIX WORK_DIR VERSION
set -euo pipefail
source_dir=$1 deps=$2 work=$3 version=$4
[ -f "$deps/lib/libjpeg.a" ] || { echo "no cross-built libjpeg in $deps (bash scripts/build-windows)" >&2; exit 1; }
command -v i686-w64-mingw32-g++ >/dev/null || { echo "no cross toolchain (bash scripts/install-deps windows)" >&2; exit 1; }

rm -rf "$work"
builds=("$work/first" "$work/the-second-build")
for build in "${builds[@]}"; do
  cmake -S "$source_dir" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-w64-i686.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DJPEG_INCLUDE_DIR="$deps/include" -DJPEG_LIBRARY="$deps/lib/libjpeg.a" >/dev/null
  cmake --build "$build" --target brelvo_release -j 4 >/dev/null
done

status=0
for file in bin/brelvo.dll release/brelvo.dll.debug "release/brelvo-$version-win32.zip"; do
  first=${builds[0]}/$file second=${builds[1]}/$file
  if [ ! -f "$first" ] || [ ! -f "$second" ]; then
    echo "FAIL: $file was not made" >&2
    status=1
  elif ! cmp -s "$first" "$second"; then
    echo "FAIL: $file differs between the two builds; the first differing bytes (offset, octal):" >&2
    cmp -l "$first" "$second" | head -n 8 >&2 || true
    status=1
  else
    echo "same bytes: $file ($(stat -c %s "$first") bytes)"
  fi
done
[ "$status" -eq 0 ] && rm -rf "$work"
exit "$status"
