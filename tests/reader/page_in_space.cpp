/*
 * Renders a sheet of one pixel per module as a photo of bent paper, and measures how bent and how
 * readable each symbol came out. A sheet point goes through PagePoint into space and through
 * Project into the photo, and the drawn mesh and the recorded module centres take that same path
 * with the same camera, which is what makes the centres true. Frame has to finish the camera
 * before either is computed, because it sets the lens centre and the frame's shift. The measuring
 * functions then work from the recorded centres, without the pose.
 */
#include "page_in_space.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace reader_test {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr std::uint8_t kBackground = 200;  // the desk around the sheet, as the photo maker's
constexpr double kMeshStep = 0.5;          // modules between the drawn mesh's points
constexpr int kSamples = 3;                // per pixel and direction, as a lens and a sensor average
constexpr double kMargin = 12;             // photo pixels around the page

struct Vec3 {
  double x = 0, y = 0, z = 0;
};
Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(double k, Vec3 a) { return {k * a.x, k * a.y, k * a.z}; }
double Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// v turned by angle about the unit axis k.
Vec3 Turn(Vec3 v, Vec3 k, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  // Rodrigues' rotation formula; an axis not of unit length would also stretch the result. A
  // quarter turn about y takes (0, 0, 1) to (1, 0, 0).
  return c * v + s * Cross(k, v) + (Dot(k, v) * (1 - c)) * k;
}

double Radians(double degrees) { return degrees * kPi / 180; }

// The paper: sheet point (u, v) in modules where it lies in space, the
// page's centre at the origin, its rows along x, its columns along y, the
// camera's side towards +z. Curl and fold bend it without stretching.
Vec3 PagePoint(const PagePose& pose, double width, double height, double u, double v) {
  const double b = Radians(pose.bendDegrees);
  // The bend leaves distances along the rulings alone and acts on the distance across them. At 90
  // degrees along is the y axis and across the x axis, so w is simply x.
  const Vec3 along{std::cos(b), std::sin(b), 0}, across{std::sin(b), -std::cos(b), 0}, up{0, 0, 1};
  const double x = u - width / 2, y = v - height / 2;
  const double t = x * along.x + y * along.y, w = x * across.x + y * across.y;
  // The crease meets the middle row at x = (foldAt - 0.5) * width, and across.x turns that into a
  // distance across the rulings. With foldAt 0.7 and width 100 it is 20 at 90 degrees and about
  // 17.3 at 60.
  const double crease = (pose.foldAt - 0.5) * width * across.x;
  const double radius = pose.curlRadius * width;
  // The cylinder's point at distance w across, its tangent and normal there.
  const auto onCurl = [&](double at, Vec3& tangent, Vec3& normal) {
    // A radius of 0 stands for flat paper and must not reach the division below.
    if (radius == 0) {
      tangent = across, normal = up;
      return at * across;
    }
    // The distance across is used as arc length, which is why the paper does not stretch: at 50 on
    // radius 200 the angle is 0.25, giving about 49.5 across and 6.2 up. A negative radius flips
    // the angle too, so across keeps its sign while the height turns negative.
    const double a = at / radius;
    tangent = std::cos(a) * across + std::sin(a) * up;
    normal = std::cos(a) * up - std::sin(a) * across;
    return (radius * std::sin(a)) * across + (radius * (1 - std::cos(a))) * up;
  };
  Vec3 tangent, normal;
  if (pose.foldDegrees == 0 || w <= crease) return t * along + onCurl(w, tangent, normal);
  // Past the crease the rest of the curled page turns about it.
  Vec3 creaseTangent, creaseNormal;
  const Vec3 creasePoint = onCurl(crease, creaseTangent, creaseNormal);
  // Both sides of the crease come from the same curl, and the far side is taken relative to the
  // crease point before it turns. At the crease itself rest is zero, so the two parts meet without
  // a gap.
  const Vec3 rest = onCurl(w, tangent, normal) - creasePoint;
  const Vec3 axis = Cross(creaseTangent, creaseNormal);  // turns the tangent towards the normal
  return t * along + creasePoint + Turn(rest, axis, Radians(pose.foldDegrees));
}

// The pinhole camera and the photo's frame.
struct Camera {
  Vec3 position, right, down, forward;
  double focal = 0;
  // Aim leaves this line and the next at their defaults, so Frame's first outline is drawn by an
  // ideal lens with no shift.
  double lens = 0, centreX = 0, centreY = 0, halfDiagonal = 1;  // distortion about the frame's centre
  double shiftX = 0, shiftY = 0;                                // the frame's top left corner
};

Camera Aim(const PagePose& pose, double width, double height) {
  const double tilt = Radians(pose.tiltDegrees), towards = Radians(pose.tiltTowardsDegrees);
  // The tilt axis lies in the page at right angles to the direction of lean. Leaning towards 0
  // degrees by 30 puts the camera at distance * (0.5, 0, 0.866). Position and viewing axes share
  // the one rotation, so the camera keeps facing the origin and its axes stay perpendicular.
  const Vec3 axis{-std::sin(towards), std::cos(towards), 0};
  const double distance = pose.distance * std::hypot(width, height);
  Camera c;
  c.position = distance * Turn({0, 0, 1}, axis, tilt);
  c.forward = Turn({0, 0, -1}, axis, tilt);
  const Vec3 right = Turn({1, 0, 0}, axis, tilt), down = Turn({0, 1, 0}, axis, tilt);
  const double turn = Radians(pose.turnDegrees);
  c.right = std::cos(turn) * right - std::sin(turn) * down;
  c.down = std::sin(turn) * right + std::cos(turn) * down;
  // A module facing the camera at the page's centre has depth equal to distance, so this focal
  // length draws it pixelsPerModule wide: 3 * 130 = 390, and 390 * 1 / 130 = 3.
  c.focal = pose.pixelsPerModule * distance;
  return c;
}

// Where a point in space is drawn in the photo; 0 behind the camera.
int Project(const Camera& c, Vec3 p, PhotoPoint& out) {
  const Vec3 q = p - c.position;
  const double depth = Dot(q, c.forward);
  // Zero depth would divide by zero, and negative depth would draw the point mirrored. out is left
  // as it was.
  if (depth <= 1e-6) return 0;
  double x = c.focal * Dot(q, c.right) / depth, y = c.focal * Dot(q, c.down) / depth;
  if (c.lens != 0) {
    // The factor falls with the square of the distance from the lens centre: with lens 0.06 a
    // point at r = 1 keeps 0.94 of its distance and one at r = 0.5 keeps 0.985. This comes before
    // the shift because the centre is measured in unshifted coordinates.
    const double r = std::hypot(x - c.centreX, y - c.centreY) / c.halfDiagonal, k = 1 - c.lens * r * r;
    x = c.centreX + (x - c.centreX) * k;
    y = c.centreY + (y - c.centreY) * k;
  }
  out = {x - c.shiftX, y - c.shiftY};
  return 1;
}

struct Bounds {
  // Starts inside out, so the first point added replaces all four limits.
  double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
};

// The page's outline as the camera draws it; 0 when part is behind it.
int OutlineBounds(const PagePose& pose, const Camera& c, double width, double height, Bounds& b) {
  // About one step per module of the longer side. Both ends are included, so the page's corners
  // are among the points.
  const int steps = static_cast<int>(std::ceil(std::max(width, height)));
  for (int i = 0; i <= steps; ++i) {
    const double f = static_cast<double>(i) / steps;
    const std::array<std::array<double, 2>, 4> edge{{{f * width, 0}, {f * width, height}, {0, f * height}, {width, f * height}}};
    for (const auto& [u, v] : edge) {
      PhotoPoint p;
      if (!Project(c, PagePoint(pose, width, height, u, v), p)) return 0;
      b.minX = std::min(b.minX, p.x), b.maxX = std::max(b.maxX, p.x);
      b.minY = std::min(b.minY, p.y), b.maxY = std::max(b.maxY, p.y);
    }
  }
  return 1;
}

// The camera with its frame fitted round the page, the lens's distortion
// about the middle of what an ideal lens draws.
int Frame(const PagePose& pose, double width, double height, Camera& c, int& photoWidth, int& photoHeight) {
  // The outline is measured twice because the lens needs a centre and a half diagonal before it
  // can distort, while the crop has to fit what is drawn after distortion.
  c = Aim(pose, width, height);
  Bounds ideal;
  if (!OutlineBounds(pose, c, width, height, ideal)) return 0;
  c.centreX = (ideal.minX + ideal.maxX) / 2, c.centreY = (ideal.minY + ideal.maxY) / 2;
  c.halfDiagonal = std::hypot(ideal.maxX - ideal.minX, ideal.maxY - ideal.minY) / 2 + kMargin;
  c.lens = pose.lens;
  Bounds drawn;
  if (!OutlineBounds(pose, c, width, height, drawn)) return 0;
  // Puts the outline's smallest coordinates kMargin inside the frame. An outline 300.2 pixels wide
  // gives a photo of 325, since 324.2 is rounded up.
  c.shiftX = drawn.minX - kMargin, c.shiftY = drawn.minY - kMargin;
  photoWidth = static_cast<int>(std::ceil(drawn.maxX - drawn.minX + 2 * kMargin));
  photoHeight = static_cast<int>(std::ceil(drawn.maxY - drawn.minY + 2 * kMargin));
  // The size is judged before the caller allocates the picture. At 12000 a side the int products y
  // * width used as pixel indices stay at 144 million or below.
  return photoWidth > 0 && photoHeight > 0 && photoWidth <= 12000 && photoHeight <= 12000;
}

// Fills the samples one triangle of the mesh covers with the sheet's
// value there, interpolated across the triangle.
void DrawTriangle(const brelvo_test::LumImage& sheet, const PhotoOptions& o, const PhotoPoint p[3], const double u[3],
                  const double v[3], int samplesWide, int samplesHigh, std::vector<std::uint8_t>& samples) {
  // Twice the signed area. The same sign appears in the numerators of b1 and b2, so either winding
  // works; a triangle seen edge-on has next to no area to divide by and is skipped.
  const double area = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y);
  if (std::fabs(area) < 1e-12) return;
  const double minX = std::min({p[0].x, p[1].x, p[2].x}), maxX = std::max({p[0].x, p[1].x, p[2].x});
  const double minY = std::min({p[0].y, p[1].y, p[2].y}), maxY = std::max({p[0].y, p[1].y, p[2].y});
  // Sample s lies at (s + 0.5) / kSamples pixels, and these limits are that formula solved for s.
  // For minX = 10 the first sample is ceil(29.5) = 30, at about 10.17.
  const int s0 = std::max(0, static_cast<int>(std::ceil(kSamples * minX - 0.5)));
  const int s1 = std::min(samplesWide - 1, static_cast<int>(std::floor(kSamples * maxX - 0.5)));
  const int t0 = std::max(0, static_cast<int>(std::ceil(kSamples * minY - 0.5)));
  const int t1 = std::min(samplesHigh - 1, static_cast<int>(std::floor(kSamples * maxY - 0.5)));
  const double range = o.paper - o.ink;
  for (int t = t0; t <= t1; ++t)
    for (int s = s0; s <= s1; ++s) {
      const double x = (s + 0.5) / kSamples, y = (t + 0.5) / kSamples;
      const double b1 = ((x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (y - p[0].y)) / area;
      const double b2 = ((p[1].x - p[0].x) * (y - p[0].y) - (x - p[0].x) * (p[1].y - p[0].y)) / area;
      const double b0 = 1 - b1 - b2;
      // The small negative tolerance lets a sample on an edge shared by two triangles count for
      // both, where rounding could otherwise leave it to neither and show the desk through the
      // page. The triangle drawn later keeps it.
      if (b0 < -1e-9 || b1 < -1e-9 || b2 < -1e-9) continue;
      const double su = b0 * u[0] + b1 * u[1] + b2 * u[2], sv = b0 * v[0] + b1 * v[1] + b2 * v[2];
      // One sheet pixel is one module, so dropping the fraction picks the module: 4.9 is in module
      // 4. The clamp takes a point exactly on the far edge back to the last module.
      const int iu = std::clamp(static_cast<int>(su), 0, sheet.width - 1), iv = std::clamp(static_cast<int>(sv), 0, sheet.height - 1);
      // Sheet black becomes the ink level and sheet white the paper level: with ink 50 and paper
      // 210, 0 gives 50 and 255 gives 210.
      const double value = o.ink + range * sheet.pixels[static_cast<std::size_t>(iv * sheet.width + iu)] / 255.0;
      samples[static_cast<std::size_t>(t) * static_cast<std::size_t>(samplesWide) + static_cast<std::size_t>(s)] =
          static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
    }
}

// The sheet drawn through a mesh of points a half module apart, each
// carried through the page and the camera, each sample taking the sheet
// under it; then each pixel the mean of its samples, and the vignette.
void DrawPage(const brelvo_test::LumImage& sheet, const PagePose& pose, const Camera& c, brelvo_test::LumImage& photo) {
  // One more point than there are steps, so both edges of the sheet have mesh points: 29 modules
  // take 59.
  const int wide = static_cast<int>(std::ceil(sheet.width / kMeshStep)) + 1, high = static_cast<int>(std::ceil(sheet.height / kMeshStep)) + 1;
  std::vector<PhotoPoint> mesh(static_cast<std::size_t>(wide) * static_cast<std::size_t>(high));
  std::vector<char> seen(mesh.size(), 0);
  const auto at = [&](int i, int j) { return static_cast<std::size_t>(j) * static_cast<std::size_t>(wide) + static_cast<std::size_t>(i); };
  const auto u = [&](int i) { return std::min<double>(sheet.width, i * kMeshStep); };
  const auto v = [&](int j) { return std::min<double>(sheet.height, j * kMeshStep); };
  for (int j = 0; j < high; ++j)
    for (int i = 0; i < wide; ++i) seen[at(i, j)] = static_cast<char>(Project(c, PagePoint(pose, sheet.width, sheet.height, u(i), v(j)), mesh[at(i, j)]));
  const int samplesWide = photo.width * kSamples, samplesHigh = photo.height * kSamples;
  // Samples no triangle reaches keep the desk's level, so pixels on the page's edge average paper
  // and desk.
  std::vector<std::uint8_t> samples(static_cast<std::size_t>(samplesWide) * static_cast<std::size_t>(samplesHigh), kBackground);
  for (int j = 0; j + 1 < high; ++j)
    for (int i = 0; i + 1 < wide; ++i) {
      // A corner behind the camera has no photo point, so the whole mesh cell is left out.
      if (!seen[at(i, j)] || !seen[at(i + 1, j)] || !seen[at(i, j + 1)] || !seen[at(i + 1, j + 1)]) continue;
      // The two triangles share the diagonal from (i, j) to (i + 1, j + 1) and together tile the
      // mesh cell.
      const PhotoPoint a[3] = {mesh[at(i, j)], mesh[at(i + 1, j)], mesh[at(i + 1, j + 1)]};
      const double ua[3] = {u(i), u(i + 1), u(i + 1)}, va[3] = {v(j), v(j), v(j + 1)};
      DrawTriangle(sheet, pose.phone, a, ua, va, samplesWide, samplesHigh, samples);
      const PhotoPoint b[3] = {mesh[at(i, j)], mesh[at(i + 1, j + 1)], mesh[at(i, j + 1)]};
      const double ub[3] = {u(i), u(i + 1), u(i)}, vb[3] = {v(j), v(j + 1), v(j + 1)};
      DrawTriangle(sheet, pose.phone, b, ub, vb, samplesWide, samplesHigh, samples);
    }
  const double midX = photo.width / 2.0, midY = photo.height / 2.0, halfDiagonal = std::hypot(midX, midY);
  for (int y = 0; y < photo.height; ++y)
    for (int x = 0; x < photo.width; ++x) {
      int sum = 0;
      for (int t = 0; t < kSamples; ++t)
        for (int s = 0; s < kSamples; ++s)
          sum += samples[static_cast<std::size_t>(y * kSamples + t) * static_cast<std::size_t>(samplesWide) + static_cast<std::size_t>(x * kSamples + s)];
      // Averaging softens module edges: six samples at 210 and three at 50 give about 156.7.
      double light = sum / static_cast<double>(kSamples * kSamples);
      if (pose.phone.vignette > 0) {
        // r is 0 in the middle and 1 at the photo's top left corner, where a vignette of 0.2
        // leaves 0.8 of the light. The desk darkens along with the page.
        const double r = std::hypot(x - midX, y - midY) / halfDiagonal;
        light *= 1 - pose.phone.vignette * r * r;
      }
      photo.pixels[static_cast<std::size_t>(y * photo.width + x)] = static_cast<std::uint8_t>(std::clamp(light, 0.0, 255.0));
    }
}

// The module centres are located by this grid, so it has to agree with the sheet's layout. Five
// symbols take 3 columns.
int GridColumnsOf(int total) { return total == 1 ? 1 : total <= 4 ? 2 : total <= 9 ? 3 : 4; }

// Solves the n x n system a x = b (row-major a) by elimination with
// pivoting; 0 when it is singular.
int Solve(std::vector<double> a, std::vector<double> b, int n, std::vector<double>& x) {
  for (int col = 0; col < n; ++col) {
    int pivot = col;
    // Taking the largest entry left in the column keeps every factor f at 1 or less in size, which
    // limits the growth of rounding errors. a and b are copies, so the caller's system survives.
    for (int r = col + 1; r < n; ++r)
      if (std::fabs(a[static_cast<std::size_t>(r * n + col)]) > std::fabs(a[static_cast<std::size_t>(pivot * n + col)])) pivot = r;
    if (std::fabs(a[static_cast<std::size_t>(pivot * n + col)]) < 1e-14) return 0;
    for (int k = 0; k < n; ++k) std::swap(a[static_cast<std::size_t>(col * n + k)], a[static_cast<std::size_t>(pivot * n + k)]);
    std::swap(b[static_cast<std::size_t>(col)], b[static_cast<std::size_t>(pivot)]);
    for (int r = col + 1; r < n; ++r) {
      const double f = a[static_cast<std::size_t>(r * n + col)] / a[static_cast<std::size_t>(col * n + col)];
      for (int k = col; k < n; ++k) a[static_cast<std::size_t>(r * n + k)] -= f * a[static_cast<std::size_t>(col * n + k)];
      b[static_cast<std::size_t>(r)] -= f * b[static_cast<std::size_t>(col)];
    }
  }
  x.assign(static_cast<std::size_t>(n), 0);
  // Back substitution from the last row, which has one unknown left. From 2x + y = 5 and 4y = 4 it
  // gets y = 1, then x = (5 - 1) / 2 = 2.
  for (int r = n - 1; r >= 0; --r) {
    double sum = b[static_cast<std::size_t>(r)];
    for (int k = r + 1; k < n; ++k) sum -= a[static_cast<std::size_t>(r * n + k)] * x[static_cast<std::size_t>(k)];
    x[static_cast<std::size_t>(r)] = sum / a[static_cast<std::size_t>(r * n + r)];
  }
  return 1;
}

// h (eight entries, the ninth 1) maps (mx, my) to (x, y).
void MapThrough(const std::vector<double>& h, double mx, double my, double& x, double& y) {
  const double w = h[6] * mx + h[7] * my + 1;
  x = (h[0] * mx + h[1] * my + h[2]) / w;
  y = (h[3] * mx + h[4] * my + h[5]) / w;
}

// One Gauss-Newton step of the homography towards the least squares of the
// distances in the photo (from the linear fit, a few steps settle it).
int RefineStep(const std::vector<std::array<double, 4>>& pairs, std::vector<double>& h) {
  std::vector<double> normal(64, 0), right(8, 0);
  for (const auto& [mx, my, px, py] : pairs) {
    double x, y;
    MapThrough(h, mx, my, x, y);
    const double w = h[6] * mx + h[7] * my + 1;
    // The derivatives of the mapped x and y by each entry of h. The last two carry a minus sign
    // and the current x or y because h[6] and h[7] act through the divisor w.
    const double jx[8] = {mx / w, my / w, 1 / w, 0, 0, 0, -x * mx / w, -x * my / w};
    const double jy[8] = {0, 0, 0, mx / w, my / w, 1 / w, -y * mx / w, -y * my / w};
    for (int i = 0; i < 8; ++i) {
      right[static_cast<std::size_t>(i)] += jx[i] * (px - x) + jy[i] * (py - y);
      for (int k = 0; k < 8; ++k) normal[static_cast<std::size_t>(i * 8 + k)] += jx[i] * jx[k] + jy[i] * jy[k];
    }
  }
  std::vector<double> step;
  // When the system is singular h stays unchanged, so the caller can keep the fit it already has.
  if (!Solve(normal, right, 8, step)) return 0;
  for (int i = 0; i < 8; ++i) h[static_cast<std::size_t>(i)] += step[static_cast<std::size_t>(i)];
  return 1;
}

// The photo's value at a point, between its four nearest pixel centres.
double Bilinear(const brelvo_test::LumImage& photo, PhotoPoint p) {
  // Pixel centres lie at half coordinates, hence the 0.5: at 10.75 the result is three quarters of
  // pixel 10 and one quarter of pixel 11. Within half a pixel of the border the edge pixel's value
  // holds. The photo must have at least one pixel each way.
  const double x = std::clamp(p.x - 0.5, 0.0, photo.width - 1.0), y = std::clamp(p.y - 0.5, 0.0, photo.height - 1.0);
  const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
  const int x1 = std::min(x0 + 1, photo.width - 1), y1 = std::min(y0 + 1, photo.height - 1);
  const double fx = x - x0, fy = y - y0;
  const auto at = [&](int xx, int yy) { return static_cast<double>(photo.pixels[static_cast<std::size_t>(yy * photo.width + xx)]); };
  return (1 - fy) * ((1 - fx) * at(x0, y0) + fx * at(x1, y0)) + fy * ((1 - fx) * at(x0, y1) + fx * at(x1, y1));
}

}  // namespace

PagePose BentPagePose(std::uint32_t seed) {
  // One generator feeds every draw in turn, so adding, removing or reordering a draw changes the
  // poses that existing seeds give. The standard fixes the generator's sequence but not the
  // distributions' results, so another standard library may give another pose for the same seed.
  std::mt19937 draw(seed);
  auto real = [&](double low, double high) { return std::uniform_real_distribution<double>(low, high)(draw); };
  auto whole = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(draw); };
  PagePose pose;
  const int bend = whole(0, 2);  // folded, curled, both
  pose.bendDegrees = real(60, 120);
  if (bend != 1) {
    const double sense = whole(0, 1) ? 1 : -1;
    pose.foldDegrees = sense * real(5, 25);
    pose.foldAt = real(0.3, 0.7);
  }
  if (bend != 0) {
    const double sense = whole(0, 1) ? 1 : -1;
    // Even at 2 page widths the curl is gentle: with the bend straight up the page, an edge half a
    // width from the middle is turned by 0.25 radians, about 14 degrees.
    pose.curlRadius = sense * real(2, 6);
  }
  pose.tiltDegrees = real(0, 35);
  pose.tiltTowardsDegrees = real(0, 360);
  pose.turnDegrees = real(-180, 180);
  pose.pixelsPerModule = real(1.8, 3.5);
  pose.lens = real(-0.04, 0.06);
  pose.phone.paper = whole(195, 235);
  pose.phone.ink = whole(35, 75);
  pose.phone.vignette = real(0.05, 0.25);
  pose.phone.blurSigma = real(0.35, 0.7);
  pose.phone.noise = whole(2, 6);
  pose.phone.jpegQuality = whole(75, 92);
  pose.phone.seed = seed;
  return pose;
}

int PhotographBentPage(const brelvo_test::LumImage& sheet, int version, int total, const PagePose& pose, BentPagePhoto& out) {
  // Clears what an earlier call left. A later return of 0 can still leave a picture or some
  // symbols here, so the contents count only after a 1.
  out = BentPagePhoto{};
  // A cell is the symbol plus four quiet modules on each side: 21 + 8 = 29 for version 1.
  const int side = 4 * version + 17, cell = side + 8, columns = GridColumnsOf(total);
  if (version < 1 || version > 40 || total < 1 || total > 16 || sheet.width < columns * cell ||
      sheet.height < ((total - 1) / columns + 1) * cell || pose.pixelsPerModule <= 0 || pose.distance <= 0) {
    return 0;
  }
  Camera camera;
  int width = 0, height = 0;
  if (!Frame(pose, sheet.width, sheet.height, camera, width, height)) return 0;
  out.photo.width = width;
  out.photo.height = height;
  out.photo.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), kBackground);
  DrawPage(sheet, pose, camera, out.photo);
  AddPhoneEffects(out.photo, pose.phone);
  for (int position = 0; position < total; ++position) {
    SymbolTruth truth;
    truth.position = position;
    truth.side = side;
    // Steps over the cell's quiet zone. For version 1 and four symbols, position 3 is in column 1
    // and row 1, so left and top are both 29 + 4 = 33.
    const int left = position % columns * cell + 4, top = position / columns * cell + 4;
    for (int r = 0; r < side; ++r)
      for (int c = 0; c < side; ++c) {
        PhotoPoint p;
        // The added 0.5 aims at the module's middle rather than its corner.
        if (!Project(camera, PagePoint(pose, sheet.width, sheet.height, left + c + 0.5, top + r + 0.5), p)) return 0;
        truth.centres.push_back(p);
        // Darkness comes from the sheet, not the photo, so blur and noise cannot alter the truth.
        truth.dark.push_back(sheet.pixels[static_cast<std::size_t>((top + r) * sheet.width + left + c)] < 128);
      }
    out.symbols.push_back(std::move(truth));
  }
  return 1;
}

double DepartureFromOnePerspective(const SymbolTruth& symbol) {
  const int side = symbol.side;
  // A single module would make half zero, and the centring below divides by it.
  if (side < 2 || symbol.centres.size() != static_cast<std::size_t>(side * side)) return 0;
  // Module and photo places both centred and scaled to about one, so the
  // fit is as well conditioned for a large symbol as for a small one.
  double meanX = 0, meanY = 0;
  for (const PhotoPoint& p : symbol.centres) meanX += p.x, meanY += p.y;
  meanX /= static_cast<double>(symbol.centres.size()), meanY /= static_cast<double>(symbol.centres.size());
  const PhotoPoint& a = symbol.centres.front();
  const PhotoPoint& b = symbol.centres[static_cast<std::size_t>(side * side - 1)];
  // Half the symbol's diagonal in the photo, kept at 1 or more so that coinciding centres do not
  // cause a division by zero.
  const double scale = std::max(1.0, std::hypot(b.x - a.x, b.y - a.y) / 2);
  const double half = (side - 1) / 2.0;
  std::vector<std::array<double, 4>> pairs;
  for (int r = 0; r < side; ++r)
    for (int c = 0; c < side; ++c) {
      const PhotoPoint& p = symbol.centres[static_cast<std::size_t>(r * side + c)];
      // For side 21 half is 10, so columns 0, 10 and 20 become -1, 0 and 1.
      pairs.push_back({(c - half) / half, (r - half) / half, (p.x - meanX) / scale, (p.y - meanY) / scale});
    }
  // The linear fit first (x w = h0 mx + h1 my + h2 and so on), then the distances.
  std::vector<double> normal(64, 0), right(8, 0);
  for (const auto& [mx, my, px, py] : pairs) {
    // Multiplying the mapping through by w makes it linear in h, so one solve suffices, but it
    // also weights each error by w. The refinement steps that follow remove that weighting.
    const double rx[8] = {mx, my, 1, 0, 0, 0, -px * mx, -px * my}, ry[8] = {0, 0, 0, mx, my, 1, -py * mx, -py * my};
    for (int i = 0; i < 8; ++i) {
      right[static_cast<std::size_t>(i)] += rx[i] * px + ry[i] * py;
      for (int k = 0; k < 8; ++k) normal[static_cast<std::size_t>(i * 8 + k)] += rx[i] * rx[k] + ry[i] * ry[k];
    }
  }
  std::vector<double> h;
  // No homography could be fitted, so the symbol is reported as departing enormously.
  if (!Solve(normal, right, 8, h)) return 1e9;
  for (int step = 0; step < 5; ++step)
    if (!RefineStep(pairs, h)) break;
  double worst = 0;
  for (const auto& [mx, my, px, py] : pairs) {
    double x, y;
    MapThrough(h, mx, my, x, y);
    // The fit ran in scaled coordinates; multiplying by scale returns the distance to photo
    // pixels.
    worst = std::max(worst, std::hypot(x - px, y - py) * scale);
  }
  // The mean module width: the symbol's area in the photo, shared out.
  double area = 0;
  // The corners are listed in order round the symbol, as the shoelace sum below needs; with two
  // swapped the outline would cross itself and the area come out wrong.
  const PhotoPoint corner[4] = {symbol.centres[0], symbol.centres[static_cast<std::size_t>(side - 1)],
                                symbol.centres[static_cast<std::size_t>(side * side - 1)],
                                symbol.centres[static_cast<std::size_t>(side * (side - 1))]};
  for (int i = 0; i < 4; ++i) area += corner[i].x * corner[(i + 1) % 4].y - corner[(i + 1) % 4].x * corner[i].y;
  // Corner centres are side - 1 modules apart. For side 21 and a square 60 pixels wide, area sums
  // to 7200, half is 3600, its root is 60, and 60 / 20 gives 3 pixels per module.
  const double module = std::sqrt(std::fabs(area) / 2) / (side - 1);
  return module > 0 ? worst / module : 1e9;
}

int IsClear(const brelvo_test::LumImage& photo, const SymbolTruth& symbol) {
  const int side = symbol.side;
  if (photo.width < 1 || photo.height < 1 || symbol.centres.size() != static_cast<std::size_t>(side * side)) return 0;
  std::vector<double> seen(symbol.centres.size());
  for (std::size_t i = 0; i < seen.size(); ++i) {
    const PhotoPoint p = symbol.centres[i];
    // One centre outside the photo is enough to fail the symbol.
    if (p.x < 0 || p.y < 0 || p.x >= photo.width || p.y >= photo.height) return 0;
    seen[i] = Bilinear(photo, p);
  }
  for (int r = 0; r < side; ++r)
    for (int c = 0; c < side; ++c) {
      double dark = 0, light = 0;
      int darkCount = 0, lightCount = 0;
      // The window is cut off at the symbol's edge, so a corner module is judged from 16 modules
      // instead of 49.
      for (int rr = std::max(0, r - 3); rr <= std::min(side - 1, r + 3); ++rr)
        for (int cc = std::max(0, c - 3); cc <= std::min(side - 1, c + 3); ++cc) {
          const std::size_t k = static_cast<std::size_t>(rr * side + cc);
          if (symbol.dark[k]) {
            dark += seen[k], ++darkCount;
          } else {
            light += seen[k], ++lightCount;
          }
        }
      // Every symbol's window holds both kinds; the guard keeps a broken truth from dividing by none.
      if (darkCount == 0 || lightCount == 0) return 0;
      // Taking the midpoint nearby lets the threshold follow uneven light such as the vignette.
      // With means of 60 and 200 it is 130: a sample of 120 reads dark, and one of exactly 130
      // reads light.
      const double threshold = (dark / darkCount + light / lightCount) / 2;
      const std::size_t k = static_cast<std::size_t>(r * side + c);
      if ((seen[k] < threshold) != symbol.dark[k]) return 0;
    }
  return 1;
}

int SaveBentPagePhoto(const BentPagePhoto& photo, const PagePose& pose, const std::string& path) {
  // The saver's own result is passed on, and a negative quality also selects PNG.
  return pose.phone.jpegQuality > 0 ? SaveLumJpeg(photo.photo, path, pose.phone.jpegQuality) : SaveLumPng(photo.photo, path);
}

}  // namespace reader_test
