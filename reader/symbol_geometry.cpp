/*
 * Works out QR symbol sizes two ways. From the table, codewords lead to payload and payload back
 * to version, with 0 passed up for an unknown version or level. From a picture, all forty versions
 * are tried against the timing patterns and the best match is kept. A small helper picks the
 * columns for laying out several symbols.
 */
#include "reader/symbol_geometry.h"

#include <cmath>

namespace {

// Data codewords per version, levels L, M, Q, H (ISO/IEC 18004, table 7).
constexpr std::uint16_t kDataCodewords[40][4] = {
    {19, 16, 13, 9},         {34, 28, 22, 16},        {55, 44, 34, 26},        {80, 64, 48, 36},
    {108, 86, 62, 46},       {136, 108, 76, 60},      {156, 124, 88, 66},      {194, 154, 110, 86},
    {232, 182, 132, 100},    {274, 216, 154, 122},    {324, 254, 180, 140},    {370, 290, 206, 158},
    {428, 334, 244, 180},    {461, 365, 261, 197},    {523, 415, 295, 223},    {589, 453, 325, 253},
    {647, 507, 367, 283},    {721, 563, 397, 313},    {795, 627, 445, 341},    {861, 669, 485, 385},
    {932, 714, 512, 406},    {1006, 782, 568, 442},   {1094, 860, 614, 464},   {1174, 914, 664, 514},
    {1276, 1000, 718, 538},  {1370, 1062, 754, 596},  {1468, 1128, 808, 628},  {1531, 1193, 871, 661},
    {1631, 1267, 911, 701},  {1735, 1373, 985, 745},  {1843, 1455, 1033, 793}, {1955, 1541, 1115, 845},
    {2071, 1631, 1171, 901}, {2191, 1725, 1231, 961}, {2306, 1812, 1286, 986}, {2434, 1914, 1354, 1054},
    {2566, 1992, 1426, 1096}, {2702, 2102, 1502, 1142}, {2812, 2216, 1582, 1222}, {2956, 2334, 1666, 1276},
};

int LevelIndex(char level) {
  switch (level) {
    case 'L': return 0;
    case 'M': return 1;
    case 'Q': return 2;
    case 'H': return 3;
    default: return -1;
  }
}

}  // namespace

int DataCodewords(int version, char level) {
  const int l = LevelIndex(level);
  if (version < 1 || version > 40 || l < 0) return 0;
  return kDataCodewords[version - 1][l];
}

// A Structured Append header takes 20 bits, the byte mode indicator 4 and the length 8, or 16 from
// version 10: 32 or 40 bits. Version 1-L thus holds 19 - 4 = 15 bytes.
int SymbolPayload(int version, char level) {
  const int capacity = DataCodewords(version, level);
  if (capacity == 0) return 0;
  return capacity - (version <= 9 ? 4 : 5);
}

// Capacity grows with every version at a given level, so at most one version fits exactly.
int VersionOfFullPayload(char level, int payload) {
  for (int version = 1; version <= 40; ++version) {
    if (SymbolPayload(version, level) == payload) return version;
  }
  return 0;
}

int GridColumns(int total) {
  if (total <= 1) return 1;
  if (total <= 4) return 2;
  if (total <= 9) return 3;
  return 4;
}

// The first corner must be the symbol's top left, since both timing lines are measured from it.
int VersionFromTiming(const LumPicture& picture, const Quad& quad) {
  if (!IsWholePicture(picture)) return 0;
  const PlanePoint unit[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  Homography toPicture;
  if (!FitHomography(unit, quad.corner, 4, toPicture)) return 0;
  auto dark = [&](double u, double v) {
    const PlanePoint p = MapPoint(toPicture, {u, v});
    const int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
    if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) return -1;
    return picture.pixels[static_cast<std::size_t>(y) * picture.width + x] < 128 ? 1 : 0;
  };
  int best = 0;
  double bestScore = 0;
  for (int version = 1; version <= 40; ++version) {
    const int side = SymbolSide(version);
    int match = 0, count = 0;
    // Row 6 and column 6 between the finder patterns alternate dark and light.
    for (int k = 8; k <= side - 9; ++k) {
      // Samples module centres: at version 1, k = 8 lies 8.5 / 21 along.
      const double along = (k + 0.5) / side, across = 6.5 / side;
      for (int d : {dark(along, across), dark(across, along)}) {
        // Points outside the picture count neither for nor against a version.
        if (d < 0) continue;
        ++count;
        match += d == (k % 2 == 0 ? 1 : 0);
      }
    }
    const double score = count > 0 ? static_cast<double>(match) / count : 0;
    if (score > bestScore) {
      bestScore = score;
      best = version;
    }
  }
  // Version 1 has only 10 samples, so one misread still passes and two do not.
  return bestScore >= 0.9 ? best : 0;
}
