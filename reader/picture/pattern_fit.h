// A pattern of dark and light rings fitted to a picture where an affine
// mapping of modules puts it, and the plain mappings that place it.
#pragma once

#include <algorithm>
#include <cstdint>

#include "reader/picture/lum_picture.h"
#include "reader/picture/picture_warp.h"

// Correlations below this are no pattern.
constexpr double kPatternFit = 0.35;
constexpr double kNearPatternFit = 0.25;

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
Affine Scaled(Affine local, double scale);

Affine LocalAffine(const Homography& h, double u, double v);

// Dark (+1) and light (-1) of the finder pattern with its light ring, and of
// the alignment pattern, by the ring's distance from the centre.
double FinderTemplate(int ring);
double AlignmentTemplate(int ring);

// Pearson correlation of the pattern with the picture, the pattern centred at
// offset (a, b) modules from the affine's origin.
double PatternFit(const LumPicture& p, const Affine& local, double a, double b, int reach, double (*pattern)(int));

// 1 when glare washes out the pattern (of reach rings) at local: a sixth or
// more of its dark modules as bright as saturated paper. A fit found there
// is a likeness in the patch's rim, and no fit says the pattern is absent.
int PatternWashedOut(const LumPicture& p, const Affine& local, int reach, double (*pattern)(int));

// 1 when glare saturates most of the square of reach modules each way about
// local's origin. Only where the paper itself reads darker than saturated
// (LightLevel below) is that glare rather than paper.
int AreaWashedOut(const LumPicture& p, const Affine& local, int reach);

// The median value of the pattern's light modules at local: the paper's.
int LightLevel(const LumPicture& p, const Affine& local, int reach, double (*pattern)(int));

// Values from this on are saturated.
constexpr int kClippedValue = 250;

// Looks for the pattern within `within` modules of where local puts it,
// coarse then fine; moves local's origin onto the best place and returns its
// fit. A sharp picture fits equally well over a plateau as wide as a module,
// so the fine step takes the middle of the places that fit best.
double FindPattern(const LumPicture& p, Affine& local, double within, int reach, double (*pattern)(int));

// The affine mapping that takes the three points from to the three points to;
// 0 when from lie on a line.
int AffineThrough(const PlanePoint from[3], const PlanePoint to[3], Homography& h);

Homography Compose(const Homography& outer, const Homography& inner);
