/*
 * Works out from a version which modules are function patterns, which colours are the same in
 * every symbol, and in what order the remaining modules carry codeword bits. It also turns format
 * and version words read from a picture back into values, by the nearest match in the encoder's
 * tables. DataPath relies on the map FunctionModules gives for the same version. Modules are
 * numbered row x side + column throughout.
 */
#include "reader/sampling/symbol_layout.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

#include "qr/symbol_tables.h"

namespace {

// Version 1 has 21 modules a side and each further version four more, up to 177 at version 40.
int Side(int version) { return 4 * version + 17; }

// Marks the rows [top, top + height) x columns [left, left + width) as function modules.
void Cover(std::vector<std::uint8_t>& map, int side, int top, int left, int height, int width) {
  for (int r = top; r < top + height; ++r)
    for (int c = left; c < left + width; ++c) {
      if (r >= 0 && c >= 0 && r < side && c < side) map[static_cast<std::size_t>(r * side + c)] = 1;
    }
}

}  // namespace

int IndexOfLevel(char level) {
  switch (level) {
    case 'L': return 0;
    case 'M': return 1;
    case 'Q': return 2;
    case 'H': return 3;
    default: return -1;
  }
}

char LevelOfIndex(int levelIndex) { return levelIndex >= 0 && levelIndex < 4 ? "LMQH"[levelIndex] : '?'; }

BlockSplit SplitOf(int version, int levelIndex) {
  BlockSplit split;
  if (version < 1 || version > kVersionCount || levelIndex < 0 || levelIndex >= kLevelCount) return split;
  const SymbolSpec& spec = SymbolSpecTable[static_cast<std::size_t>((version - 1) * kLevelCount + levelIndex)];
  split.dataCodewords = spec.dataCodewords;
  split.shortBlocks = spec.shortBlockCount;
  split.longBlocks = spec.longBlockCount;
  split.shortLength = spec.shortBlockLength;
  split.eccLength = EccLengthTable[static_cast<std::size_t>(spec.eccIndex)];
  return split;
}

std::vector<std::uint8_t> FunctionModules(int version) {
  if (version < 1 || version > kVersionCount) return {};
  const int side = Side(version);
  std::vector<std::uint8_t> map(static_cast<std::size_t>(side * side), 0);
  // Finders with their separators and the format areas beside them.
  Cover(map, side, 0, 0, 9, 9);
  // Only eight columns wide, seven of finder and one of separator; the ninth row holds format
  // information.
  Cover(map, side, 0, side - 8, 9, 8);
  Cover(map, side, side - 8, 0, 8, 9);
  // Timing.
  Cover(map, side, 6, 0, 1, side);
  Cover(map, side, 0, 6, side, 1);
  const auto& centres = AlignmentTable[static_cast<std::size_t>(version - 1)];
  // The first entry is the number of centre coordinates, and the coordinates themselves follow
  // from index 1.
  const int count = centres[0];
  for (int i = 1; i <= count; ++i)
    for (int j = 1; j <= count; ++j) {
      const int row = centres[static_cast<std::size_t>(j)], column = centres[static_cast<std::size_t>(i)];
      // The three places under a finder carry none.
      if ((i == 1 && j == 1) || (i == 1 && j == count) || (i == count && j == 1)) continue;
      Cover(map, side, row - 2, column - 2, 5, 5);
    }
  // From version 7 on, two blocks of 3 x 6 modules hold the 18 bits of version information, one
  // above the bottom left finder and one left of the top right one.
  if (version >= 7) {
    Cover(map, side, side - 11, 0, 3, 6);
    Cover(map, side, 0, side - 11, 6, 3);
  }
  return map;
}

std::vector<std::int8_t> FixedModules(int version) {
  if (version < 1 || version > kVersionCount) return {};
  const int side = Side(version);
  // Whatever is not set below stays -1. That includes the format and version areas, which
  // FunctionModules covers but whose colours vary from symbol to symbol.
  std::vector<std::int8_t> map(static_cast<std::size_t>(side * side), -1);
  // The bounds check is needed: a finder's separator ring has reach 4 around centre 3 and so
  // starts at -1, outside the symbol.
  auto set = [&](int r, int c, int dark) {
    if (r >= 0 && c >= 0 && r < side && c < side) map[static_cast<std::size_t>(r * side + c)] = static_cast<std::int8_t>(dark);
  };
  // Rings out from a centre: the finder's dark, light, dark, its separator
  // light; the alignment pattern's dark, light, dark.
  auto rings = [&](int row, int column, int reach, auto darkAt) {
    for (int dr = -reach; dr <= reach; ++dr)
      for (int dc = -reach; dc <= reach; ++dc) set(row + dr, column + dc, darkAt(std::max(std::abs(dr), std::abs(dc))));
  };
  // A ring is the larger of the row and column distances, so it is square: 0 and 1 form the dark 3
  // x 3 core, 2 is light, 3 the dark frame, 4 the light separator.
  auto finder = [](int ring) { return ring <= 1 || ring == 3 ? 1 : 0; };
  rings(3, 3, 4, finder);
  rings(3, side - 4, 4, finder);
  rings(side - 4, 3, 4, finder);
  for (int k = 8; k <= side - 9; ++k) {
    set(6, k, k % 2 == 0);
    set(k, 6, k % 2 == 0);
  }
  const auto& centres = AlignmentTable[static_cast<std::size_t>(version - 1)];
  const int count = centres[0];
  for (int i = 1; i <= count; ++i)
    for (int j = 1; j <= count; ++j) {
      if ((i == 1 && j == 1) || (i == 1 && j == count) || (i == count && j == 1)) continue;
      rings(centres[static_cast<std::size_t>(j)], centres[static_cast<std::size_t>(i)], 2, [](int ring) { return ring == 1 ? 0 : 1; });
    }
  // The one module beside the bottom left finder that is always dark.
  set(side - 8, 8, 1);
  return map;
}

std::vector<int> DataPath(int version, const std::vector<std::uint8_t>& functionModules) {
  const int side = Side(version);
  // The size check refuses a map made for another version, which would be indexed wrongly below.
  if (version < 1 || version > kVersionCount || functionModules.size() != static_cast<std::size_t>(side * side)) return {};
  std::vector<int> path;
  path.reserve(static_cast<std::size_t>(side * side));
  bool upward = true;
  for (int right = side - 1; right > 0; right -= 2) {
    // The shift also sets the pairs that follow: 5 and 4, 3 and 2, 1 and 0, so column 0 is still
    // reached.
    if (right == 6) right = 5;  // the vertical timing column is passed over
    for (int step = 0; step < side; ++step) {
      const int row = upward ? side - 1 - step : step;
      for (int column : {right, right - 1}) {
        if (functionModules[static_cast<std::size_t>(row * side + column)] == 0) path.push_back(row * side + column);
      }
    }
    upward = !upward;
  }
  // The codewords fill whole bytes; what is left over is remainder.
  path.resize(path.size() / 8 * 8);
  // Version 2 has 359 data modules; 352 are kept for its 44 codewords and 7 dropped.
  return path;
}

void FormatBitPlaces(int side, int bit, int places[2][2]) {
  // In column 8: rows 0 to 5, 7, 8, then the bottom seven.
  const int row = bit <= 5 ? bit : bit == 6 ? 7 : bit == 7 ? 8 : side - 15 + bit;
  // In row 8: the right eight from the edge inwards, then 7 and 5 down to 0.
  const int column = bit <= 7 ? side - 1 - bit : bit == 8 ? 7 : 14 - bit;
  // The two copies lie apart, so damage to one can spare the other. At side 21, bit 8 sits at (14,
  // 8) and (8, 7).
  places[0][0] = row;
  places[0][1] = 8;
  places[1][0] = 8;
  places[1][1] = column;
}

// The second place is the first with row and column swapped. At side 45, bit 4 sits at (35, 1) and
// (1, 35).
void VersionBitPlaces(int side, int bit, int places[2][2]) {
  places[0][0] = side - 11 + bit % 3;
  places[0][1] = bit / 3;
  places[1][0] = bit / 3;
  places[1][1] = side - 11 + bit % 3;
}

int DecodeFormatInfo(std::uint32_t first, std::uint32_t second, int levelIndex, FormatInfo& format) {
  format = {};
  int bestSum = 99;
  for (int level = 0; level < kLevelCount; ++level) {
    if (levelIndex >= 0 && level != levelIndex) continue;
    for (int mask = 0; mask < 8; ++mask) {
      const std::uint32_t word = FormatInfoTable[static_cast<std::size_t>(level * 8 + mask)];
      const int a = std::popcount(word ^ first), b = std::popcount(word ^ second);
      const int nearer = a < b ? a : b;
      // The nearer copy decides, so a ruined one does no harm by itself; the sum of both distances
      // only breaks ties. Distances 1 and 6 beat 2 and 2, but lose to 1 and 4.
      if (nearer < format.distance || (nearer == format.distance && a + b < bestSum)) {
        format = {level, mask, nearer};
        bestSum = a + b;
      }
    }
  }
  // format holds the nearest word tried even when this returns 0, so its fields count only after a
  // 1.
  return format.distance <= 3 ? 1 : 0;
}

int DecodeVersionInfo(std::uint32_t first, std::uint32_t second) {
  int best = 0, bestDistance = 99;
  // Smaller versions carry no version information, though the table is still indexed from version
  // 1.
  for (int version = 7; version <= kVersionCount; ++version) {
    const std::uint32_t word = VersionInfoTable[static_cast<std::size_t>(version - 1)];
    const int a = std::popcount(word ^ first), b = std::popcount(word ^ second);
    const int nearer = a < b ? a : b;
    if (nearer < bestDistance) {
      bestDistance = nearer;
      best = version;
    }
  }
  return bestDistance <= 3 ? best : 0;
}
