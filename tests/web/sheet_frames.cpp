// What the reader page's tests point the browser at, made at test time: a
// sheet of our encoder with its JPEG, and as a phone's camera sees it, a Y4M
// video for Chromium's fake camera (a hand-held pass in which each symbol is
// whole in some frames and none has all) or photos of it in parts.
//
//   web_sheet_frames pass|damaged|two|photos|steady|wrong-parity FOLDER
//
// pass: a 6-symbol 20-M sheet, frames.y4m and sheet.jpg; damaged: the same
// with symbol 4 blotted out; two: two 3-symbol sheets side by side in every
// frame, sheet-1.jpg and sheet-2.jpg; photos: photo-1.jpg and photo-2.jpg of
// the pass sheet's two halves and sheet.jpg; steady: the pass sheet whole in
// view, for the screenshot and the bench; wrong-parity: the same, its headers'
// parity not the one its bytes give.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "reader/encoded_sheet.h"
#include "reader/finding/symbol_geometry.h"
#include "reader/photo_maker.h"
#include "support/expected_record.h"
#include "support/library_jpeg.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using brelvo_test::LumImage;

constexpr int kFrameWidth = 1920;
constexpr int kFrameHeight = 1080;
constexpr int kBackground = 96;

// A JPEG of a noisy gradient whose record fills exactly symbols symbols of (version, level).
Bytes JpegFilling(int symbols, int version, char level, std::uint32_t seed) {
  const std::size_t payload = static_cast<std::size_t>(SymbolPayload(version, level));
  for (int side = 200; side >= 8; side -= 4) {
    for (int quality = 90; quality >= 20; quality -= 5) {
      brelvo_test::LibraryJpegOptions options;
      options.width = side;
      options.height = side * 3 / 4;
      options.quality = quality;
      Bytes samples(static_cast<std::size_t>(options.width) * static_cast<std::size_t>(options.height));
      std::uint32_t state = seed;
      for (std::size_t i = 0; i < samples.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        const int x = static_cast<int>(i) % options.width, y = static_cast<int>(i) / options.width;
        samples[i] = static_cast<std::uint8_t>(std::clamp(x * 200 / options.width + y * 40 / options.height + static_cast<int>(state >> 27), 0, 255));
      }
      const Bytes jpeg = brelvo_test::LibraryJpeg(options, samples);
      const std::size_t record = brelvo_test::ExpectedRecord(jpeg).size();
      if (record > payload * static_cast<std::size_t>(symbols - 1) && record <= payload * static_cast<std::size_t>(symbols)) return jpeg;
    }
  }
  return {};
}

int WriteFile(const std::string& path, const Bytes& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && written ? 1 : 0;
}

// A photo laid on a frame of the camera's size, its centre at (cx, cy).
LumImage Frame(const LumImage& photo, int cx, int cy) {
  LumImage frame{kFrameWidth, kFrameHeight, Bytes(static_cast<std::size_t>(kFrameWidth) * kFrameHeight, kBackground)};
  const int left = cx - photo.width / 2, top = cy - photo.height / 2;
  for (int y = 0; y < photo.height; ++y) {
    if (top + y < 0 || top + y >= kFrameHeight) continue;
    for (int x = 0; x < photo.width; ++x) {
      if (left + x < 0 || left + x >= kFrameWidth) continue;
      frame.pixels[static_cast<std::size_t>((top + y) * kFrameWidth + left + x)] = photo.pixels[static_cast<std::size_t>(y * photo.width + x)];
    }
  }
  return frame;
}

class Y4mWriter {
 public:
  explicit Y4mWriter(const std::string& path) : file_(std::fopen(path.c_str(), "wb")) {
    if (file_ != nullptr) std::fprintf(file_, "YUV4MPEG2 W%d H%d F10:1 Ip A1:1 C420jpeg\n", kFrameWidth, kFrameHeight);
  }
  ~Y4mWriter() {
    if (file_ != nullptr) std::fclose(file_);
  }
  Y4mWriter(const Y4mWriter&) = delete;
  Y4mWriter& operator=(const Y4mWriter&) = delete;
  int Add(const LumImage& frame) {
    if (file_ == nullptr || frame.width != kFrameWidth || frame.height != kFrameHeight) return 0;
    static const Bytes grey(static_cast<std::size_t>(kFrameWidth / 2) * (kFrameHeight / 2) * 2, 128);
    return std::fputs("FRAME\n", file_) >= 0 && std::fwrite(frame.pixels.data(), 1, frame.pixels.size(), file_) == frame.pixels.size() &&
           std::fwrite(grey.data(), 1, grey.size(), file_) == grey.size();
  }
  int Close() {
    const int closed = file_ != nullptr && std::fclose(file_) == 0;
    file_ = nullptr;
    return closed;
  }

 private:
  FILE* file_;
};

// The phone's way of taking a frame, held steadier than for a photo.
reader_test::PhotoOptions HandHeld(std::uint32_t seed, double pixelsPerModule) {
  reader_test::PhotoOptions o = reader_test::PhoneLikePhoto(seed);
  o.pixelsPerModule = pixelsPerModule;
  o.degrees = std::clamp(o.degrees, -6.0, 6.0);
  o.perspective = std::min(o.perspective, 0.08);
  o.barrel = std::min(o.barrel, 0.03);
  o.blurSigma = std::min(o.blurSigma, 1.0);
  return o;
}

struct Sheet {
  LumImage image;
  Bytes jpeg;
};

// parityFlip turns bits of every header's parity, so that it is not the one the bytes give.
Sheet SixSymbolSheet(std::uint32_t seed, std::uint8_t parityFlip = 0) {
  Sheet sheet;
  sheet.jpeg = JpegFilling(6, 20, 'M', seed);
  if (sheet.jpeg.empty()) return sheet;
  const Bytes record = brelvo_test::ExpectedRecord(sheet.jpeg);
  sheet.image = reader_test::EncodeSheet(record, 19, 1, static_cast<std::uint8_t>(reader_test::RecordParity(record) ^ parityFlip));
  return sheet;
}

// The pass: stops over each symbol's centre in a snake over the sheet's 3 x
// 2 grid, two frames on the way to each and three at it. Each frame shows
// half the sheet's width and 0.62 of its height: never all its symbols.
int WritePass(const LumImage& sheet, const std::string& path) {
  const double stops[6][2] = {{1 / 6.0, 0.25}, {0.5, 0.25}, {5 / 6.0, 0.25}, {5 / 6.0, 0.75}, {0.5, 0.75}, {1 / 6.0, 0.75}};
  Y4mWriter video(path);
  double fromX = stops[5][0], fromY = stops[5][1];
  int frameIndex = 0;
  for (const auto& stop : stops) {
    for (int step = 1; step <= 5; ++step) {
      const double t = std::min(1.0, step / 3.0);
      const double x = fromX + (stop[0] - fromX) * t, y = fromY + (stop[1] - fromY) * t;
      reader_test::PhotoOptions o = HandHeld(1000u + static_cast<std::uint32_t>(frameIndex), 6.5);
      o.left = std::clamp(x - 0.25, 0.0, 0.5);
      o.right = o.left + 0.5;
      o.top = std::clamp(y - 0.31, 0.0, 0.38);
      o.bottom = o.top + 0.62;
      LumImage photo;
      if (!reader_test::DrawPhoto(sheet, o, photo)) return 0;
      const int jitterX = static_cast<int>(std::lround(40 * std::sin(frameIndex * 1.7)));
      const int jitterY = static_cast<int>(std::lround(25 * std::cos(frameIndex * 1.3)));
      if (!video.Add(Frame(photo, kFrameWidth / 2 + jitterX, kFrameHeight / 2 + jitterY))) return 0;
      ++frameIndex;
    }
    fromX = stop[0];
    fromY = stop[1];
  }
  return video.Close();
}

// The whole of a sheet in view, a few frames of a steady hand.
int WriteSteady(const LumImage& sheet, double pixelsPerModule, const std::string& path) {
  Y4mWriter video(path);
  for (int i = 0; i < 10; ++i) {
    LumImage photo;
    reader_test::PhotoOptions o = HandHeld(2000u, pixelsPerModule);
    o.seed = 2000u + static_cast<std::uint32_t>(i);
    o.degrees += 0.3 * (i % 3);
    if (!reader_test::DrawPhoto(sheet, o, photo)) return 0;
    if (!video.Add(Frame(photo, kFrameWidth / 2 + (i % 3) * 6, kFrameHeight / 2 - (i % 2) * 5))) return 0;
  }
  return video.Close();
}

// A black square over the middle 60% of the symbol at position (0-based):
// past what its error correction mends, its finder patterns left whole.
void Blot(LumImage& sheet, int position, int version) {
  const int side = SymbolSide(version), cell = side + 2 * kQuietZone;
  const int left = position % 3 * cell + kQuietZone + side / 5, top = position / 3 * cell + kQuietZone + side / 5;
  for (int y = top; y < top + side * 3 / 5; ++y)
    for (int x = left; x < left + side * 3 / 5; ++x) sheet.pixels[static_cast<std::size_t>(y * sheet.width + x)] = 0;
}

// Two sheets side by side on one page, a gap of white between.
int WriteTwo(const std::string& folder) {
  LumImage sheets[2];
  for (int k = 0; k < 2; ++k) {
    const Bytes jpeg = JpegFilling(3, 8, 'L', 77u + static_cast<std::uint32_t>(k));
    if (jpeg.empty() || !WriteFile(folder + "/sheet-" + std::to_string(k + 1) + ".jpg", jpeg)) return 0;
    const Bytes record = brelvo_test::ExpectedRecord(jpeg);
    sheets[k] = reader_test::EncodeSheet(record, 7, 0, reader_test::RecordParity(record));
    if (sheets[k].width == 0) return 0;
  }
  constexpr int kGap = 30;
  LumImage page{sheets[0].width + kGap + sheets[1].width, std::max(sheets[0].height, sheets[1].height), {}};
  page.pixels.assign(static_cast<std::size_t>(page.width) * static_cast<std::size_t>(page.height), 255);
  for (int k = 0; k < 2; ++k) {
    const int left = k == 0 ? 0 : sheets[0].width + kGap;
    for (int y = 0; y < sheets[k].height; ++y)
      for (int x = 0; x < sheets[k].width; ++x)
        page.pixels[static_cast<std::size_t>(y * page.width + left + x)] = sheets[k].pixels[static_cast<std::size_t>(y * sheets[k].width + x)];
  }
  return WriteSteady(page, 4.2, folder + "/frames.y4m");
}

int WritePhotos(const LumImage& sheet, const std::string& folder) {
  const double parts[2][2] = {{0, 0.7}, {0.62, 1}};
  for (int k = 0; k < 2; ++k) {
    reader_test::PhotoOptions o = HandHeld(3000u + static_cast<std::uint32_t>(k), 4.0);
    o.left = parts[k][0];
    o.right = parts[k][1];
    if (!reader_test::MakePhoto(sheet, o, folder + "/photo-" + std::to_string(k + 1) + ".jpg")) return 0;
  }
  return 1;
}

int Make(const std::string& what, const std::string& folder) {
  if (what == "two") return WriteTwo(folder);
  Sheet sheet = SixSymbolSheet(5, what == "wrong-parity" ? 0x21 : 0);
  if (sheet.image.width == 0 || !WriteFile(folder + "/sheet.jpg", sheet.jpeg)) return 0;
  if (what == "pass") return WritePass(sheet.image, folder + "/frames.y4m");
  if (what == "steady" || what == "wrong-parity") return WriteSteady(sheet.image, 4.0, folder + "/frames.y4m");
  if (what == "photos") return WritePhotos(sheet.image, folder);
  if (what == "damaged") {
    Blot(sheet.image, 3, 20);
    return WritePass(sheet.image, folder + "/frames.y4m");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: web_sheet_frames pass|damaged|two|photos|steady|wrong-parity FOLDER\n");
    return 2;
  }
  if (!Make(argv[1], argv[2])) {
    std::fprintf(stderr, "web_sheet_frames: could not make %s in %s\n", argv[1], argv[2]);
    return 1;
  }
  return 0;
}
