#include "reader/sampling/timing_anchors.h"

#include <algorithm>
#include <cmath>

#include "reader/picture/pattern_fit.h"

namespace {

// Modules each side of the one followed that its window takes in.
constexpr int kWindow = 3;
// How far the line may move from one module to the next, in modules each
// way, and the step it is searched in: a fold of slope 0.35 moves it 0.35.
constexpr double kStepReach = 0.35;
constexpr double kStep = 0.07;
// Where the line starts, beside the top left finder, the grid as laid may
// already be this far off.
constexpr double kStartAlong = 0.5, kStartAcross = 1.05;
// An offset further than this from the median of its neighbours' is a
// window misled by the data beside the line: it takes the median.
constexpr double kNeighbourDisagreement = 0.3;
constexpr int kNeighbours = 3;
// The share of the windows that must alternate module by module.
constexpr double kFollowedShare = 0.7;

PlanePoint At(const CellMappings& cells, double u, double v) {
  const Homography& h = cells.maps[static_cast<std::size_t>(cells.cellOf(v) * cells.cells + cells.cellOf(u))];
  return Apply(h, u, v);
}

// How clearly the modules k - kWindow to k + kWindow of the line alternate,
// dark on even modules, each moved by offset: the larger, the nearer the
// centres fall to the modules' middles.
double Alternation(const LumPicture& p, const CellMappings& cells, bool top, int k, PlanePoint offset) {
  double score = 0;
  for (int j = k - kWindow; j <= k + kWindow; ++j) {
    const PlanePoint q = top ? At(cells, j + 0.5 + offset.x, 6.5 + offset.y) : At(cells, 6.5 + offset.x, j + 0.5 + offset.y);
    score += (j % 2 == 0 ? -1 : 1) * Pixel(p, q.x, q.y);
  }
  return score;
}

// Whether the window's modules, moved by offset, alternate module by
// module: data beside the line that a search made look like it rarely does.
bool Alternates(const LumPicture& p, const CellMappings& cells, bool top, int k, PlanePoint offset) {
  double previous = 0;
  for (int j = k - kWindow; j <= k + kWindow; ++j) {
    const PlanePoint q = top ? At(cells, j + 0.5 + offset.x, 6.5 + offset.y) : At(cells, 6.5 + offset.x, j + 0.5 + offset.y);
    const double value = Pixel(p, q.x, q.y);
    // Dark on even modules: each darker than the light one before it, each light one lighter.
    if (j > k - kWindow && (j % 2 == 0 ? value >= previous : value <= previous)) return false;
    previous = value;
  }
  return true;
}

// The offset of module k's window searched around from, within reach along
// the line and across it.
PlanePoint SearchWindow(const LumPicture& p, const CellMappings& cells, bool top, int k, PlanePoint from, double along,
                        double across, double& best) {
  const double reachX = top ? along : across, reachY = top ? across : along;
  PlanePoint found = from;
  best = -1e300;
  for (double dy = -reachY; dy <= reachY + 1e-9; dy += kStep)
    for (double dx = -reachX; dx <= reachX + 1e-9; dx += kStep) {
      const PlanePoint tried{from.x + dx, from.y + dy};
      const double score = Alternation(p, cells, top, k, tried);
      if (score > best) best = score, found = tried;
    }
  return found;
}

// Each offset that strays from its neighbours' median takes the median,
// then each the mean of itself and its two neighbours, against the windows' jitter.
void DropStrays(std::vector<PlanePoint>& offsets, int first, int last) {
  const std::vector<PlanePoint> kept = offsets;
  for (int k = first; k <= last; ++k) {
    std::vector<double> xs, ys;
    for (int j = std::max(first, k - kNeighbours); j <= std::min(last, k + kNeighbours); ++j) {
      xs.push_back(kept[static_cast<std::size_t>(j)].x);
      ys.push_back(kept[static_cast<std::size_t>(j)].y);
    }
    std::nth_element(xs.begin(), xs.begin() + static_cast<std::ptrdiff_t>(xs.size() / 2), xs.end());
    std::nth_element(ys.begin(), ys.begin() + static_cast<std::ptrdiff_t>(ys.size() / 2), ys.end());
    const PlanePoint median{xs[xs.size() / 2], ys[ys.size() / 2]};
    PlanePoint& o = offsets[static_cast<std::size_t>(k)];
    if (std::hypot(o.x - median.x, o.y - median.y) > kNeighbourDisagreement) o = median;
  }
  const std::vector<PlanePoint> unsmoothed = offsets;
  for (int k = first + 1; k < last; ++k) {
    const PlanePoint a = unsmoothed[static_cast<std::size_t>(k - 1)], b = unsmoothed[static_cast<std::size_t>(k)],
                     c = unsmoothed[static_cast<std::size_t>(k + 1)];
    offsets[static_cast<std::size_t>(k)] = {(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3};
  }
}

// The offset at coordinate t along a line of offsets, between its modules' middles.
PlanePoint OffsetAt(const std::vector<PlanePoint>& offsets, double t) {
  const double x = std::clamp(t - 0.5, 0.0, static_cast<double>(offsets.size() - 1));
  const std::size_t i = std::min(static_cast<std::size_t>(x), offsets.size() - 1), j = std::min(i + 1, offsets.size() - 1);
  const double f = x - static_cast<double>(i);
  return {(1 - f) * offsets[i].x + f * offsets[j].x, (1 - f) * offsets[i].y + f * offsets[j].y};
}

// A finder found further than this, in modules, from where the line
// followed to it ends took a likeness of one in the data nearby.
constexpr double kFinderOffLine = 2;

// The finder at the line's far end placed where the line puts it when the
// one found lies elsewhere: a line that alternates module by module up to
// the finder knows better than a search around a guess, and a grid laid
// through a likeness both reads its data beside the finder wrong and puts
// the symbol's corners where the next symbols are sought from. Its edges go
// with it.
void PlaceFarFinder(const Homography& global, int side, bool top, const std::vector<PlanePoint>& along, AnchorGrid& grid) {
  Anchor& finder = top ? grid.at(grid.k - 1, 0) : grid.at(0, grid.k - 1);
  const PlanePoint end = along[static_cast<std::size_t>(side - 7)];
  const PlanePoint placed = MapPoint(global, {finder.module.x + end.x, finder.module.y + end.y});
  const PlanePoint beside = MapPoint(global, {finder.module.x + end.x + 1, finder.module.y + end.y + 1});
  const double module = std::hypot(beside.x - placed.x, beside.y - placed.y) / std::sqrt(2.0);
  if (module <= 0 || (finder.found && std::hypot(finder.picture.x - placed.x, finder.picture.y - placed.y) <= kFinderOffLine * module)) {
    return;
  }
  finder.picture = placed;
  finder.found = true;
  const double far = side - 8;
  for (std::size_t e = grid.edgeModule.size(); e-- > 0;) {
    const PlanePoint m = grid.edgeModule[e];
    if (!(top ? m.x > far && m.y < 8 : m.y > far && m.x < 8)) continue;
    grid.edgeModule.erase(grid.edgeModule.begin() + static_cast<std::ptrdiff_t>(e));
    grid.edgePicture.erase(grid.edgePicture.begin() + static_cast<std::ptrdiff_t>(e));
  }
}

}  // namespace

int FollowTimingLine(const LumPicture& p, const CellMappings& cells, int side, bool top, std::vector<PlanePoint>& offsets) {
  offsets.assign(static_cast<std::size_t>(std::max(side, 0)), PlanePoint{});
  // The line alternates from the finders' outer ring (module 6) through
  // their separators to module side - 7: the windows fit between.
  const int first = 6 + kWindow, last = side - 7 - kWindow;
  if (side < 21 || cells.maps.empty() || last < first) return 0;
  double score = 0;
  PlanePoint at = SearchWindow(p, cells, top, first, {}, kStartAlong, kStartAcross, score);
  int alternating = 0;
  for (int k = first; k <= last; ++k) {
    if (k > first) at = SearchWindow(p, cells, top, k, at, kStepReach, kStepReach, score);
    offsets[static_cast<std::size_t>(k)] = at;
    alternating += score > 0 && Alternates(p, cells, top, k, at) ? 1 : 0;
  }
  if (alternating < kFollowedShare * (last - first + 1)) {
    offsets.assign(offsets.size(), PlanePoint{});
    return 0;
  }
  DropStrays(offsets, first, last);
  // Up to the finders the line ends as its last windows put it; under them, none.
  for (int k = 6; k < first; ++k) offsets[static_cast<std::size_t>(k)] = offsets[static_cast<std::size_t>(first)];
  for (int k = last + 1; k <= side - 7; ++k) offsets[static_cast<std::size_t>(k)] = offsets[static_cast<std::size_t>(last)];
  return 1;
}

int PlaceTimingAnchors(const LumPicture& p, const Homography& global, int side, AnchorGrid& grid) {
  CellMappings whole;
  whole.lines = {0};
  whole.maps = {global};
  std::vector<PlanePoint> along[2];
  const bool followed[2] = {FollowTimingLine(p, whole, side, true, along[0]) == 1,
                            FollowTimingLine(p, whole, side, false, along[1]) == 1};
  for (int line = 0; line < 2; ++line) {
    if (followed[line]) PlaceFarFinder(global, side, line == 0, along[line], grid);
  }
  for (int j = 0; j < grid.k; ++j)
    for (int i = 0; i < grid.k; ++i) {
      Anchor& a = grid.at(i, j);
      const bool onTop = a.module.y == 6.5, onLeft = a.module.x == 6.5;
      if (grid.isFinder(i, j) || !(onTop ? followed[0] : onLeft && followed[1])) continue;
      const PlanePoint o = OffsetAt(along[onTop ? 0 : 1], onTop ? a.module.x : a.module.y);
      a.picture = MapPoint(global, {a.module.x + o.x, a.module.y + o.y});
      a.found = true;
    }
  return (followed[0] ? 1 : 0) + (followed[1] ? 1 : 0);
}

namespace {

// Bends leaning further than this are left to the tiles that follow them.
constexpr double kMaxLean = 0.15;
constexpr double kLeanStep = 0.025;
// How much more contrast a further lean or turn must show to be taken.
constexpr double kFurtherGain = 0.002;
// How far the strips beside the lines may turn off them, in modules per
// module away, and the rows (or columns) each side a strip's turn is judged over.
constexpr double kMaxTurn = 0.35;
constexpr double kTurnStep = 0.05;
constexpr int kTurnRows = 3;

// What the timing lines show of the bends: each line's offsets, the lean of
// the bends across the top line (columns per row: a fold that does not run
// along the columns meets each row at another column), and how the strips
// beside the lines, between the finders, turn off them (a fold inside the
// strip), per row for the left one and per column for the top one.
struct LineBends {
  std::vector<PlanePoint> across, down;
  double lean = 0;
  std::vector<double> leftTurn, topTurn;
};

double TurnAt(const std::vector<double>& turns, double t) {
  if (turns.empty()) return 0;
  const std::size_t i = std::min(static_cast<std::size_t>(std::clamp(t, 0.0, static_cast<double>(turns.size() - 1))), turns.size() - 1);
  return turns[i];
}

// Where module point (u, v) lies: a row turned by a bend moves across the
// top line, a column along the left one (what each line shows along itself
// is the anchors' to place); beside a line the strip turns off it by turn
// per module away.
PlanePoint Moved(const CellMappings& cells, const LineBends& bends, double u, double v, double leftTurn, double topTurn) {
  const double uu = std::max(u, 6.5), vv = std::max(v, 6.5);
  const PlanePoint column = OffsetAt(bends.across, uu - bends.lean * (vv - 6.5)), row = OffsetAt(bends.down, vv);
  const double x = u + row.x + (v < 6.5 ? topTurn * (6.5 - v) : 0);
  const double y = v + column.y + (u < 6.5 ? leftTurn * (6.5 - u) : 0);
  return At(cells, x, y);
}

PlanePoint MovedCentre(const CellMappings& cells, const LineBends& bends, double u, double v) {
  return Moved(cells, bends, u, v, TurnAt(bends.leftTurn, v), TurnAt(bends.topTurn, u));
}

// The spread of the module centres' values over rows (columns) first to
// last of a strip, left or top, turned by turn: the larger, the nearer the
// centres fall to the modules' middles.
double Contrast(const LumPicture& p, const CellMappings& cells, const LineBends& bends, bool left, int first, int last, double turn) {
  double sum = 0, squares = 0;
  int n = 0;
  for (int t = first; t <= last; ++t)
    for (int d = 0; d < 6; ++d) {
      const PlanePoint q = left ? Moved(cells, bends, d + 0.5, t + 0.5, turn, 0) : Moved(cells, bends, t + 0.5, d + 0.5, 0, turn);
      const double value = Pixel(p, q.x, q.y);
      sum += value, squares += value * value, ++n;
    }
  return n > 0 ? squares / n - (sum / n) * (sum / n) : 0;
}

// Each row (column) of the strip's turn, the one that shows most contrast
// over its neighbours, then the median of five: no turn wins a tie.
std::vector<double> StripTurns(const LumPicture& p, const CellMappings& cells, int side, const LineBends& bends, bool left) {
  std::vector<double> turns(static_cast<std::size_t>(side), 0);
  const int first = 7, last = side - 8;
  for (int t = first; t <= last; ++t) {
    const int from = std::max(first, t - kTurnRows), to = std::min(last, t + kTurnRows);
    double best = 0, bestScore = Contrast(p, cells, bends, left, from, to, 0) * (1 + kFurtherGain);
    for (double turn = -kMaxTurn; turn <= kMaxTurn + 1e-9; turn += kTurnStep) {
      const double score = Contrast(p, cells, bends, left, from, to, turn);
      if (score > bestScore) bestScore = score, best = turn;
    }
    turns[static_cast<std::size_t>(t)] = best;
  }
  std::vector<double> smooth = turns;
  for (int t = first; t <= last; ++t) {
    std::vector<double> near;
    for (int j = std::max(first, t - 2); j <= std::min(last, t + 2); ++j) near.push_back(turns[static_cast<std::size_t>(j)]);
    std::nth_element(near.begin(), near.begin() + static_cast<std::ptrdiff_t>(near.size() / 2), near.end());
    smooth[static_cast<std::size_t>(t)] = near[near.size() / 2];
  }
  return smooth;
}

// The lean taken where the module centres show the most contrast.
double BendLean(const LumPicture& p, const CellMappings& cells, int side, LineBends bends) {
  double best = 0, bestScore = -1;
  for (double lean = -kMaxLean; lean <= kMaxLean + 1e-9; lean += kLeanStep) {
    bends.lean = lean;
    double sum = 0, squares = 0;
    int n = 0;
    for (int r = 0; r < side; ++r)
      for (int c = 0; c < side; ++c) {
        const PlanePoint q = MovedCentre(cells, bends, c + 0.5, r + 0.5);
        const double v = Pixel(p, q.x, q.y);
        sum += v, squares += v * v, ++n;
      }
    const double score = squares / n - (sum / n) * (sum / n);
    // Upright wins a tie: a page bent along the columns needs no lean.
    if (score > bestScore * (1 + kFurtherGain * (std::fabs(lean) > std::fabs(best) ? 1 : 0))) bestScore = score, best = lean;
  }
  return best;
}

}  // namespace

std::vector<double> ReadThroughTimingLines(const LumPicture& p, const CellMappings& cells, int side, int border) {
  LineBends bends;
  FollowTimingLine(p, cells, side, true, bends.across);
  FollowTimingLine(p, cells, side, false, bends.down);
  bends.lean = BendLean(p, cells, side, bends);
  bends.leftTurn = StripTurns(p, cells, side, bends, true);
  bends.topTurn = StripTurns(p, cells, side, bends, false);
  const int span = side + 2 * border;
  std::vector<double> value(static_cast<std::size_t>(span * span));
  for (int r = -border; r < side + border; ++r)
    for (int c = -border; c < side + border; ++c) {
      double sum = 0;
      const PlanePoint centre = MovedCentre(cells, bends, c + 0.5, r + 0.5);
      sum += 2 * Pixel(p, centre.x, centre.y);
      for (auto [du, dv] : {std::pair{-0.2, 0.0}, std::pair{0.2, 0.0}, std::pair{0.0, -0.2}, std::pair{0.0, 0.2}}) {
        const PlanePoint q = MovedCentre(cells, bends, c + 0.5 + du, r + 0.5 + dv);
        sum += Pixel(p, q.x, q.y);
      }
      value[static_cast<std::size_t>((r + border) * span + c + border)] = sum / 6;
    }
  return value;
}
