/*
 * Serves a computed picture through one global host, so tests need no image file. ServePicture
 * must come first: it sets the size, installs FetchRow, chooses the pixel function and empties the
 * log. FetchRow then logs each request and fills the row from that function.
 */
#include "support/test_host.h"

TestHost testHost;

namespace {

// Writes pixels first to last of row y, exactly 3 bytes each.
std::int32_t CALLBACK FetchRow(std::int32_t y, std::int32_t first, std::int32_t last, std::uint8_t* row,
                               std::int32_t reserved) {
  testHost.calls.push_back(FetchRowCall{y, first, last, row, reserved});
  // last is included and row starts at first: 10 to 12 writes 9 bytes from row[0].
  for (std::int32_t x = first; x <= last; ++x) {
    const HostPixel pixel = testHost.pixel(x, y);
    for (int c = 0; c < 3; ++c) row[static_cast<std::size_t>(x - first) * 3 + c] = pixel[c];
  }
  return 1;
}

}  // namespace

void ServePicture(std::int32_t width, std::int32_t height, PixelFunction pixel) {
  testHost.image = HostImage{width, height};
  testHost.callbacks.fetchRow = FetchRow;
  testHost.pixel = pixel;
  testHost.calls.clear();
}

HostPixel ColourBlocks(std::int32_t x, std::int32_t y) {
  static constexpr std::array<HostPixel, 8> kColours{{
      {0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {0, 255, 255},
      {255, 0, 255}, {255, 255, 0}, {40, 90, 200}, {230, 230, 230},
  }};
  // Steps of 3 across and 5 down, modulo 8, give touching blocks different colours: block (2, 1)
  // has index 11 % 8 = 3.
  return kColours[static_cast<std::size_t>((x / 16) * 3 + (y / 16) * 5) % kColours.size()];
}

HostPixel BusyPattern(std::int32_t x, std::int32_t y) {
  // In 64 bits: pictures tens of thousands of pixels wide square their x too.
  const auto wave = [](std::int32_t v) {
    const std::int64_t wide = v;
    return static_cast<std::uint8_t>((wide * wide / 7 + wide * 13) & 0xFF);
  };
  return HostPixel{wave(x + 3 * y), wave(2 * x - y + 500), static_cast<std::uint8_t>((x ^ y) * 5)};
}
