/*
 * Places finder and alignment patterns in a picture and judges whether glare has spoiled them. An
 * Affine maps module steps around a pattern's centre to picture points; PatternFit scores one
 * placement, and FindPattern searches with it and moves the origin to the best. The washed-out
 * tests and LightLevel sample the same module grid, while AffineThrough and Compose build the
 * mappings between planes.
 */
#include "reader/picture/pattern_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

// The origin stays, so the pattern grows or shrinks about its centre.
Affine Scaled(Affine local, double scale) {
  local.ex = {local.ex.x * scale, local.ex.y * scale};
  local.ey = {local.ey.x * scale, local.ey.y * scale};
  return local;
}

// Uses the steps to the neighbours one module right and one down, so it holds only near (u, v),
// where perspective hardly bends.
Affine LocalAffine(const Homography& h, double u, double v) {
  const PlanePoint o = MapPoint(h, {u, v}), r = MapPoint(h, {u + 1, v}), d = MapPoint(h, {u, v + 1});
  return {o, {r.x - o.x, r.y - o.y}, {d.x - o.x, d.y - o.y}};
}

// Rings count outward from the centre module: 0, 1 and 3 are dark (1), 2 and those beyond 3 light
// (-1).
double FinderTemplate(int ring) { return ring <= 1 || ring == 3 ? 1 : -1; }
double AlignmentTemplate(int ring) { return ring == 1 ? -1 : 1; }

// A normalised correlation from -1 to 1, so overall brightness and contrast do not matter.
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

// Half-module steps find the rough place, then steps of a fifth search 0.8 modules around it. With
// within at 1 the first round tries 25 places.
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
      // Averaging all places within 0.02 of the best gives the middle of a flat peak; the best
      // itself always counts, so n is at least 1.
      if (fits[j + kSteps][i + kSteps] < fineBest - 0.02) continue;
      sumA += bestA + i * kStep, sumB += bestB + j * kStep;
      ++n;
    }
  local.origin = local.At(sumA / n, sumB / n);
  return fineBest;
}

int AffineThrough(const PlanePoint from[3], const PlanePoint to[3], Homography& h) {
  const double ax = from[1].x - from[0].x, ay = from[1].y - from[0].y, bx = from[2].x - from[0].x, by = from[2].y - from[0].y;
  const double det = ax * by - ay * bx;
  // Three points on one line fix no mapping; h is then left as it was.
  if (std::fabs(det) < 1e-9) return 0;
  // Columns: where one unit of x and of y goes.
  const double px = to[1].x - to[0].x, py = to[1].y - to[0].y, qx = to[2].x - to[0].x, qy = to[2].y - to[0].y;
  const double m00 = (px * by - qx * ay) / det, m01 = (qx * ax - px * bx) / det;
  const double m10 = (py * by - qy * ay) / det, m11 = (qy * ax - py * bx) / det;
  // The shift is chosen so that from[0] lands exactly on to[0].
  h.m[0] = m00, h.m[1] = m01, h.m[2] = to[0].x - m00 * from[0].x - m01 * from[0].y;
  h.m[3] = m10, h.m[4] = m11, h.m[5] = to[0].y - m10 * from[0].x - m11 * from[0].y;
  h.m[6] = 0, h.m[7] = 0, h.m[8] = 1;
  return 1;
}

// Applying the result means inner first, then outer; swapping the arguments gives another mapping.
Homography Compose(const Homography& outer, const Homography& inner) {
  Homography r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      r.m[i * 3 + j] = 0;
      for (int t = 0; t < 3; ++t) r.m[i * 3 + j] += outer.m[i * 3 + t] * inner.m[t * 3 + j];
    }
  return r;
}

namespace {

// The value at a picture point; -1 outside.
int ValueAt(const LumPicture& p, PlanePoint at) {
  // Floor before the cast: -0.5 must become -1 and count as outside, where a bare cast would give
  // 0.
  const int x = static_cast<int>(std::floor(at.x)), y = static_cast<int>(std::floor(at.y));
  if (x < 0 || y < 0 || x >= p.width || y >= p.height) return -1;
  return p.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) + static_cast<std::size_t>(x)];
}

// Ink reads this bright only where glare saturates the picture.
bool Clipped(const LumPicture& p, PlanePoint at) { return ValueAt(p, at) >= kClippedValue; }

}  // namespace

int AreaWashedOut(const LumPicture& p, const Affine& local, int reach) {
  int all = 0, clipped = 0;
  for (int v = -reach; v <= reach; ++v)
    for (int u = -reach; u <= reach; ++u) ++all, clipped += Clipped(p, local.At(u, v)) ? 1 : 0;
  // Most: three fifths.
  return 5 * clipped >= 3 * all ? 1 : 0;
}

int PatternWashedOut(const LumPicture& p, const Affine& local, int reach, double (*pattern)(int)) {
  int dark = 0, clipped = 0;
  for (int v = -reach; v <= reach; ++v)
    for (int u = -reach; u <= reach; ++u) {
      // Light modules may be bright without glare, so only dark ones are judged. A finder at reach
      // 3 has 33 of them, and 6 clipped are enough.
      if (pattern(std::max(std::abs(u), std::abs(v))) <= 0) continue;
      ++dark;
      clipped += Clipped(p, local.At(u, v)) ? 1 : 0;
    }
  return dark > 0 && 6 * clipped >= dark ? 1 : 0;
}

int LightLevel(const LumPicture& p, const Affine& local, int reach, double (*pattern)(int)) {
  std::vector<int> light;
  for (int v = -reach; v <= reach; ++v)
    for (int u = -reach; u <= reach; ++u) {
      const int value = ValueAt(p, local.At(u, v));
      if (pattern(std::max(std::abs(u), std::abs(v))) < 0 && value >= 0) light.push_back(value);
    }
  if (light.empty()) return 255;
  // The median keeps a few stray values from setting the level; of an even count the upper middle
  // is taken, so 200, 210, 250, 255 gives 250.
  std::nth_element(light.begin(), light.begin() + static_cast<std::ptrdiff_t>(light.size() / 2), light.end());
  return light[light.size() / 2];
}
