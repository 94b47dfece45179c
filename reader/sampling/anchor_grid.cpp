#include "reader/sampling/anchor_grid.h"

#include <algorithm>
#include <cmath>

#include "qr/symbol_tables.h"
#include "reader/picture/pattern_fit.h"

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

// How far from its prediction, in modules, an alignment pattern is looked
// for past a fold, and by how much better it must fit there.
constexpr double kFoldReach = 3.5;
constexpr double kClearlyBetterFit = 0.1;

void FindAlignmentPatterns(const LumPicture& p, int version, bool nearAlignment, bool pastFolds, const Homography& first,
                           AnchorGrid& grid, Homography& global) {
  const int k = grid.k;
  for (int sum = 1; sum <= 2 * (k - 1); ++sum)
    for (int j = 0; j < k; ++j) {
      const int i = sum - j;
      // Version 1 has no alignment pattern: its fourth anchor stays predicted.
      if (i < 0 || i >= k || grid.isFinder(i, j) || version == 1) continue;
      Anchor& a = grid.at(i, j);
      // Placed already by the timing patterns.
      if (a.found) continue;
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
      a.found = fit >= (within < 2 ? kNearPatternFit : kPatternFit) && !PatternWashedOut(p, local, 2, AlignmentTemplate);
      // A fold between the patterns placed so far and this one puts it
      // modules off their prediction, where a likeness of it in the data
      // may lie nearer: when one was found near, the pattern is looked for
      // further out too and taken there when it fits clearly better. One
      // not found near (under glare, say) stays placed by its neighbours.
      if (pastFolds && a.found) {
        Affine wide = LocalAffine(global, a.module.x, a.module.y);
        wide.origin = predicted;
        if (FindPattern(p, wide, kFoldReach, 2, AlignmentTemplate) > fit + kClearlyBetterFit) local = wide;
      }
      a.picture = a.found ? local.origin : predicted;
      if (a.found) FitWholeSymbol(grid, first, global);
    }
}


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
