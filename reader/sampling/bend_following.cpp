#include "reader/sampling/bend_following.h"

#include <algorithm>
#include <cmath>

#include "reader/picture/pattern_fit.h"

namespace {

// Modules each way of a tile.
constexpr int kTile = 4;
// Offsets tried around a tile's prediction, in modules each way, and the step.
constexpr double kReach = 0.5;
constexpr double kStep = 0.125;
// What moving off the prediction costs, against the contrast won: a tile of
// one colour shows nothing and stays where its neighbours put it.
constexpr double kMovePenalty = 0.05;
// How far across their line the timing patterns are looked for, in modules.
constexpr double kTimingReach = 1.5;

struct Offset {
  double du = 0, dv = 0;
};

PlanePoint ModuleCentre(const CellMappings& cells, double u, double v) {
  const Homography& h = cells.maps[static_cast<std::size_t>(cells.cellOf(v) * cells.cells + cells.cellOf(u))];
  return Apply(h, u, v);
}

// The spread of the tile's module centres' values, moved by offset: the
// larger, the nearer the centres fall to the modules' middles.
double Contrast(const LumPicture& p, const CellMappings& cells, int side, int tileRow, int tileColumn, Offset offset) {
  double sum = 0, squares = 0;
  int count = 0;
  for (int r = tileRow * kTile; r < std::min(side, (tileRow + 1) * kTile); ++r)
    for (int c = tileColumn * kTile; c < std::min(side, (tileColumn + 1) * kTile); ++c) {
      const PlanePoint q = ModuleCentre(cells, c + 0.5 + offset.du, r + 0.5 + offset.dv);
      const double v = Pixel(p, q.x, q.y);
      sum += v;
      squares += v * v;
      ++count;
    }
  if (count == 0) return 0;
  const double mean = sum / count;
  return squares / count - mean * mean;
}

// The tile's offset, searched around predicted.
Offset FindTileOffset(const LumPicture& p, const CellMappings& cells, int side, int row, int column, Offset predicted) {
  const double still = Contrast(p, cells, side, row, column, predicted);
  Offset best = predicted;
  double bestScore = still;
  for (double du = -kReach; du <= kReach + 1e-9; du += kStep)
    for (double dv = -kReach; dv <= kReach + 1e-9; dv += kStep) {
      const Offset tried{predicted.du + du, predicted.dv + dv};
      const double score = Contrast(p, cells, side, row, column, tried) - kMovePenalty * still * (du * du + dv * dv);
      if (score > bestScore) bestScore = score, best = tried;
    }
  return best;
}

// How far across the timing pattern's line the modules of each tile along
// it lie: the timing pattern alternates where the data beside it does not,
// so a module or more off shows as clearly as a fraction. top: the top
// timing pattern (its tiles are columns, the offset down); else the left one
// (rows, the offset across). Tiles without timing modules (the finders') keep 0.
std::vector<double> TimingOffsets(const LumPicture& p, const CellMappings& cells, int side, int tiles, bool top) {
  std::vector<double> offsets(static_cast<std::size_t>(tiles), 0);
  for (int t = 0; t < tiles; ++t) {
    const int first = std::max(8, t * kTile), last = std::min(side - 9, (t + 1) * kTile - 1);
    if (last - first < 2) continue;
    double best = 0, bestScore = -1e18;
    for (double d = -kTimingReach; d <= kTimingReach + 1e-9; d += kStep) {
      double score = 0;
      for (int k = first; k <= last; ++k) {
        const PlanePoint q = top ? ModuleCentre(cells, k + 0.5, 6.5 + d) : ModuleCentre(cells, 6.5 + d, k + 0.5);
        score += (k % 2 == 0 ? -1 : 1) * Pixel(p, q.x, q.y);
      }
      score -= kMovePenalty * std::fabs(score) * d * d;
      if (score > bestScore) bestScore = score, best = d;
    }
    offsets[static_cast<std::size_t>(t)] = best;
  }
  return offsets;
}

// The median of a tile's offset and its eight neighbours', each way: one
// tile misled by its data is outvoted.
std::vector<Offset> Smoothed(const std::vector<Offset>& offsets, int tiles) {
  std::vector<Offset> smooth(offsets.size());
  for (int r = 0; r < tiles; ++r)
    for (int c = 0; c < tiles; ++c) {
      std::vector<double> u, v;
      for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc) {
          const int y = std::clamp(r + dr, 0, tiles - 1), x = std::clamp(c + dc, 0, tiles - 1);
          u.push_back(offsets[static_cast<std::size_t>(y * tiles + x)].du);
          v.push_back(offsets[static_cast<std::size_t>(y * tiles + x)].dv);
        }
      std::nth_element(u.begin(), u.begin() + 4, u.end());
      std::nth_element(v.begin(), v.begin() + 4, v.end());
      smooth[static_cast<std::size_t>(r * tiles + c)] = {u[4], v[4]};
    }
  return smooth;
}

// The offset at module coordinate (u, v), between the tiles' middles.
Offset OffsetAt(const std::vector<Offset>& offsets, int tiles, double u, double v) {
  const double x = std::clamp(u / kTile - 0.5, 0.0, tiles - 1.0), y = std::clamp(v / kTile - 0.5, 0.0, tiles - 1.0);
  const int x0 = std::min(static_cast<int>(x), tiles - 1), y0 = std::min(static_cast<int>(y), tiles - 1);
  const int x1 = std::min(x0 + 1, tiles - 1), y1 = std::min(y0 + 1, tiles - 1);
  const double fx = x - x0, fy = y - y0;
  auto at = [&](int yy, int xx) { return offsets[static_cast<std::size_t>(yy * tiles + xx)]; };
  Offset o;
  o.du = (1 - fy) * ((1 - fx) * at(y0, x0).du + fx * at(y0, x1).du) + fy * ((1 - fx) * at(y1, x0).du + fx * at(y1, x1).du);
  o.dv = (1 - fy) * ((1 - fx) * at(y0, x0).dv + fx * at(y0, x1).dv) + fy * ((1 - fx) * at(y1, x0).dv + fx * at(y1, x1).dv);
  return o;
}

}  // namespace

std::vector<double> ReadFollowingBends(const LumPicture& p, const CellMappings& cells, int side, int border) {
  const int tiles = (side + kTile - 1) / kTile;
  // A fold across the rows shows in the top timing pattern and moves every
  // row alike; one across the columns, in the left one: each tile is looked
  // for where both put it.
  const std::vector<double> down = TimingOffsets(p, cells, side, tiles, true);
  const std::vector<double> across = TimingOffsets(p, cells, side, tiles, false);
  std::vector<Offset> offsets(static_cast<std::size_t>(tiles * tiles));
  for (int r = 0; r < tiles; ++r)
    for (int c = 0; c < tiles; ++c) {
      const Offset predicted{across[static_cast<std::size_t>(r)], down[static_cast<std::size_t>(c)]};
      offsets[static_cast<std::size_t>(r * tiles + c)] = FindTileOffset(p, cells, side, r, c, predicted);
    }
  offsets = Smoothed(offsets, tiles);
  const int span = side + 2 * border;
  std::vector<double> value(static_cast<std::size_t>(span * span));
  for (int r = -border; r < side + border; ++r)
    for (int c = -border; c < side + border; ++c) {
      const Offset o = OffsetAt(offsets, tiles, c + 0.5, r + 0.5);
      double sum = 0;
      const PlanePoint centre = ModuleCentre(cells, c + 0.5 + o.du, r + 0.5 + o.dv);
      sum += 2 * Pixel(p, centre.x, centre.y);
      for (auto [du, dv] : {std::pair{-0.2, 0.0}, std::pair{0.2, 0.0}, std::pair{0.0, -0.2}, std::pair{0.0, 0.2}}) {
        const PlanePoint q = ModuleCentre(cells, c + 0.5 + o.du + du, r + 0.5 + o.dv + dv);
        sum += Pixel(p, q.x, q.y);
      }
      value[static_cast<std::size_t>((r + border) * span + c + border)] = sum / 6;
    }
  return value;
}
