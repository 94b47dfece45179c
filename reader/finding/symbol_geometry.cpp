/*
 * Ties a QR version to the bytes its symbol carries, in both directions through one table lookup,
 * and chooses the sheet's columns. Separately, it measures a version from pixels and four corners
 * alone. Versions and capacities use 0 for no answer.
 */
#include "reader/finding/symbol_geometry.h"

#include <cmath>

#include "reader/sampling/symbol_layout.h"

int DataCodewords(int version, char level) { return SplitOf(version, IndexOfLevel(level)).dataCodewords; }

int SymbolPayload(int version, char level) {
  const int capacity = DataCodewords(version, level);
  if (capacity == 0) return 0;
  // Headers take 20 bits, plus 4 for the mode and 8 or 16 for the count: 32 or 40 bits, so 4 or 5
  // bytes.
  return capacity - (version <= 9 ? 4 : 5);
}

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
      const double along = (k + 0.5) / side, across = 6.5 / side;
      for (int d : {dark(along, across), dark(across, along)}) {
        // Modules outside the picture count neither way, so a cut-off symbol is judged by what
        // shows.
        if (d < 0) continue;
        ++count;
        match += d == (k % 2 == 0 ? 1 : 0);
      }
    }
    const double score = count > 0 ? static_cast<double>(match) / count : 0;
    // Strictly greater, so a tie keeps the smaller version.
    if (score > bestScore) {
      bestScore = score;
      best = version;
    }
  }
  // Version 1 gives 10 samples (k 8 to 12, twice), so one misread still passes at 0.9.
  return bestScore >= 0.9 ? best : 0;
}
