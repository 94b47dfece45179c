#include "reader/sampling/module_sampling.h"

#include <algorithm>
#include <cmath>

#include "qr/symbol_tables.h"
#include "reader/sampling/symbol_layout.h"

namespace {

// Correlations below this are no pattern.
constexpr double kPatternFit = 0.35;
constexpr double kNearPatternFit = 0.25;
// Three finders fitting this well near the guess need no look further out.
constexpr double kSureFinderFit = 0.6;
// Modules of the neighbourhood (each way) whose mean is a module's threshold.
constexpr int kThresholdReach = 4;
// Modules (each way) of the neighbours whose spill the blur fit takes back.
constexpr int kBlurReach = 2;
// The share of the fixed patterns' spread a blur fit must explain; a grid
// laid wrong explains under a third, a right one over four fifths.
constexpr double kBlurFitExplained = 0.5;
// Rounds of taking the neighbours' spill out after the blur fit: each
// starts from the modules the one before read.
constexpr int kSpillRounds = 3;

inline double Pixel(const LumPicture& p, double x, double y) {
  x -= 0.5;
  y -= 0.5;
  // Written so that a point a degenerate mapping made not a number lands at the edge too.
  if (!(x > 0)) x = 0;
  if (!(y > 0)) y = 0;
  if (!(x < p.width - 1)) x = p.width - 1;
  if (!(y < p.height - 1)) y = p.height - 1;
  const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
  const int x1 = std::min(x0 + 1, p.width - 1), y1 = std::min(y0 + 1, p.height - 1);
  const double fx = x - x0, fy = y - y0;
  const std::uint8_t* row0 = p.pixels.data() + static_cast<std::size_t>(y0) * static_cast<std::size_t>(p.width);
  const std::uint8_t* row1 = p.pixels.data() + static_cast<std::size_t>(y1) * static_cast<std::size_t>(p.width);
  const double top = row0[x0] + (row0[x1] - row0[x0]) * fx;
  const double bottom = row1[x0] + (row1[x1] - row1[x0]) * fx;
  return top + (bottom - top) * fy;
}

// MapPoint, here where the compiler can inline it into the loops over modules.
inline PlanePoint Apply(const Homography& h, double x, double y) {
  const double* m = h.m;
  const double w = m[6] * x + m[7] * y + m[8];
  return {(m[0] * x + m[1] * y + m[2]) / w, (m[3] * x + m[4] * y + m[5]) / w};
}

struct Affine {
  PlanePoint origin, ex, ey;  // the point, and one module right and down from it
  PlanePoint At(double u, double v) const { return {origin.x + u * ex.x + v * ey.x, origin.y + u * ex.y + v * ey.y}; }
};

// The same place with its modules scale times as large.
Affine Scaled(Affine local, double scale) {
  local.ex = {local.ex.x * scale, local.ex.y * scale};
  local.ey = {local.ey.x * scale, local.ey.y * scale};
  return local;
}

Affine LocalAffine(const Homography& h, double u, double v) {
  const PlanePoint o = MapPoint(h, {u, v}), r = MapPoint(h, {u + 1, v}), d = MapPoint(h, {u, v + 1});
  return {o, {r.x - o.x, r.y - o.y}, {d.x - o.x, d.y - o.y}};
}

// Dark (+1) and light (-1) of the finder pattern with its light ring, and of
// the alignment pattern, by the ring's distance from the centre.
double FinderTemplate(int ring) { return ring <= 1 || ring == 3 ? 1 : -1; }
double AlignmentTemplate(int ring) { return ring == 1 ? -1 : 1; }

// Pearson correlation of the pattern with the picture, the pattern centred at
// offset (a, b) modules from the affine's origin.
double PatternFit(const LumPicture& p, const Affine& local, double a, double b, int reach, double (*pattern)(int)) {
  double sum = 0, sumSquares = 0, sumProduct = 0, sumTemplate = 0, sumTemplateSquares = 0;
  int n = 0;
  for (int dv = -reach; dv <= reach; ++dv)
    for (int du = -reach; du <= reach; ++du) {
      const PlanePoint q = local.At(a + du, b + dv);
      const double value = Pixel(p, q.x, q.y);
      const double t = pattern(std::max(std::abs(du), std::abs(dv)));
      sum += value, sumSquares += value * value, sumProduct += value * t;
      sumTemplate += t, sumTemplateSquares += t * t;
      ++n;
    }
  const double covariance = sumProduct - sum * sumTemplate / n;
  const double spread = (sumSquares - sum * sum / n) * (sumTemplateSquares - sumTemplate * sumTemplate / n);
  // Dark is low, so a good fit correlates negatively.
  return spread > 1e-9 ? -covariance / std::sqrt(spread) : 0;
}

// Looks for the pattern within `within` modules of where local puts it,
// coarse then fine; moves local's origin onto the best place and returns its
// fit. A sharp picture fits equally well over a plateau as wide as a module,
// so the fine step takes the middle of the places that fit best.
double FindPattern(const LumPicture& p, Affine& local, double within, int reach, double (*pattern)(int)) {
  double bestA = 0, bestB = 0, best = -2;
  for (double b = -within; b <= within + 1e-9; b += 0.5)
    for (double a = -within; a <= within + 1e-9; a += 0.5) {
      const double fit = PatternFit(p, local, a, b, reach, pattern);
      if (fit > best) best = fit, bestA = a, bestB = b;
    }
  constexpr int kSteps = 4;  // each way, a fifth of a module apart
  constexpr double kStep = 0.2;
  double fits[2 * kSteps + 1][2 * kSteps + 1];
  double fineBest = -2;
  for (int j = -kSteps; j <= kSteps; ++j)
    for (int i = -kSteps; i <= kSteps; ++i) {
      const double fit = PatternFit(p, local, bestA + i * kStep, bestB + j * kStep, reach, pattern);
      fits[j + kSteps][i + kSteps] = fit;
      fineBest = std::max(fineBest, fit);
    }
  double sumA = 0, sumB = 0;
  int n = 0;
  for (int j = -kSteps; j <= kSteps; ++j)
    for (int i = -kSteps; i <= kSteps; ++i) {
      if (fits[j + kSteps][i + kSteps] < fineBest - 0.02) continue;
      sumA += bestA + i * kStep, sumB += bestB + j * kStep;
      ++n;
    }
  local.origin = local.At(sumA / n, sumB / n);
  return fineBest;
}

// The affine mapping that takes the three points from to the three points to;
// 0 when from lie on a line.
int AffineThrough(const PlanePoint from[3], const PlanePoint to[3], Homography& h) {
  const double ax = from[1].x - from[0].x, ay = from[1].y - from[0].y, bx = from[2].x - from[0].x, by = from[2].y - from[0].y;
  const double det = ax * by - ay * bx;
  if (std::fabs(det) < 1e-9) return 0;
  // Columns: where one unit of x and of y goes.
  const double px = to[1].x - to[0].x, py = to[1].y - to[0].y, qx = to[2].x - to[0].x, qy = to[2].y - to[0].y;
  const double m00 = (px * by - qx * ay) / det, m01 = (qx * ax - px * bx) / det;
  const double m10 = (py * by - qy * ay) / det, m11 = (qy * ax - py * bx) / det;
  h.m[0] = m00, h.m[1] = m01, h.m[2] = to[0].x - m00 * from[0].x - m01 * from[0].y;
  h.m[3] = m10, h.m[4] = m11, h.m[5] = to[0].y - m10 * from[0].x - m11 * from[0].y;
  h.m[6] = 0, h.m[7] = 0, h.m[8] = 1;
  return 1;
}

Homography Compose(const Homography& outer, const Homography& inner) {
  Homography r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      r.m[i * 3 + j] = 0;
      for (int t = 0; t < 3; ++t) r.m[i * 3 + j] += outer.m[i * 3 + t] * inner.m[t * 3 + j];
    }
  return r;
}

struct Anchor {
  PlanePoint module;   // in module coordinates
  PlanePoint picture;  // where it was found, or predicted
  bool found = false;
};

// How far from where a guess puts them finder patterns are looked for, in
// modules: a guess from the neighbours of a bent sheet may be off by several.
double FinderReach(int side) { return std::clamp(side / 20.0, 3.0, 8.0); }

// The finder patterns near the corners of a guess, and the guess turned by
// quarter turns so that they sit where the symbol's own top left, top right
// and bottom left are.
struct FinderLook {
  Quad turned;
  PlanePoint centre[3];  // top left, top right, bottom left of the turned symbol
  double fit[3] = {};
  // The outer edges of each pattern, where they cross its middle row and
  // column, in the turned symbol's modules: the local size of the modules,
  // which under tilt differs from pattern to pattern.
  PlanePoint edgeModule[3][4], edgePicture[3][4];
  bool edgeFound[3][4] = {};
};

// Where the pattern's dark outer ring ends along direction (in modules of
// local, whose origin is the pattern's centre): between its own dark centre
// and light ring, averaged over three parallel lines. Returns 0 when the
// profile shows no pattern's ring there.
int OuterEdge(const LumPicture& p, const Affine& local, PlanePoint direction, double& distance) {
  constexpr double kStep = 0.1;
  constexpr int kSamples = 56;  // out to 5.5 modules
  double profile[kSamples] = {};
  const PlanePoint across{-direction.y, direction.x};
  for (int s = 0; s < kSamples; ++s)
    for (double off : {-1.0, 0.0, 1.0}) {
      const double t = s * kStep;
      const PlanePoint q = local.At(t * direction.x + off * across.x, t * direction.y + off * across.y);
      profile[s] += Pixel(p, q.x, q.y) / 3;
    }
  double dark = 0;
  for (int s = 0; s <= 8; ++s) dark += profile[s] / 9;
  int ring = 13;
  for (int s = 13; s <= 27; ++s) {
    if (profile[s] > profile[ring]) ring = s;
  }
  const double threshold = (dark + profile[ring]) / 2;
  if (profile[ring] - dark < 8) return 0;
  int s = ring;
  while (s < kSamples && profile[s] >= threshold) ++s;
  while (s < kSamples && profile[s] < threshold) ++s;
  if (s >= kSamples) return 0;
  distance = (s - 1 + (threshold - profile[s - 1]) / (profile[s] - profile[s - 1])) * kStep;
  return distance > 2.9 && distance < 4.3 ? 1 : 0;
}

FinderLook LookForFinders(const LumPicture& p, const Quad& guess, int side) {
  FinderLook look;
  look.turned = guess;
  Homography h;
  const PlanePoint square[4] = {{0, 0}, {static_cast<double>(side), 0}, {static_cast<double>(side), static_cast<double>(side)},
                                {0, static_cast<double>(side)}};
  if (!FitHomography(square, guess.corner, 4, h)) return look;
  const PlanePoint centres[4] = {{3.5, 3.5}, {side - 3.5, 3.5}, {side - 3.5, side - 3.5}, {3.5, side - 3.5}};
  PlanePoint found[4];
  double fit[4], scaleOf[4] = {1, 1, 1, 1};
  // Near where the guess puts them first, which a reader's corners meet;
  // further out unless three fit there surely. Under tilt the guess's module
  // is off at the corners by up to a quarter, and a pattern of the wrong
  // size fits weakly or beside itself: near the guess other sizes are tried
  // where the guess's own does not fit surely (further out they would cost
  // three times as much on every outline that is no symbol).
  struct Look {
    double reach, scale;
  };
  const double far = FinderReach(side);
  const Look looks[] = {{2.0, 1.0}, {2.0, 0.8}, {2.0, 1.25}, {far, 1.0}};
  for (int i = 0; i < 4; ++i) fit[i] = -2;
  for (const Look& l : looks) {
    for (int i = 0; i < 4; ++i) {
      if (fit[i] >= kSureFinderFit) continue;
      Affine local = Scaled(LocalAffine(h, centres[i].x, centres[i].y), l.scale);
      const double f = FindPattern(p, local, l.reach / l.scale, 4, FinderTemplate);
      if (f > fit[i]) fit[i] = f, found[i] = local.origin, scaleOf[i] = l.scale;
    }
    double sorted[4];
    std::copy(fit, fit + 4, sorted);
    std::sort(sorted, sorted + 4);
    if (sorted[1] >= kSureFinderFit) break;
  }
  // The corner without a finder is the bottom right.
  const int bottomRight = static_cast<int>(std::min_element(fit, fit + 4) - fit);
  for (int i = 0; i < 4; ++i) look.turned.corner[i] = guess.corner[(i + bottomRight + 2) % 4];
  const int at[3] = {(bottomRight + 2) % 4, (bottomRight + 3) % 4, (bottomRight + 1) % 4};
  // The guess's modules turned with it.
  const PlanePoint turnedSquare[3] = {square[0], square[1], square[3]};
  const PlanePoint guessSquare[3] = {square[at[0]], square[at[1]], square[at[2]]};
  Homography toTurned;
  const int turnable = AffineThrough(guessSquare, turnedSquare, toTurned);
  for (int n = 0; n < 3; ++n) {
    const int i = at[n];
    look.centre[n] = found[i];
    look.fit[n] = fit[i];
    if (!turnable || fit[i] < kPatternFit) continue;
    Affine local = Scaled(LocalAffine(h, centres[i].x, centres[i].y), scaleOf[i]);
    local.origin = found[i];
    const PlanePoint directions[4] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    double distance[4] = {};
    bool edge[4];
    for (int e = 0; e < 4; ++e) edge[e] = OuterEdge(p, local, directions[e], distance[e]);
    // A template of the wrong size fits best off the middle: the middle
    // between opposite edges is the pattern's centre.
    const double shiftU = edge[0] && edge[1] ? (distance[0] - distance[1]) / 2 : 0;
    const double shiftV = edge[2] && edge[3] ? (distance[2] - distance[3]) / 2 : 0;
    look.centre[n] = local.At(shiftU, shiftV);
    for (int e = 0; e < 4; ++e) {
      if (!edge[e]) continue;
      look.edgePicture[n][e] = local.At(distance[e] * directions[e].x, distance[e] * directions[e].y);
      // The edge is 3.5 of the pattern's true modules out: where the guess's
      // module was off, the distance tells by how much.
      const PlanePoint m{centres[i].x + 3.5 * directions[e].x, centres[i].y + 3.5 * directions[e].y};
      look.edgeModule[n][e] = MapPoint(toTurned, m);
      look.edgeFound[n][e] = true;
    }
  }
  return look;
}

// The anchor grid: alignment centres, with the finders standing in at three
// corners (version 1: the four corners' finder centres).
struct AnchorGrid {
  std::vector<double> lines;  // module coordinate of each row and column of anchors
  int k = 0;
  std::vector<Anchor> anchors;
  // The finders' outer edges: their local module size, which fixes tilt
  // before the alignment patterns are found.
  std::vector<PlanePoint> edgeModule, edgePicture;
  Anchor& at(int i, int j) { return anchors[static_cast<std::size_t>(j * k + i)]; }
  const Anchor& at(int i, int j) const { return anchors[static_cast<std::size_t>(j * k + i)]; }
  bool isFinder(int i, int j) const { return (i == 0 && j == 0) || (i == k - 1 && j == 0) || (i == 0 && j == k - 1); }
};

AnchorGrid LayOutAnchors(int version, int side) {
  AnchorGrid grid;
  const auto& table = AlignmentTable[static_cast<std::size_t>(version - 1)];
  if (table[0] == 0) {
    grid.lines = {3.5, side - 3.5};
  } else {
    for (int i = 1; i <= table[0]; ++i) grid.lines.push_back(table[static_cast<std::size_t>(i)] + 0.5);
  }
  const int k = grid.k = static_cast<int>(grid.lines.size());
  grid.anchors.resize(static_cast<std::size_t>(k * k));
  for (int j = 0; j < k; ++j)
    for (int i = 0; i < k; ++i) grid.at(i, j).module = {grid.lines[static_cast<std::size_t>(i)], grid.lines[static_cast<std::size_t>(j)]};
  grid.at(0, 0).module = {3.5, 3.5};
  grid.at(k - 1, 0).module = {side - 3.5, 3.5};
  grid.at(0, k - 1).module = {3.5, side - 3.5};
  return grid;
}

// Puts the finders found onto their anchors; returns how many fit.
int PlaceFinders(const FinderLook& look, AnchorGrid& grid) {
  int finders = 0;
  const std::pair<int, int> finderAnchors[3] = {{0, 0}, {grid.k - 1, 0}, {0, grid.k - 1}};
  for (int n = 0; n < 3; ++n) {
    Anchor& a = grid.at(finderAnchors[n].first, finderAnchors[n].second);
    a.picture = look.centre[n];
    a.found = look.fit[n] >= kPatternFit;
    finders += a.found ? 1 : 0;
    for (int e = 0; e < 4; ++e) {
      if (!a.found || !look.edgeFound[n][e]) continue;
      grid.edgeModule.push_back(look.edgeModule[n][e]);
      grid.edgePicture.push_back(look.edgePicture[n][e]);
    }
  }
  return finders;
}

// The mapping of the whole symbol through the anchors found; with fewer than
// four, the first guess's perspective moved onto the finders.
int FitWholeSymbol(const AnchorGrid& grid, const Homography& first, Homography& h) {
  std::vector<PlanePoint> from, to;
  for (const Anchor& a : grid.anchors) {
    if (a.found) from.push_back(a.module), to.push_back(a.picture);
  }
  const int k = grid.k;
  const bool threeFinders = grid.at(0, 0).found && grid.at(k - 1, 0).found && grid.at(0, k - 1).found;
  // Edges of all three finders: two of them alone would leave the tilt across them free.
  constexpr std::size_t kEdgesForTilt = 9;
  if (threeFinders && grid.edgeModule.size() >= kEdgesForTilt) {
    from.insert(from.end(), grid.edgeModule.begin(), grid.edgeModule.end());
    to.insert(to.end(), grid.edgePicture.begin(), grid.edgePicture.end());
  }
  if (from.size() >= 4) return FitHomography(from.data(), to.data(), static_cast<int>(from.size()), h);
  PlanePoint guessed[3], placed[3];
  for (int n = 0; n < 3; ++n) {
    const Anchor& a = n == 0 ? grid.at(0, 0) : n == 1 ? grid.at(k - 1, 0) : grid.at(0, k - 1);
    guessed[n] = MapPoint(first, a.module);
    placed[n] = a.found ? a.picture : guessed[n];
  }
  Homography move;
  if (!AffineThrough(guessed, placed, move)) return 0;
  h = Compose(move, first);
  return 1;
}

// The alignment patterns outwards from the top left, each predicted from the
// patterns already placed around it; global is refitted after each found.
void FindAlignmentPatterns(const LumPicture& p, int version, bool nearAlignment, const Homography& first,
                           AnchorGrid& grid, Homography& global) {
  const int k = grid.k;
  for (int sum = 1; sum <= 2 * (k - 1); ++sum)
    for (int j = 0; j < k; ++j) {
      const int i = sum - j;
      // Version 1 has no alignment pattern: its fourth anchor stays predicted.
      if (i < 0 || i >= k || grid.isFinder(i, j) || version == 1) continue;
      Anchor& a = grid.at(i, j);
      // Beside three placed neighbours their own affine predicts best; else the fit so far.
      PlanePoint predicted = MapPoint(global, a.module);
      double within = 2.0;
      if (i > 0 && j > 0 && grid.at(i - 1, j).found && grid.at(i, j - 1).found && grid.at(i - 1, j - 1).found) {
        const PlanePoint m[3] = {grid.at(i - 1, j - 1).module, grid.at(i, j - 1).module, grid.at(i - 1, j).module};
        const PlanePoint q[3] = {grid.at(i - 1, j - 1).picture, grid.at(i, j - 1).picture, grid.at(i - 1, j).picture};
        Homography near;
        if (AffineThrough(m, q, near)) {
          predicted = MapPoint(near, a.module);
          if (nearAlignment) within = 1.0;
        }
      }
      Affine local = LocalAffine(global, a.module.x, a.module.y);
      local.origin = predicted;
      const double fit = FindPattern(p, local, within, 2, AlignmentTemplate);
      // Close to a good prediction a weaker fit is still the pattern.
      a.found = fit >= (within < 2 ? kNearPatternFit : kPatternFit);
      a.picture = a.found ? local.origin : predicted;
      if (a.found) FitWholeSymbol(grid, first, global);
    }
}

// Anchors not found are placed by their found neighbours where they have
// three, which follow a bent page better than the fit of the whole.
void PlaceMissingAnchors(const Homography& global, AnchorGrid& grid) {
  for (Anchor& a : grid.anchors) {
    if (!a.found) a.picture = MapPoint(global, a.module);
  }
  const int k = grid.k;
  for (int j = 0; j < k; ++j)
    for (int i = 0; i < k; ++i) {
      Anchor& a = grid.at(i, j);
      if (a.found) continue;
      std::vector<const Anchor*> near;
      for (auto [di, dj] : {std::pair{-1, 0}, std::pair{1, 0}, std::pair{0, -1}, std::pair{0, 1}, std::pair{-1, -1},
                            std::pair{1, 1}, std::pair{-1, 1}, std::pair{1, -1}}) {
        const int ni = i + di, nj = j + dj;
        if (ni >= 0 && nj >= 0 && ni < k && nj < k && grid.at(ni, nj).found) near.push_back(&grid.at(ni, nj));
      }
      for (std::size_t x = 0; x < near.size(); ++x)
        for (std::size_t y = x + 1; y < near.size(); ++y)
          for (std::size_t z = y + 1; z < near.size(); ++z) {
            const PlanePoint m[3] = {near[x]->module, near[y]->module, near[z]->module};
            const PlanePoint q[3] = {near[x]->picture, near[y]->picture, near[z]->picture};
            Homography h;
            if (!AffineThrough(m, q, h)) continue;
            a.picture = MapPoint(h, a.module);
            x = y = z = near.size();  // the first three not on a line
          }
    }
}

// One mapping per cell of the anchor grid; modules beyond the outer anchors
// take the outer cells'.
struct CellMappings {
  int cells = 1;
  std::vector<double> lines;
  std::vector<Homography> maps;
  int cellOf(double coordinate) const {
    int c = 0;
    while (c + 1 < cells && coordinate > lines[static_cast<std::size_t>(c + 1)]) ++c;
    return c;
  }
};

CellMappings MapCells(const AnchorGrid& grid, const Homography& global) {
  const int k = grid.k;
  CellMappings cells;
  cells.cells = std::max(k - 1, 1);
  cells.lines = grid.lines;
  cells.maps.assign(static_cast<std::size_t>(cells.cells * cells.cells), global);
  if (k >= 2) {
    for (int j = 0; j + 1 < k; ++j)
      for (int i = 0; i + 1 < k; ++i) {
        const PlanePoint m[4] = {grid.at(i, j).module, grid.at(i + 1, j).module, grid.at(i + 1, j + 1).module,
                                 grid.at(i, j + 1).module};
        const PlanePoint q[4] = {grid.at(i, j).picture, grid.at(i + 1, j).picture, grid.at(i + 1, j + 1).picture,
                                 grid.at(i, j + 1).picture};
        Homography h;
        if (FitHomography(m, q, 4, h)) cells.maps[static_cast<std::size_t>(j * cells.cells + i)] = h;
      }
  }
  return cells;
}

// Each module's brightness: its centre counts twice, four points a fifth of a
// module out once each. With a border, the ring of quiet zone that far
// around the symbol too: (side + 2 border) squared values, row by row.
std::vector<double> ReadModuleValues(const LumPicture& p, const CellMappings& cells, int side, int border = 0) {
  const int span = side + 2 * border;
  std::vector<double> value(static_cast<std::size_t>(span * span));
  for (int r = -border; r < side + border; ++r) {
    const int cj = cells.cellOf(r + 0.5);
    for (int c = -border; c < side + border; ++c) {
      const Homography& h = cells.maps[static_cast<std::size_t>(cj * cells.cells + cells.cellOf(c + 0.5))];
      double sum = 0;
      const PlanePoint centre = Apply(h, c + 0.5, r + 0.5);
      sum += 2 * Pixel(p, centre.x, centre.y);
      for (auto [du, dv] : {std::pair{-0.2, 0.0}, std::pair{0.2, 0.0}, std::pair{0.0, -0.2}, std::pair{0.0, 0.2}}) {
        const PlanePoint q = Apply(h, c + 0.5 + du, r + 0.5 + dv);
        sum += Pixel(p, q.x, q.y);
      }
      value[static_cast<std::size_t>((r + border) * span + c + border)] = sum / 6;
    }
  }
  return value;
}

// Blur spills each module into its four neighbours; taking back a share of
// their mean undoes some of it.
void SharpenModules(double share, int side, std::vector<double>& value) {
  const std::vector<double> blurred = value;
  for (int r = 1; r + 1 < side; ++r)
    for (int c = 1; c + 1 < side; ++c) {
      const std::size_t at = static_cast<std::size_t>(r * side + c);
      const double around = (blurred[at - 1] + blurred[at + 1] + blurred[at - static_cast<std::size_t>(side)] +
                             blurred[at + static_cast<std::size_t>(side)]) / 4;
      value[at] = blurred[at] + share * (blurred[at] - around);
    }
}

// Solves the n x n system a x = b in place by elimination with pivoting; 0
// when it is singular.
int SolveLinear(int n, double* a, double* b) {
  for (int col = 0; col < n; ++col) {
    int pivot = col;
    for (int r = col + 1; r < n; ++r) {
      if (std::fabs(a[r * n + col]) > std::fabs(a[pivot * n + col])) pivot = r;
    }
    if (std::fabs(a[pivot * n + col]) < 1e-9) return 0;
    for (int k = 0; k < n; ++k) std::swap(a[col * n + k], a[pivot * n + k]);
    std::swap(b[col], b[pivot]);
    for (int r = 0; r < n; ++r) {
      if (r == col) continue;
      const double f = a[r * n + col] / a[col * n + col];
      for (int k = col; k < n; ++k) a[r * n + k] -= f * a[col * n + k];
      b[r] -= f * b[col];
    }
  }
  for (int r = 0; r < n; ++r) b[r] /= a[r * n + r];
  return 1;
}

// The neighbours out to kBlurReach modules fall into rings of like distance:
// ring and offset of a quarter of each ring, the rest follow by quarter turns.
constexpr int kRings = 5;
constexpr int kQuarter[6][3] = {{0, 1, 0}, {1, 1, 1}, {2, 2, 0}, {3, 2, 1}, {3, 1, 2}, {4, 2, 2}};
constexpr int kWeights = kRings + 2;  // and the offset and the module itself

// 1, the module's own value, and each ring's sum, of whatever at gives.
template <typename Value>
void RingFeatures(const Value& at, int r, int c, double f[kWeights]) {
  f[0] = 1;
  f[1] = at(r, c);
  for (int k = 0; k < kRings; ++k) f[2 + k] = 0;
  for (const auto& q : kQuarter) {
    const int a = q[1], b = q[2];
    f[2 + q[0]] += at(r + b, c + a) + at(r + a, c - b) + at(r - b, c - a) + at(r - a, c + b);
  }
}

// The least-squares fit of kWeights weights to pairs of features and value,
// by the normal equations.
struct WeightFit {
  double normal[kWeights * kWeights] = {}, weights[kWeights] = {};
  void Add(const double f[kWeights], double value) {
    for (int i = 0; i < kWeights; ++i) {
      for (int j = 0; j < kWeights; ++j) normal[i * kWeights + j] += f[i] * f[j];
      weights[i] += f[i] * value;
    }
  }
  // 1 with weights solved; 0 when the pairs fix none.
  int Solve() { return SolveLinear(kWeights, normal, weights); }
  double Apply(const double f[kWeights]) const {
    double sum = 0;
    for (int i = 0; i < kWeights; ++i) sum += weights[i] * f[i];
    return sum;
  }
};

// Undoes the blur as the symbol's own fixed patterns show it: the weights
// of a module and of its neighbours out to two modules, each ring of like
// neighbours sharing one, that best turn the sampled values of the finders,
// separators, timing and alignment patterns back into their known dark and
// light. A blur of half a module or more leaves an isolated module only a
// little way from its neighbours' colour, and how far differs with the
// picture and the module's size in it. ringed holds the values with a
// border of kBlurReach modules of quiet zone around. Returns 0, value
// untouched, when the patterns allow no fit or the fit explains them too
// little for the grid to be right.
int UndoFittedBlur(const std::vector<std::int8_t>& fixed, int side, const std::vector<double>& ringed,
                   std::vector<double>& value) {
  const int span = side + 2 * kBlurReach;
  auto at = [&](int r, int c) { return ringed[static_cast<std::size_t>((r + kBlurReach) * span + c + kBlurReach)]; };
  auto features = [&](int r, int c, double f[kWeights]) { RingFeatures(at, r, c, f); };
  double darkSum = 0, lightSum = 0;
  int darks = 0, lights = 0;
  for (int r = 0; r < side; ++r)
    for (int c = 0; c < side; ++c) {
      const int known = fixed[static_cast<std::size_t>(r * side + c)];
      if (known == 1) darkSum += at(r, c), ++darks;
      if (known == 0) lightSum += at(r, c), ++lights;
    }
  if (darks == 0 || lights == 0) return 0;
  // The fit keeps the picture's own levels, for the threshold's sureness.
  const double darkLevel = darkSum / darks, lightLevel = lightSum / lights;
  WeightFit fit;
  for (int r = 0; r < side; ++r)
    for (int c = 0; c < side; ++c) {
      const int known = fixed[static_cast<std::size_t>(r * side + c)];
      if (known < 0) continue;
      double f[kWeights];
      features(r, c, f);
      fit.Add(f, known ? darkLevel : lightLevel);
    }
  if (!fit.Solve() || fit.weights[1] <= 0) return 0;
  // A grid laid wrong leaves the known patterns unexplained, and its fit
  // would only mix noise in. The finders are found wherever the grid is
  // laid: the timing and alignment patterns tell.
  double unexplained = 0, spread = 0;
  for (int r = 0; r < side; ++r)
    for (int c = 0; c < side; ++c) {
      const int known = fixed[static_cast<std::size_t>(r * side + c)];
      const bool nearFinder = (r < 8 || r >= side - 8) && (c < 8 || c >= side - 8);
      if (known < 0 || nearFinder) continue;
      double f[kWeights];
      features(r, c, f);
      const double miss = fit.Apply(f) - (known ? darkLevel : lightLevel);
      unexplained += miss * miss;
      spread += (lightLevel - darkLevel) * (lightLevel - darkLevel) / 4;
    }
  if (unexplained > (1 - kBlurFitExplained) * spread) return 0;
  for (int r = 0; r < side; ++r)
    for (int c = 0; c < side; ++c) {
      double f[kWeights];
      features(r, c, f);
      value[static_cast<std::size_t>(r * side + c)] = fit.Apply(f);
    }
  return 1;
}

// Sums of the modules' values over each square neighbourhood, from one table
// of running sums.
struct NeighbourhoodSums {
  int side = 0;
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

double NeighbourhoodCount(int side, int r, int c) {
  const int top = std::max(0, r - kThresholdReach), bottom = std::min(side, r + kThresholdReach + 1);
  const int left = std::max(0, c - kThresholdReach), right = std::min(side, c + kThresholdReach + 1);
  return static_cast<double>((bottom - top) * (right - left));
}

// Threshold: first the mean of the module's neighbourhood; then halfway
// between the neighbourhood's dark and light modules as that mean splits
// them, which stays true where the neighbourhood is mostly one colour.
// Sureness: the distance from it against half the dark-to-light step.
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
      const double darkLevel = darks > 0 ? darkSums.around(r, c) / darks : mean;
      const double lightLevel = darks < all ? lightSums.around(r, c) / (all - darks) : mean;
      const double threshold = (darkLevel + lightLevel) / 2;
      const double halfStep = std::max((lightLevel - darkLevel) / 2, 4.0);
      modules.dark[at] = value[at] < threshold ? 1 : 0;
      modules.sureness[at] = static_cast<std::uint8_t>(std::clamp(std::fabs(value[at] - threshold) / halfStep * 255, 0.0, 255.0));
    }
}

// Takes out of each module's value what its neighbours, as read so far,
// spill into it, and thresholds again, kSpillRounds times. How much each
// ring spills is fitted once over the whole symbol, the fixed patterns as
// known and the data as first read. Unlike undoing the blur by weights this
// leaves the noise as it is, and a module read wrong misleads only its
// neighbours' spill, which the next round mends as the module comes right.
// Leaves modules as they are when there is no fit.
void CancelSpill(const std::vector<std::int8_t>& fixed, int side, const std::vector<double>& ringed,
                 std::vector<double>& value, SampledModules& modules) {
  const int span = side + 2 * kBlurReach;
  // 1 dark, 0 light, with the quiet zone's border; the fixed patterns as known.
  std::vector<double> dark(static_cast<std::size_t>(span * span), 0);
  auto place = [&](int r, int c) { return static_cast<std::size_t>((r + kBlurReach) * span + c + kBlurReach); };
  auto readDark = [&] {
    for (int r = 0; r < side; ++r)
      for (int c = 0; c < side; ++c) {
        const std::size_t at = static_cast<std::size_t>(r * side + c);
        dark[place(r, c)] = fixed[at] >= 0 ? fixed[at] : modules.dark[at];
      }
  };
  auto darkAt = [&](int r, int c) { return dark[place(r, c)]; };
  readDark();
  WeightFit fit;
  for (int r = 0; r < side; ++r)
    for (int c = 0; c < side; ++c) {
      double f[kWeights];
      RingFeatures(darkAt, r, c, f);
      fit.Add(f, ringed[place(r, c)]);
    }
  if (!fit.Solve()) return;
  for (int round = 0; round < kSpillRounds; ++round) {
    if (round > 0) readDark();
    for (int r = 0; r < side; ++r)
      for (int c = 0; c < side; ++c) {
        double f[kWeights];
        RingFeatures(darkAt, r, c, f);
        double spill = 0;
        for (int k = 2; k < kWeights; ++k) spill += fit.weights[k] * f[k];
        value[static_cast<std::size_t>(r * side + c)] = ringed[place(r, c)] - spill;
      }
    ThresholdModules(value, side, modules);
  }
}

}  // namespace

int SampleGrid(const LumPicture& p, const Quad& rough, int version, bool nearAlignment, SampledGrid& sampled) {
  sampled = {};
  if (!IsWholePicture(p) || version < 1 || version > kVersionCount) return 0;
  const int side = 4 * version + 17;
  const FinderLook look = LookForFinders(p, rough, side);
  const PlanePoint square[4] = {{0, 0}, {static_cast<double>(side), 0}, {static_cast<double>(side), static_cast<double>(side)},
                                {0, static_cast<double>(side)}};
  Homography first;
  if (!FitHomography(square, look.turned.corner, 4, first)) return 0;

  AnchorGrid grid = LayOutAnchors(version, side);
  if (PlaceFinders(look, grid) < 2) return 0;
  Homography global = first;
  FitWholeSymbol(grid, first, global);
  FindAlignmentPatterns(p, version, nearAlignment, first, grid, global);
  PlaceMissingAnchors(global, grid);
  const CellMappings cells = MapCells(grid, global);

  sampled.version = version;
  sampled.side = side;
  // The quiet zone around too: the blur fit needs the edge modules' neighbours.
  sampled.ringed = ReadModuleValues(p, cells, side, kBlurReach);
  for (int c = 0; c < 4; ++c) sampled.fitted.corner[c] = MapPoint(global, square[c]);
  return 1;
}

void ReadSampledModules(const SampledGrid& sampled, const SamplingStyle& style, SampledModules& modules) {
  modules = {};
  const int side = sampled.side, version = sampled.version;
  const int span = side + 2 * kBlurReach;
  if (version < 1 || sampled.ringed.size() != static_cast<std::size_t>(span * span)) return;
  modules.version = version;
  modules.side = side;
  std::vector<double> value(static_cast<std::size_t>(side * side));
  for (int r = 0; r < side; ++r)
    for (int c = 0; c < side; ++c) {
      value[static_cast<std::size_t>(r * side + c)] = sampled.ringed[static_cast<std::size_t>((r + kBlurReach) * span + c + kBlurReach)];
    }
  // What every symbol of the version shows, for the blur fit and the spill.
  const std::vector<std::int8_t> fixed = style.fitBlur ? FixedModules(version) : std::vector<std::int8_t>{};
  const bool blurFitted = style.fitBlur && UndoFittedBlur(fixed, side, sampled.ringed, value);
  if (style.sharpen > 0) SharpenModules(style.sharpen, side, value);
  ThresholdModules(value, side, modules);
  if (blurFitted) CancelSpill(fixed, side, sampled.ringed, value, modules);
}

int SampleSymbol(const LumPicture& p, const Quad& rough, int version, const SamplingStyle& style, SampledModules& modules,
                 Quad& fitted) {
  modules = {};
  SampledGrid sampled;
  if (!SampleGrid(p, rough, version, style.nearAlignment, sampled)) return 0;
  ReadSampledModules(sampled, style, modules);
  fitted = sampled.fitted;
  return 1;
}
