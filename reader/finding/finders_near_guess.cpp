#include "reader/finding/finders_near_guess.h"

#include <algorithm>
#include <cmath>

#include "reader/picture/pattern_fit.h"

namespace {

// Three finders fitting this well near the guess need no look further out.
constexpr double kSureFinderFit = 0.6;
// A finder and two modules round it: the square glare must wash out to hide one.
constexpr int kWashedReach = 5;

// How far from where a guess puts them finder patterns are looked for, in
// modules: a guess from the neighbours of a bent sheet may be off by several.
double FinderReach(int side) { return std::clamp(side / 20.0, 3.0, 8.0); }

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

}  // namespace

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
  // The corner without a finder is the bottom right; where glare washes a
  // corner out (the finder and its ring of modules around), no fit there
  // says that its finder is missing.
  const int best = static_cast<int>(std::max_element(fit, fit + 4) - fit);
  Affine bestLocal = Scaled(LocalAffine(h, centres[best].x, centres[best].y), scaleOf[best]);
  bestLocal.origin = found[best];
  const bool paperBelowClipping = fit[best] >= kSureFinderFit && LightLevel(p, bestLocal, 3, FinderTemplate) < kClippedValue;
  double shown[4];
  for (int i = 0; i < 4; ++i) {
    const bool washed = paperBelowClipping && fit[i] < kSureFinderFit &&
                        AreaWashedOut(p, LocalAffine(h, centres[i].x, centres[i].y), kWashedReach);
    shown[i] = washed ? kSureFinderFit : fit[i];
  }
  const int bottomRight = static_cast<int>(std::min_element(shown, shown + 4) - shown);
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
