// Real JPEG files of an exact length for the export tests.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/library_jpeg.h"

namespace export_test {

namespace {

// An 8 by 8 grey JPEG at quality, with a comment marker of commentLength
// varied bytes when commentLength is not negative.
std::vector<std::uint8_t> MakeJpeg(int quality, long commentLength) {
  brelvo_test::LibraryJpegOptions options;
  options.width = 8;
  options.height = 8;
  options.quality = quality;
  options.optimizeCoding = true;
  options.jfifMarker = false;
  if (commentLength >= 0) {
    options.comment = true;
    options.commentBytes.resize(static_cast<std::size_t>(commentLength));
    for (std::size_t i = 0; i < options.commentBytes.size(); ++i) {
      options.commentBytes[i] = static_cast<std::uint8_t>(i * 131 + 7);
    }
  }
  std::vector<std::uint8_t> samples(64);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) samples[static_cast<std::size_t>(y * 8 + x)] = static_cast<std::uint8_t>(x * 30 + y * 3);
  return brelvo_test::LibraryJpeg(options, samples);
}

}  // namespace

std::vector<std::uint8_t> JpegOfLength(std::size_t length) {
  for (int quality = 10; quality <= 95; quality += 5) {
    const std::vector<std::uint8_t> bare = MakeJpeg(quality, -1);
    if (bare.size() == length) return bare;
    // A comment marker adds 4 bytes and its contents, up to 65533 of them.
    if (bare.size() + 4 > length || length - bare.size() - 4 > 65533) continue;
    std::vector<std::uint8_t> padded = MakeJpeg(quality, static_cast<long>(length - bare.size() - 4));
    if (padded.size() == length) return padded;
  }
  return {};
}

}  // namespace export_test
