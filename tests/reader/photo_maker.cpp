/*
 * Turns a flat sheet picture into the photo a camera would give of it. DrawPhoto works backwards:
 * it builds the sheet-to-photo matrix, inverts it, and looks up on the sheet what each photo pixel
 * shows. It then hands the picture to AddPhoneEffects, which changes it in place, one effect after
 * another, for light, optics and sensor. MakePhoto adds the saving, where the quality number also
 * picks the file format. PhotoOptions carries the settings through these steps, and the three
 * preset functions fill it from a seed, so a failing case can be drawn again.
 */
#include "photo_maker.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace reader_test {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr std::uint8_t kBackground = 200;  // the desk around the sheet

// Row-major: row i, column j is m[i * 3 + j]. It acts on column vectors (x, y, 1).
struct Matrix3 {
  double m[9];
};

// The product applies b first and a second, so a chain of steps is written from right to left.
Matrix3 Multiply(const Matrix3& a, const Matrix3& b) {
  // The zeros matter: the loop adds into r.
  Matrix3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) r.m[i * 3 + j] += a.m[i * 3 + k] * b.m[k * 3 + j];
  return r;
}

// Cofactors over the determinant, which must not be zero. DrawPhoto's matrix has pixelsPerModule
// squared as its determinant, since its other factors have 1, and it refuses a scale that is not
// positive.
Matrix3 Invert(const Matrix3& a) {
  const double* m = a.m;
  const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) + m[2] * (m[3] * m[7] - m[4] * m[6]);
  Matrix3 r{{(m[4] * m[8] - m[5] * m[7]) / det, (m[2] * m[7] - m[1] * m[8]) / det, (m[1] * m[5] - m[2] * m[4]) / det,
             (m[5] * m[6] - m[3] * m[8]) / det, (m[0] * m[8] - m[2] * m[6]) / det, (m[2] * m[3] - m[0] * m[5]) / det,
             (m[3] * m[7] - m[4] * m[6]) / det, (m[1] * m[6] - m[0] * m[7]) / det, (m[0] * m[4] - m[1] * m[3]) / det}};
  return r;
}

// Dividing by w is what makes the far side smaller; for a matrix whose last row is 0, 0, 1 it
// changes nothing.
void Map(const Matrix3& h, double x, double y, double& u, double& v) {
  const double w = h.m[6] * x + h.m[7] * y + h.m[8];
  u = (h.m[0] * x + h.m[1] * y + h.m[2]) / w;
  v = (h.m[3] * x + h.m[4] * y + h.m[5]) / w;
}

void BoxBlur(brelvo_test::LumImage& image, int radius) {
  // Scratch space: the row step writes here and the column step reads it back into image, so
  // neither reads pixels it has already changed.
  std::vector<std::uint8_t> copy = image.pixels;
  const int w = image.width, h = image.height;
  for (int pass = 0; pass < 2; ++pass) {
    // Rows, then columns.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        int sum = 0, n = 0;
        for (int d = -radius; d <= radius; ++d) {
          // Past the border the edge pixel is repeated and still counted, so n is 2 * radius + 1
          // everywhere. With radius 1, column 0 averages columns 0, 0 and 1.
          const int xx = std::clamp(x + d, 0, w - 1);
          sum += image.pixels[static_cast<std::size_t>(y * w + xx)];
          ++n;
        }
        copy[static_cast<std::size_t>(y * w + x)] = static_cast<std::uint8_t>(sum / n);
      }
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        int sum = 0, n = 0;
        for (int d = -radius; d <= radius; ++d) {
          const int yy = std::clamp(y + d, 0, h - 1);
          sum += copy[static_cast<std::size_t>(yy * w + x)];
          ++n;
        }
        image.pixels[static_cast<std::size_t>(y * w + x)] = static_cast<std::uint8_t>(sum / n);
      }
  }
}

// Sigma must be above zero, as it is divided by. The blur runs along rows and then columns, which
// equals the two-dimensional Gaussian at far less work.
void GaussianBlur(brelvo_test::LumImage& image, double sigma) {
  // Beyond three sigma the weights are negligible; sigma 1 gives a reach of 3 and seven weights.
  const int reach = static_cast<int>(std::ceil(3 * sigma));
  std::vector<double> weights(static_cast<std::size_t>(2 * reach + 1));
  double total = 0;
  for (int d = -reach; d <= reach; ++d) total += weights[static_cast<std::size_t>(d + reach)] = std::exp(-d * d / (2 * sigma * sigma));
  // Weights that sum to 1 keep a flat area at its level despite the tails cut off.
  for (double& w : weights) w /= total;
  const int w = image.width, h = image.height;
  // Kept as doubles so that rounding happens once, after the columns.
  std::vector<double> rows(image.pixels.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double sum = 0;
      for (int d = -reach; d <= reach; ++d)
        sum += weights[static_cast<std::size_t>(d + reach)] * image.pixels[static_cast<std::size_t>(y * w + std::clamp(x + d, 0, w - 1))];
      rows[static_cast<std::size_t>(y * w + x)] = sum;
    }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double sum = 0;
      for (int d = -reach; d <= reach; ++d)
        sum += weights[static_cast<std::size_t>(d + reach)] * rows[static_cast<std::size_t>(std::clamp(y + d, 0, h - 1) * w + x)];
      image.pixels[static_cast<std::size_t>(y * w + x)] = static_cast<std::uint8_t>(std::clamp(sum + 0.5, 0.0, 255.0));
    }
}

// Each pixel the mean of the pixels at offsets from it.
void LineOrDiskBlur(brelvo_test::LumImage& image, const std::vector<std::pair<int, int>>& offsets) {
  // The means must come from the unblurred pixels, while image is overwritten as the loop goes.
  const std::vector<std::uint8_t> copy = image.pixels;
  const int w = image.width, h = image.height;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int sum = 0;
      for (auto [dx, dy] : offsets) sum += copy[static_cast<std::size_t>(std::clamp(y + dy, 0, h - 1) * w + std::clamp(x + dx, 0, w - 1))];
      // Adding half the count rounds to nearest: a sum of 1003 over 5 offsets gives 1005 / 5 =
      // 201. The offsets must not be empty; a disk holds at least its centre and a line at least
      // two points.
      image.pixels[static_cast<std::size_t>(y * w + x)] = static_cast<std::uint8_t>((sum + static_cast<int>(offsets.size()) / 2) / static_cast<int>(offsets.size()));
    }
}

// Out of focus: each pixel the mean of a disk of radius pixels around it.
void DiskBlur(brelvo_test::LumImage& image, double radius) {
  const int reach = static_cast<int>(std::ceil(radius));
  std::vector<std::pair<int, int>> disk;
  for (int dy = -reach; dy <= reach; ++dy)
    for (int dx = -reach; dx <= reach; ++dx) {
      // A radius below 1 keeps just the centre and changes nothing; 1.2 allows squares up to 1.44,
      // so the centre and its four direct neighbours.
      if (dx * dx + dy * dy <= radius * radius) disk.push_back({dx, dy});
    }
  LineOrDiskBlur(image, disk);
}

// Moved while taken: each pixel the mean along a line of length pixels.
void MotionBlur(brelvo_test::LumImage& image, double length, double degrees) {
  const double a = degrees * kPi / 180;
  // At least two steps per pixel of length, so the line has no gaps; the minimum of 1 keeps the
  // division by steps valid.
  const int steps = std::max(1, static_cast<int>(std::ceil(2 * length)));
  std::vector<std::pair<int, int>> line;
  for (int k = 0; k <= steps; ++k) {
    // Runs from -length / 2 to length / 2, so the blur does not shift the picture.
    const double t = (static_cast<double>(k) / steps - 0.5) * length;
    // Points that round to the same pixel stay in the list and weigh more. Length 2 at 0 degrees
    // gives -1, -1, 0, 1, 1. As y grows downwards, positive angles turn clockwise.
    line.push_back({static_cast<int>(std::lround(t * std::cos(a))), static_cast<int>(std::lround(t * std::sin(a)))});
  }
  LineOrDiskBlur(image, line);
}

// Light added by a specular patch: saturating over most of its radius, a
// soft rim over the outer fifth.
void AddGlare(brelvo_test::LumImage& image, const PhotoOptions& o) {
  const double cx = o.glareX * image.width, cy = o.glareY * image.height;
  const double radius = o.glare * std::min(image.width, image.height), rim = 0.2 * radius;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
      // 320 is more than the full range, so even a black pixel saturates until about four fifths
      // of the way up the rim (255 / 320). The rim is divided by, so the radius must be above
      // zero.
      const double light = 320 * std::clamp((radius - d) / rim, 0.0, 1.0);
      std::uint8_t& p = image.pixels[static_cast<std::size_t>(y * image.width + x)];
      p = static_cast<std::uint8_t>(std::min(255.0, p + light));
    }
}

// A soft shadow over the left part: the light falls by o.shadow past an edge a tenth of the width wide.
void AddShadow(brelvo_test::LumImage& image, const PhotoOptions& o) {
  const double edge = o.shadowEdge * image.width, soft = 0.1 * image.width;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      // Half the shadow falls at the edge itself. In a photo 400 wide with the edge at 0.5, it is
      // full up to column 180 and gone from 220.
      const double inside = std::clamp((edge - x) / soft + 0.5, 0.0, 1.0);
      std::uint8_t& p = image.pixels[static_cast<std::size_t>(y * image.width + x)];
      p = static_cast<std::uint8_t>(std::lround(p * (1 - o.shadow * inside)));
    }
}

// A colour sensor: the ink a little blue, each pixel keeping one colour of
// the RGGB mosaic, each colour filled in from its nearest sites, and the grey
// taken back from the three colours.
void BayerMosaic(brelvo_test::LumImage& image) {
  const int w = image.width, h = image.height;
  constexpr double kInkTint[3] = {1.08, 1.0, 0.82};  // how dark the ink is in red, green and blue
  // Gives 0 for red, 1 for green, 2 for blue: even rows alternate red and green, odd rows green
  // and blue.
  auto colour = [](int x, int y) { return (y % 2 == 0) ? (x % 2 == 0 ? 0 : 1) : (x % 2 == 0 ? 1 : 2); };
  std::vector<double> mosaic(image.pixels.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double v = image.pixels[static_cast<std::size_t>(y * w + x)];
      // The tint scales the distance from white, so white stays 255. A level of 60 becomes 44.4 at
      // a red site and 95.1 at a blue one. Very dark pixels can go below zero here; the clamp
      // comes after the grey is formed.
      mosaic[static_cast<std::size_t>(y * w + x)] = 255 - (255 - v) * kInkTint[colour(x, y)];
    }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Sums and counts per colour over the 3 x 3 neighbourhood. Each colour occurs there, even at
      // a corner, as long as the picture is at least 2 x 2; otherwise a count would be zero.
      double sum[3] = {0, 0, 0}, count[3] = {0, 0, 0};
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int xx = std::clamp(x + dx, 0, w - 1), yy = std::clamp(y + dy, 0, h - 1);
          const int c = colour(xx, yy);
          sum[c] += mosaic[static_cast<std::size_t>(yy * w + xx)];
          count[c] += 1;
        }
      // The weights sum to 1, and with the tints the ink's darkness is scaled by about 1.003, so
      // flat areas keep nearly their level while edges soften.
      const double grey = 0.299 * sum[0] / count[0] + 0.587 * sum[1] / count[1] + 0.114 * sum[2] / count[2];
      image.pixels[static_cast<std::size_t>(y * w + x)] = static_cast<std::uint8_t>(std::clamp(std::lround(grey), 0L, 255L));
    }
}

// A phone's sharpening: the detail a Gaussian of a pixel takes out, added back
// by share, which rings beside every edge.
void Sharpen(brelvo_test::LumImage& image, double share) {
  brelvo_test::LumImage soft = image;
  GaussianBlur(soft, 1.0);
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    // The difference is taken in int and may be negative. With share 1, a pixel of 100 whose
    // blurred value is 90 becomes 110: overshoot on the bright side of an edge, undershoot on the
    // dark side.
    const double p = image.pixels[i] + share * (image.pixels[i] - soft.pixels[i]);
    image.pixels[i] = static_cast<std::uint8_t>(std::clamp(std::lround(p), 0L, 255L));
  }
}

// Where a photo point of a curled or folded page is in the photo of the flat one.
void Bend(const PhotoOptions& o, double width, double& px, double& py) {
  if (o.curl != 0) {
    // From -1 at the left edge through 0 at the middle to 1 at the right, so the shift is the full
    // curl at the middle and none at the edges.
    const double t = (px - width / 2) / (width / 2);
    // Subtracting makes the pixel look higher up in the flat photo, which moves the page down for
    // a positive curl.
    py -= o.curl * (1 - t * t);
  }
  // Measured from the fold, so the page stays joined there. With fold 0.03 in a photo 400 wide
  // folded at 0.5, the right edge moves by 6 pixels.
  if (o.fold != 0 && px > o.foldAt * width) py -= o.fold * (px - o.foldAt * width);
}

// 1 when sheet point (u, v) lies in the corner the options keep out of the picture.
bool Hidden(const PhotoOptions& o, double u, double v, int width, int height) {
  // Must come before the switch, whose default stands for corner 4; without it the usual 0 would
  // hide the bottom left.
  if (o.hiddenCorner < 1 || o.hiddenCorner > 4) return false;
  // Fractions of the whole sheet, not of the window that left, top, right and bottom choose.
  const double fu = u / width, fv = v / height, p = o.hiddenPart;
  const bool left = fu < p, right = fu > 1 - p, top = fv < p, bottom = fv > 1 - p;
  switch (o.hiddenCorner) {
    case 1: return left && top;
    case 2: return right && top;
    case 3: return right && bottom;
    default: return left && bottom;
  }
}

// jpegQuality 0 saves a PNG, -1 a BMP.
int Save(const brelvo_test::LumImage& image, const std::string& path, int jpegQuality) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, image.width, image.height);
  if (pixbuf == nullptr) return 0;
  // Rows may be padded beyond width * 3 bytes, so each row is found through the stride.
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  guint8* pixels = gdk_pixbuf_get_pixels(pixbuf);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      guint8* p = pixels + y * stride + x * 3;
      p[0] = p[1] = p[2] = image.pixels[static_cast<std::size_t>(y * image.width + x)];
    }
  gboolean saved;
  if (jpegQuality > 0) {
    const std::string quality = std::to_string(jpegQuality);
    // The first nullptr declines error details; the last ends the list of key and value pairs.
    saved = gdk_pixbuf_save(pixbuf, path.c_str(), "jpeg", nullptr, "quality", quality.c_str(), nullptr);
  } else {
    saved = gdk_pixbuf_save(pixbuf, path.c_str(), jpegQuality < 0 ? "bmp" : "png", nullptr, nullptr);
  }
  // Reached whether or not the saving worked, so the pixbuf is released either way.
  g_object_unref(pixbuf);
  return saved ? 1 : 0;
}

}  // namespace

PhotoOptions PhoneLikePhoto(std::uint32_t seed) {
  // Each value advances this one generator, so adding, removing or reordering a draw changes the
  // later values for every seed.
  std::mt19937 draw(seed);
  auto real = [&](double low, double high) { return std::uniform_real_distribution<double>(low, high)(draw); };
  auto whole = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(draw); };
  PhotoOptions o;
  o.pixelsPerModule = real(2.6, 4.5);
  o.degrees = real(-25, 25);
  o.perspective = real(-0.22, 0.22);
  o.barrel = real(0, 0.06);
  o.shade = real(0, 0.35);
  o.vignette = real(0.1, 0.4);
  o.paper = whole(185, 235);
  o.ink = whole(35, 95);
  o.blurSigma = real(0.4, 1.3);
  o.noise = whole(4, 14);
  o.jpegQuality = whole(55, 85);
  o.seed = seed;
  return o;
}

PhotoOptions PhoneEffectsPhoto(std::uint32_t seed) {
  PhotoOptions o = PhoneLikePhoto(seed);
  // A generator of its own leaves PhoneLikePhoto's values for the seed as they are. The unsigned
  // product may wrap, which is well defined.
  std::mt19937 draw(seed * 7919u + 17u);
  auto real = [&](double low, double high) { return std::uniform_real_distribution<double>(low, high)(draw); };
  auto half = [&] { return real(0, 1) < 0.5; };
  if (half()) {
    o.glare = real(0.03, 0.09);
    o.glareX = real(0.2, 0.8);
    o.glareY = real(0.2, 0.8);
  }
  if (half()) o.shadow = real(0.2, 0.7), o.shadowEdge = real(0.2, 0.8);
  // A page gets a curl or a fold, not both; likewise defocus or motion below. As the branches draw
  // different amounts, the later values depend on the way taken.
  if (half()) {
    o.curl = real(-6, 6);
  } else {
    o.fold = real(-0.03, 0.03), o.foldAt = real(0.3, 0.7);
  }
  if (half()) {
    o.defocus = real(0.5, 1.2);
  } else {
    o.motion = real(0.5, 2), o.motionDegrees = real(-90, 90);
  }
  // Defocus or motion has just been chosen on top of this blur, which now runs from 0.2 to 0.65
  // pixels.
  o.blurSigma *= 0.5;
  o.bayer = half();
  if (half()) o.sharpen = real(0.3, 1);
  return o;
}

std::vector<PhotoOptions> HandHeldPass(int count, double pixelsPerModule, std::uint32_t seed) {
  std::mt19937 draw(seed);
  auto real = [&](double low, double high) { return std::uniform_real_distribution<double>(low, high)(draw); };
  std::vector<PhotoOptions> frames;
  for (int i = 0; i < count; ++i) {
    PhotoOptions o;
    // From 0 at the first frame to 1 at the last. With five frames the left edge is at 0, 0.125,
    // 0.25, 0.375 and 0.5; a single frame shows the left half.
    const double along = count > 1 ? static_cast<double>(i) / (count - 1) : 0;
    o.left = 0.5 * along;
    o.right = o.left + 0.5;
    o.pixelsPerModule = pixelsPerModule * real(0.95, 1.05);
    o.degrees = real(-4, 4);
    o.perspective = real(-0.06, 0.06);
    o.motion = real(0.3, 1.5);
    o.motionDegrees = real(-20, 20);
    o.blurSigma = real(0.4, 0.8);
    o.paper = 210;
    o.ink = 60;
    o.noise = 6;
    o.jpegQuality = 75;
    // A different noise seed per frame, so that the frames do not share one noise pattern.
    o.seed = seed * 1000 + static_cast<std::uint32_t>(i);
    frames.push_back(o);
  }
  return frames;
}

int SaveLumPng(const brelvo_test::LumImage& image, const std::string& path) { return Save(image, path, 0); }

int SaveLumBmp(const brelvo_test::LumImage& image, const std::string& path) { return Save(image, path, -1); }

int SaveLumJpeg(const brelvo_test::LumImage& image, const std::string& path, int quality) {
  // Checked first because Save reads 0 as PNG and a negative number as BMP; a quality out of range
  // writes no file.
  return quality >= 1 && quality <= 100 && Save(image, path, quality);
}

// The order shapes the result: shade and shadow are blurred with the page, glare keeps its own rim
// because it comes after the blurs, and noise comes before the mosaic and sharpening, which smooth
// it and then amplify it.
void AddPhoneEffects(brelvo_test::LumImage& photo, const PhotoOptions& o) {
  if (o.shade > 0) {
    for (int y = 0; y < photo.height; ++y)
      for (int x = 0; x < photo.width; ++x) {
        std::uint8_t& p = photo.pixels[static_cast<std::size_t>(y * photo.width + x)];
        p = static_cast<std::uint8_t>(p * (1 - o.shade * x / photo.width));
      }
  }
  if (o.shadow > 0) AddShadow(photo, o);
  if (o.defocus > 0) DiskBlur(photo, o.defocus);
  if (o.motion > 0) MotionBlur(photo, o.motion, o.motionDegrees);
  if (o.blurRadius > 0) BoxBlur(photo, o.blurRadius);
  if (o.blurSigma > 0) GaussianBlur(photo, o.blurSigma);
  if (o.glare > 0) AddGlare(photo, o);
  if (o.noise > 0) {
    std::uint32_t state = o.seed;
    for (std::uint8_t& p : photo.pixels) {
      state = state * 1664525u + 1013904223u;
      // The high bits are used because the low bits of a generator modulo 2^32 repeat in short
      // cycles. For noise 4 the remainder by 9 is 0 to 8, giving -4 to 4.
      const int d = static_cast<int>(state >> 16) % (2 * o.noise + 1) - o.noise;
      p = static_cast<std::uint8_t>(std::clamp(p + d, 0, 255));
    }
  }
  if (o.bayer) BayerMosaic(photo);
  if (o.sharpen > 0) Sharpen(photo, o.sharpen);
}

// The sheet and photo must be different objects, since photo is cleared before the sheet is
// sampled.
int DrawPhoto(const brelvo_test::LumImage& sheet, const PhotoOptions& o, brelvo_test::LumImage& photo) {
  // Refused here, photo is left as it was given.
  if (sheet.width <= 0 || sheet.height <= 0 || o.pixelsPerModule <= 0 || o.right <= o.left || o.bottom <= o.top) return 0;
  const double x0 = o.left * sheet.width, x1 = o.right * sheet.width;
  const double y0 = o.top * sheet.height, y1 = o.bottom * sheet.height;
  const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, halfHeight = (y1 - y0) / 2 * o.pixelsPerModule;
  // Sheet to photo: centre, scale, turn, keystone.
  const double a = o.degrees * kPi / 180, c = std::cos(a), s = std::sin(a), k = o.pixelsPerModule;
  const Matrix3 centre{{1, 0, -cx, 0, 1, -cy, 0, 0, 1}};
  const Matrix3 turn{{k * c, -k * s, 0, k * s, k * c, 0, 0, 0, 1}};
  // Here w is 1 + perspective * y / halfHeight, with y measured from the centre after the turn. At
  // 0.2, the height of the unturned top edge has w 0.8 and is drawn 1.25 times as wide, that of
  // the bottom edge 1 / 1.2 times.
  const Matrix3 keystone{{1, 0, 0, 0, 1, 0, 0, o.perspective / halfHeight, 1}};
  Matrix3 forward = Multiply(keystone, Multiply(turn, centre));
  double minX = 1e18, minY = 1e18, maxX = -1e18, maxY = -1e18;
  // The window's corners are enough to bound it: with w positive, straight edges stay straight.
  for (double x : {x0, x1})
    for (double y : {y0, y1}) {
      double u, v;
      Map(forward, x, y, u, v);
      minX = std::min(minX, u), maxX = std::max(maxX, u), minY = std::min(minY, v), maxY = std::max(maxY, v);
    }
  const double margin = 12;
  // A curl or a fold moves the page up or down by as much: room for it above and below.
  const double bent = std::fabs(o.curl) + std::fabs(o.fold) * (maxX - minX + 2 * margin), marginY = margin + bent;
  // Moves the bounds to start at the margins. It has to be in forward before the inversion, so
  // that back takes final photo coordinates.
  const Matrix3 shift{{1, 0, margin - minX, 0, 1, marginY - minY, 0, 0, 1}};
  forward = Multiply(shift, forward);
  const Matrix3 back = Invert(forward);
  photo = brelvo_test::LumImage{};
  photo.width = static_cast<int>(std::ceil(maxX - minX + 2 * margin));
  photo.height = static_cast<int>(std::ceil(maxY - minY + 2 * marginY));
  // On this return photo holds the computed size but no pixels.
  if (photo.width <= 0 || photo.height <= 0 || photo.width > 20000 || photo.height > 20000) return 0;
  photo.pixels.resize(static_cast<std::size_t>(photo.width) * static_cast<std::size_t>(photo.height));
  // The lens: a photo point at radius r (a fraction of the half diagonal)
  // shows what an ideal lens draws at r (1 + barrel r^2), so the sheet bulges.
  const double midX = photo.width / 2.0, midY = photo.height / 2.0, halfDiagonal = std::hypot(midX, midY);
  // Sheet level 0 becomes ink and 255 becomes paper, with the levels between in proportion.
  const double range = o.paper - o.ink;
  for (int y = 0; y < photo.height; ++y)
    for (int x = 0; x < photo.width; ++x) {
      // 3 x 3 samples per pixel, as a lens and a sensor average.
      double sum = 0;
      for (int sy = 0; sy < 3; ++sy)
        for (int sx = 0; sx < 3; ++sx) {
          // Samples lie at 1/6, 1/2 and 5/6 of the pixel. The steps from here run from photo to
          // sheet: lens, then bend, then perspective.
          double px = x + (sx + 0.5) / 3, py = y + (sy + 0.5) / 3;
          if (o.barrel != 0) {
            const double r = std::hypot(px - midX, py - midY) / halfDiagonal, grow = 1 + o.barrel * r * r;
            px = midX + (px - midX) * grow;
            py = midY + (py - midY) * grow;
          }
          Bend(o, photo.width, px, py);
          double u, v;
          Map(back, px, py, u, v);
          // Tested before the conversion to int below. The window's right and bottom limits are
          // exclusive, and what lies outside shows the desk even where the sheet goes on.
          if (u < x0 || v < y0 || u >= x1 || v >= y1 || Hidden(o, u, v, sheet.width, sheet.height)) {
            sum += kBackground;
          } else {
            // Truncation picks the module: u of 3.7 is column 3. The clamp matters for a window
            // reaching past the sheet, where the border modules repeat.
            const int sxp = std::clamp(static_cast<int>(u), 0, sheet.width - 1), syp = std::clamp(static_cast<int>(v), 0, sheet.height - 1);
            sum += o.ink + range * sheet.pixels[static_cast<std::size_t>(syp * sheet.width + sxp)] / 255.0;
          }
        }
      double light = sum / 9;
      if (o.vignette > 0) {
        // The loss grows with the square of the radius: the full vignette at a corner, a quarter
        // of it halfway there.
        const double r = std::hypot(x - midX, y - midY) / halfDiagonal;
        light *= 1 - o.vignette * r * r;
      }
      photo.pixels[static_cast<std::size_t>(y * photo.width + x)] = static_cast<std::uint8_t>(std::clamp(light, 0.0, 255.0));
    }
  AddPhoneEffects(photo, o);
  return 1;
}

int MakePhoto(const brelvo_test::LumImage& sheet, const PhotoOptions& o, const std::string& path) {
  brelvo_test::LumImage photo;
  // Nothing is saved when drawing fails. The format follows jpegQuality, not the ending of path.
  return DrawPhoto(sheet, o, photo) && Save(photo, path, o.jpegQuality);
}

}  // namespace reader_test
