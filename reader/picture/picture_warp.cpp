/*
 * Fits projective mappings between planes, and resamples or binarises luminance pictures.
 * FitHomography gathers normal equations from normalised points, has SolveLinear solve them and
 * then undoes the normalisation. WarpPicture goes over the output pixels, sends each centre
 * through MapPoint into the source and takes the value from Sample; ScalePicture is a warp with a
 * plain scaling. ThresholdPicture uses none of these and works on sliding sums. Nothing is kept
 * between calls, and failure shows as 0 or as an empty picture.
 */
#include "reader/picture/picture_warp.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Solves the n x n system a * x = b in place (a row-major), partial pivoting.
int SolveLinear(double* a, double* b, int n) {
  for (int column = 0; column < n; ++column) {
    int pivot = column;
    for (int row = column + 1; row < n; ++row) {
      if (std::fabs(a[row * n + column]) > std::fabs(a[pivot * n + column])) pivot = row;
    }
    // The limit is absolute, so it suits only systems whose entries are of ordinary size, which
    // FitHomography's normalisation provides. On this return a and b are already partly
    // overwritten.
    if (std::fabs(a[pivot * n + column]) < 1e-12) return 0;
    if (pivot != column) {
      for (int k = 0; k < n; ++k) std::swap(a[pivot * n + k], a[column * n + k]);
      std::swap(b[pivot], b[column]);
    }
    for (int row = column + 1; row < n; ++row) {
      const double f = a[row * n + column] / a[column * n + column];
      for (int k = column; k < n; ++k) a[row * n + k] -= f * a[column * n + k];
      b[row] -= f * b[column];
    }
  }
  // Back substitution from the last row up: b[k] for k > row already holds a solved unknown, so
  // the order cannot be turned round.
  for (int row = n - 1; row >= 0; --row) {
    double sum = b[row];
    for (int k = row + 1; k < n; ++k) sum -= a[row * n + k] * b[k];
    b[row] = sum / a[row * n + row];
  }
  return 1;
}

// Bilinear interpolation with pixel centres at half coordinates: x = 0.5 gives pixel 0 exactly, x
// = 1.0 an even mix of pixels 0 and 1.
double Sample(const LumPicture& source, double x, double y) {
  x -= 0.5;
  y -= 0.5;
  // Far points are answered as white before the conversion to int, which could not hold very large
  // coordinates. MapPoint's -1e9 ends here too.
  if (x < -1 || y < -1 || x > source.width || y > source.height) return 255;
  const int x0 = static_cast<int>(std::floor(x));
  const int y0 = static_cast<int>(std::floor(y));
  const double fx = x - x0;
  const double fy = y - y0;
  auto at = [&](int px, int py) -> double {
    // Neighbours past the edge count as white, so the border fades out over a pixel instead of
    // reading outside the buffer.
    if (px < 0 || py < 0 || px >= source.width || py >= source.height) return 255;
    return source.pixels[static_cast<std::size_t>(py) * static_cast<std::size_t>(source.width) + static_cast<std::size_t>(px)];
  };
  const double top = at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx;
  const double bottom = at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx;
  return top * (1 - fy) + bottom * fy;
}

}  // namespace

int FitHomography(const PlanePoint* from, const PlanePoint* to, int count, Homography& mapping) {
  // Each pair gives two equations, and there are eight unknowns.
  if (count < 4) return 0;
  // Normal equations of the eight unknowns; coordinates are centred and scaled
  // first so that sheets thousands of pixels wide stay well conditioned.
  auto norm = [count](const PlanePoint* p, double& cx, double& cy, double& s) {
    cx = cy = 0;
    for (int i = 0; i < count; ++i) cx += p[i].x, cy += p[i].y;
    cx /= count;
    cy /= count;
    double spread = 0;
    for (int i = 0; i < count; ++i) spread += std::hypot(p[i].x - cx, p[i].y - cy);
    // Makes the mean distance from the centroid 1. Corners of a square of side 100 lie 70.7 from
    // it, so s is about 0.0141. Points that all coincide have no spread, and 1 avoids dividing by
    // zero.
    s = spread > 0 ? count / spread : 1;
  };
  double fx, fy, fs, tx, ty, ts;
  norm(from, fx, fy, fs);
  norm(to, tx, ty, ts);
  double a[64] = {};
  double b[8] = {};
  for (int i = 0; i < count; ++i) {
    const double x = (from[i].x - fx) * fs, y = (from[i].y - fy) * fs;
    const double u = (to[i].x - tx) * ts, v = (to[i].y - ty) * ts;
    // u = (ax + by + c) / (gx + hy + 1) multiplied out and made linear in a to h, and the same for
    // v. The ninth entry is the right-hand side.
    const double rows[2][9] = {{x, y, 1, 0, 0, 0, -u * x, -u * y, u}, {0, 0, 0, x, y, 1, -v * x, -v * y, v}};
    for (const auto& r : rows) {
      for (int j = 0; j < 8; ++j) {
        // Summing the products of each row keeps the system at 8 x 8 however many pairs there are.
        for (int k = 0; k < 8; ++k) a[j * 8 + k] += r[j] * r[k];
        b[j] += r[j] * r[8];
      }
    }
  }
  if (!SolveLinear(a, b, 8)) return 0;
  // Undo the normalisation: mapping = T_to^-1 * H * T_from.
  const double h[9] = {b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], 1};
  // tf takes a source point to (x - fx) * fs, and ti takes a normalised target back to u / ts +
  // tx. The products below apply tf first, then h, then ti.
  const double tf[9] = {fs, 0, -fs * fx, 0, fs, -fs * fy, 0, 0, 1};
  const double ti[9] = {1 / ts, 0, tx, 0, 1 / ts, ty, 0, 0, 1};
  double ht[9], r[9];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      ht[i * 3 + j] = 0;
      for (int k = 0; k < 3; ++k) ht[i * 3 + j] += h[i * 3 + k] * tf[k * 3 + j];
    }
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      r[i * 3 + j] = 0;
      for (int k = 0; k < 3; ++k) r[i * 3 + j] += ti[i * 3 + k] * ht[k * 3 + j];
    }
  // A projective matrix means the same at any scale, so dividing by the last entry makes it 1, as
  // Homography promises. One too near zero cannot be scaled so; mapping is then left untouched.
  if (std::fabs(r[8]) < 1e-12) return 0;
  for (int i = 0; i < 9; ++i) mapping.m[i] = r[i] / r[8];
  return 1;
}

PlanePoint MapPoint(const Homography& mapping, PlanePoint point) {
  const double* m = mapping.m;
  const double w = m[6] * point.x + m[7] * point.y + m[8];
  // The point lies on the line the mapping sends to infinity; a place far outside any picture
  // stands for it.
  if (std::fabs(w) < 1e-12) return {-1e9, -1e9};
  return {(m[0] * point.x + m[1] * point.y + m[2]) / w, (m[3] * point.x + m[4] * point.y + m[5]) / w};
}

LumPicture WarpPicture(const LumPicture& source, const Homography& outputToSource, int width, int height) {
  LumPicture out;
  if (width <= 0 || height <= 0 || !IsWholePicture(source)) return out;
  out.width = width;
  out.height = height;
  out.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const PlanePoint p = MapPoint(outputToSource, {x + 0.5, y + 0.5});
      // Sample returns a weighted mean of values from 0 to 255, so the rounded result fits a byte.
      out.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
          static_cast<std::uint8_t>(std::lround(Sample(source, p.x, p.y)));
    }
  }
  return out;
}

LumPicture ScalePicture(const LumPicture& source, double factor) {
  factor = std::clamp(factor, 0.25, 4.0);
  // At least one pixel each way, since WarpPicture answers a size of 0 with an empty picture.
  const int width = std::max(1, static_cast<int>(std::lround(source.width * factor)));
  const int height = std::max(1, static_cast<int>(std::lround(source.height * factor)));
  Homography back;
  // The mapping runs from output to source, hence the inverse: at factor 2 the output centre 1.5
  // reads the source at 0.75.
  back.m[0] = 1 / factor;
  back.m[4] = 1 / factor;
  return WarpPicture(source, back, width, height);
}

LumPicture ThresholdPicture(const LumPicture& source, int radius) {
  LumPicture out;
  if (!IsWholePicture(source) || radius < 1) return out;
  const int w = source.width, h = source.height;
  out.width = w;
  out.height = h;
  out.pixels.resize(source.pixels.size());
  // Column sums over the rows of the window slide down the picture, a running
  // sum over them slides along each row: memory for one row only, as photos
  // can be large.
  std::vector<std::uint32_t> column(static_cast<std::size_t>(w), 0);
  auto at = [&](int x, int y) { return source.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)]; };
  // The window of row 0 reaches down to row radius; the loop below only moves it on from there.
  for (int y = 0; y < std::min(h, radius + 1); ++y)
    for (int x = 0; x < w; ++x) column[static_cast<std::size_t>(x)] += at(x, y);
  for (int y = 0; y < h; ++y) {
    if (y > 0) {
      // With radius 2, row 3 takes in row 5 and drops row 0, leaving rows 1 to 5. Either may lie
      // outside the picture and is then skipped.
      const int enter = y + radius, leave = y - radius - 1;
      std::uint32_t* sums = column.data();
      if (enter < h) {
        const std::uint8_t* entering = &source.pixels[static_cast<std::size_t>(enter) * static_cast<std::size_t>(w)];
        for (int x = 0; x < w; ++x) sums[x] += entering[x];
      }
      if (leave >= 0) {
        const std::uint8_t* leaving = &source.pixels[static_cast<std::size_t>(leave) * static_cast<std::size_t>(w)];
        for (int x = 0; x < w; ++x) sums[x] -= leaving[x];
      }
    }
    // The window is cut at the picture's edges, and the mean is taken over the pixels really in
    // it: row 0 with radius 2 counts 3 rows.
    const int rows = std::min(h, y + radius + 1) - std::max(0, y - radius);
    std::uint64_t sum = 0;
    for (int x = 0; x < std::min(w, radius + 1); ++x) sum += column[static_cast<std::size_t>(x)];
    for (int x = 0; x < w; ++x) {
      if (x > 0) {
        if (x + radius < w) sum += column[static_cast<std::size_t>(x + radius)];
        if (x - radius - 1 >= 0) sum -= column[static_cast<std::size_t>(x - radius - 1)];
      }
      const int columns = std::min(w, x + radius + 1) - std::max(0, x - radius);
      const std::uint8_t v = at(x, y);
      // A flat light area stays white: only clearly darker pixels turn black.
      // v < mean - 8, without a division for every pixel.
      const bool darker = static_cast<std::uint64_t>(v + 8) * static_cast<std::uint64_t>(rows * columns) < sum;
      // For 25 pixels summing to 5000 (mean 200), 191 gives 199 * 25 = 4975 and turns black, while
      // 192 gives 5000 and stays white. Below 80 a pixel is black whatever surrounds it, so the
      // inside of a large dark area does not turn white.
      out.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] =
          (darker || v < 80) ? 0 : 255;
    }
  }
  return out;
}
