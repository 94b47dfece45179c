#include "reader/sampling/blind_patches.h"

#include <algorithm>

namespace {

// A patch is blind where its values span less than this share of the
// symbol's own dark-to-light step: glare that saturates or a deep shadow
// leaves a few levels of noise, a patch of data, light and dark modules.
constexpr double kBlindShare = 0.2;
// Modules each way of the neighbourhood that must be flat for a patch to
// start: five by five modules of data are one colour about once in sixteen
// million, so a clean symbol has no patch.
constexpr int kSeedReach = 2;
// The patch grows by the modules beside it whose own three by three are as flat.
constexpr int kGrowReach = 1;
constexpr int kGrowRounds = 2;

// The median of values, which a patch over part of the fixed patterns moves little.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

// The span of the values over the square of reach modules each way, kept
// whole inside the symbol: at an edge it is moved in rather than cut.
double Span(const std::vector<double>& value, int side, int r, int c, int reach) {
  const int size = 2 * reach + 1;
  const int top = std::clamp(r - reach, 0, side - size), left = std::clamp(c - reach, 0, side - size);
  double low = value[static_cast<std::size_t>(top * side + left)], high = low;
  for (int y = top; y < top + size; ++y)
    for (int x = left; x < left + size; ++x) {
      const double v = value[static_cast<std::size_t>(y * side + x)];
      low = std::min(low, v);
      high = std::max(high, v);
    }
  return high - low;
}

}  // namespace

int MarkBlindModules(const std::vector<double>& value, const std::vector<std::int8_t>& fixed, int side,
                     SampledModules& modules) {
  const std::size_t count = static_cast<std::size_t>(side) * static_cast<std::size_t>(side);
  if (side < 2 * kSeedReach + 1 || value.size() != count || fixed.size() != count || modules.sureness.size() != count) return 0;
  std::vector<double> dark, light;
  for (std::size_t i = 0; i < count; ++i) {
    if (fixed[i] == 1) dark.push_back(value[i]);
    if (fixed[i] == 0) light.push_back(value[i]);
  }
  const double step = Median(light) - Median(dark);
  if (step <= 0) return 0;
  const double flat = kBlindShare * step;
  std::vector<std::uint8_t> blind(count, 0);
  for (int r = 0; r < side; ++r)
    for (int c = 0; c < side; ++c) blind[static_cast<std::size_t>(r * side + c)] = Span(value, side, r, c, kSeedReach) < flat;
  for (int round = 0; round < kGrowRounds; ++round) {
    std::vector<std::uint8_t> grown = blind;
    for (int r = 0; r < side; ++r)
      for (int c = 0; c < side; ++c) {
        const std::size_t at = static_cast<std::size_t>(r * side + c);
        if (blind[at]) continue;
        bool besideBlind = false;
        for (int dr = -1; dr <= 1 && !besideBlind; ++dr)
          for (int dc = -1; dc <= 1 && !besideBlind; ++dc) {
            const int y = r + dr, x = c + dc;
            besideBlind = y >= 0 && x >= 0 && y < side && x < side && blind[static_cast<std::size_t>(y * side + x)];
          }
        if (besideBlind && Span(value, side, r, c, kGrowReach) < flat) grown[at] = 1;
      }
    blind = std::move(grown);
  }
  int marked = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (!blind[i]) continue;
    modules.sureness[i] = 0;
    ++marked;
  }
  return marked;
}
