/*
 * Decides each module dark or light in two passes over the symbol. The first splits the modules by
 * the plain mean of their neighbourhood; the second compares each with the midpoint between the
 * average dark and average light value of that split. Tables of running sums turn each
 * neighbourhood sum into four lookups. Neighbourhoods are clipped at the symbol's edges, and the
 * counts shrink with them.
 */
#include "reader/sampling/module_thresholds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Modules of the neighbourhood (each way) whose mean is a module's threshold.
constexpr int kThresholdReach = 4;

// Sums of the modules' values over each square neighbourhood, from one table
// of running sums.
struct NeighbourhoodSums {
  int side = 0;
  // Entry (r, c) sums the values above row r and left of column c, so the extra first row and
  // column stay zero and the edges need no special case.
  std::vector<double> table;
  NeighbourhoodSums(const std::vector<double>& cells, int sideLength)
      : side(sideLength), table(static_cast<std::size_t>((sideLength + 1) * (sideLength + 1)), 0) {
    const int stride = side + 1;
    for (int r = 0; r < side; ++r)
      for (int c = 0; c < side; ++c) {
        table[static_cast<std::size_t>((r + 1) * stride + c + 1)] =
            cells[static_cast<std::size_t>(r * side + c)] + table[static_cast<std::size_t>(r * stride + c + 1)] +
            table[static_cast<std::size_t>((r + 1) * stride + c)] - table[static_cast<std::size_t>(r * stride + c)];
      }
  }
  double around(int r, int c) const {
    const int stride = side + 1;
    const int top = std::max(0, r - kThresholdReach), bottom = std::min(side, r + kThresholdReach + 1);
    const int left = std::max(0, c - kThresholdReach), right = std::min(side, c + kThresholdReach + 1);
    return table[static_cast<std::size_t>(bottom * stride + right)] - table[static_cast<std::size_t>(top * stride + right)] -
           table[static_cast<std::size_t>(bottom * stride + left)] + table[static_cast<std::size_t>(top * stride + left)];
  }
};

// Must clip exactly as around does, or the means near the edges go wrong. At side 21 a corner
// module counts 5 x 5 = 25, an inner one 9 x 9 = 81.
double NeighbourhoodCount(int side, int r, int c) {
  const int top = std::max(0, r - kThresholdReach), bottom = std::min(side, r + kThresholdReach + 1);
  const int left = std::max(0, c - kThresholdReach), right = std::min(side, c + kThresholdReach + 1);
  return static_cast<double>((bottom - top) * (right - left));
}

}  // namespace

void ThresholdModules(const std::vector<double>& value, int side, SampledModules& modules) {
  const std::size_t count = static_cast<std::size_t>(side * side);
  const NeighbourhoodSums sums(value, side);
  std::vector<double> darkValue(count, 0), darkCount(count, 0), lightValue(count, 0);
  for (int r = 0; r < side; ++r)
    for (int c = 0; c < side; ++c) {
      const std::size_t at = static_cast<std::size_t>(r * side + c);
      const bool dark = value[at] < sums.around(r, c) / NeighbourhoodCount(side, r, c);
      darkValue[at] = dark ? value[at] : 0;
      darkCount[at] = dark ? 1 : 0;
      lightValue[at] = dark ? 0 : value[at];
    }
  const NeighbourhoodSums darkSums(darkValue, side), darkCounts(darkCount, side), lightSums(lightValue, side);
  modules.dark.resize(count);
  modules.sureness.resize(count);
  for (int r = 0; r < side; ++r)
    for (int c = 0; c < side; ++c) {
      const std::size_t at = static_cast<std::size_t>(r * side + c);
      const double all = NeighbourhoodCount(side, r, c), darks = darkCounts.around(r, c);
      const double mean = sums.around(r, c) / all;
      // A neighbourhood all of one kind has no level for the other, so the mean stands in and
      // nothing is divided by zero.
      const double darkLevel = darks > 0 ? darkSums.around(r, c) / darks : mean;
      const double lightLevel = darks < all ? lightSums.around(r, c) / (all - darks) : mean;
      const double threshold = (darkLevel + lightLevel) / 2;
      // The floor of 4 keeps a nearly flat neighbourhood from looking sure. With levels 60 and 180
      // the threshold is 120 and the half step 60, so a value of 90 is dark with sureness 30 / 60
      // x 255, cut to 127.
      const double halfStep = std::max((lightLevel - darkLevel) / 2, 4.0);
      modules.dark[at] = value[at] < threshold ? 1 : 0;
      modules.sureness[at] = static_cast<std::uint8_t>(std::clamp(std::fabs(value[at] - threshold) / halfStep * 255, 0.0, 255.0));
    }
}
