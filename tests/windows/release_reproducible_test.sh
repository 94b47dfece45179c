#!/usr/bin/env bash
# The same sources give the same release in any folder: builds the Windows
# release twice, from libjpeg-turbo up (scripts/build-windows-jpeg), in two
# fresh build folders of different names and lengths, and compares the DLL,
# its debug file and the ZIP byte for byte. A COFF file symbol keeps only the
# first 18 characters of a path, so the two folders differ from the sixth on:
# a build path left anywhere shows.
#   bash release_reproducible_test.sh SOURCE_DIR JPEG_SOURCE_CACHE VERSION
set -euo pipefail
source_dir=$1 cache=$2 version=$3
jobs=${BRELVO_JOBS:-4}
# The one unpacked source that scripts/build-windows keeps in its cache.
jpeg_source=$(find "$cache" -mindepth 1 -maxdepth 1 -type d -name 'libjpeg-turbo-*' 2>/dev/null | head -n 1)
[ -f "$jpeg_source/CMakeLists.txt" ] || { echo "no libjpeg-turbo source in $cache (bash scripts/build-windows)" >&2; exit 1; }
command -v i686-w64-mingw32-g++ >/dev/null || { echo "no cross toolchain (bash scripts/install-deps windows)" >&2; exit 1; }

builds=()
cleanup() { rm -rf "${builds[@]}"; }
trap cleanup EXIT
builds+=("$(mktemp -d /tmp/r.XXXXXX)")
builds+=("$(mktemp -d /tmp/brelvo-second-release.XXXXXX)")
for build in "${builds[@]}"; do
  bash "$source_dir/scripts/build-windows-jpeg" "$jpeg_source" "$build/deps" "$jobs"
  cmake -S "$source_dir" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-w64-i686.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DJPEG_INCLUDE_DIR="$build/deps/include" -DJPEG_LIBRARY="$build/deps/lib/libjpeg.a" \
    >/dev/null
  cmake --build "$build" --target brelvo_release -j "$jobs" >/dev/null
done

status=0
for file in bin/brelvo.dll release/brelvo.dll.debug "release/brelvo-$version-win32.zip"; do
  first=${builds[0]}/$file second=${builds[1]}/$file
  if [ ! -f "$first" ] || [ ! -f "$second" ]; then
    echo "FAIL: $file was not made" >&2
    status=1
  elif ! cmp -s "$first" "$second"; then
    echo "FAIL: $file differs between the builds in ${builds[0]} and ${builds[1]}; the first differing bytes (offset, octal):" >&2
    cmp -l "$first" "$second" | head -n 8 >&2 || true
    status=1
  else
    echo "same bytes: $file ($(stat -c %s "$first") bytes)"
  fi
done
exit "$status"
