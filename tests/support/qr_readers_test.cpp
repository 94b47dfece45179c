// The shared reader helpers: every conversion must hand the readers the same
// picture, top row first, whatever the source layout (readers also accept a
// mirrored symbol, so the pictures are compared pixel for pixel too).
#include <gtest/gtest.h>

#include <qrcodegen/qrcodegen.hpp>

#include <cstdint>
#include <vector>

#include "support/qr_readers.h"

namespace {

using brelvo_test::LumImage;

constexpr int kVersion = 2;   // 25 x 25, 34 data codewords at L
constexpr int kCapacity = 34;
constexpr int kParity = 0x95;

// A Structured Append piece (position 1 of 3) with a byte-mode payload, padded
// by hand, built by the independent encoder.
qrcodegen::QrCode ReferenceSymbol(std::vector<std::uint8_t>* payload) {
  payload->clear();
  for (int i = 0; i < 20; ++i) payload->push_back(static_cast<std::uint8_t>(0x80 + 7 * i));
  std::vector<std::uint8_t> codewords = {0x31, static_cast<std::uint8_t>((2 << 4) | (kParity >> 4)),
                                         static_cast<std::uint8_t>(((kParity & 0xF) << 4) | 0x4),
                                         static_cast<std::uint8_t>(payload->size())};
  for (std::uint8_t byte : *payload) codewords.push_back(byte);
  codewords.push_back(0x00);
  for (std::uint8_t pad = 0xEC; codewords.size() < kCapacity; pad ^= 0xEC ^ 0x11) codewords.push_back(pad);
  return qrcodegen::QrCode(kVersion, qrcodegen::QrCode::Ecc::LOW, codewords, 3);
}

std::vector<std::uint8_t> Modules(const qrcodegen::QrCode& code) {
  std::vector<std::uint8_t> modules;
  for (int y = 0; y < code.getSize(); ++y)
    for (int x = 0; x < code.getSize(); ++x) modules.push_back(code.getModule(x, y) ? 0 : 1);
  return modules;
}

// The symbol with a 4-module quiet zone as a bottom-up 1-bit bitmap whose
// colour table is given (index 0 first), pixels 1 per module.
std::vector<std::uint8_t> Dib1(const std::vector<std::uint8_t>& modules, int side, bool blackFirst) {
  const int w = side + 8;
  const int stride = (w + 31) / 32 * 4;
  std::vector<std::uint8_t> block(48 + static_cast<std::size_t>(stride) * w, 0);
  auto put32 = [&](int at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) block[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  put32(0, 40);
  put32(4, w);
  put32(8, w);
  block[12] = 1;
  block[14] = 1;
  const std::uint8_t first = blackFirst ? 0 : 255;
  for (int i = 0; i < 3; ++i) {
    block[40 + i] = first;
    block[44 + i] = static_cast<std::uint8_t>(255 - first);
  }
  const int lightBit = blackFirst ? 1 : 0;
  for (int line = 0; line < w; ++line) {
    std::uint8_t* row = block.data() + 48 + static_cast<std::size_t>(stride) * (w - 1 - line);
    for (int x = 0; x < w; ++x) {
      const int r = line - 4, c = x - 4;
      const bool dark = r >= 0 && r < side && c >= 0 && c < side && modules[r * side + c] == 0;
      const int bit = dark ? 1 - lightBit : lightBit;
      if (bit) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
  }
  return block;
}

// The same picture as a bottom-up BGRA area with padding at the end of each row.
std::vector<std::uint8_t> Bgra32(const std::vector<std::uint8_t>& modules, int side, int stride) {
  const int w = side + 8;
  std::vector<std::uint8_t> area(static_cast<std::size_t>(stride) * w, 0x7F);
  for (int line = 0; line < w; ++line) {
    std::uint8_t* row = area.data() + static_cast<std::size_t>(stride) * (w - 1 - line);
    for (int x = 0; x < w; ++x) {
      const int r = line - 4, c = x - 4;
      const bool dark = r >= 0 && r < side && c >= 0 && c < side && modules[r * side + c] == 0;
      for (int k = 0; k < 3; ++k) row[4 * x + k] = dark ? 0 : 255;
      row[4 * x + 3] = 0;
    }
  }
  return area;
}

void ExpectReadBack(const LumImage& image, const std::vector<std::uint8_t>& payload) {
  const auto zx = brelvo_test::ReadWithZxing(image, false);
  ASSERT_EQ(zx.size(), 1u);
  EXPECT_EQ(zx[0].bytes, payload);
  EXPECT_EQ(zx[0].sequenceIndex, 1);
  EXPECT_EQ(zx[0].sequenceSize, 3);
  EXPECT_EQ(zx[0].parity, kParity);
  const auto zb = brelvo_test::ReadWithZbar(image);
  ASSERT_EQ(zb.size(), 1u);
  // zbar puts a spurious 0x00 before a lone piece that is not the first.
  std::vector<std::uint8_t> bytes = zb[0].bytes;
  if (!bytes.empty() && bytes[0] == 0 && bytes.size() == payload.size() + 1) bytes.erase(bytes.begin());
  EXPECT_EQ(bytes, payload);
}

TEST(QrReaders, EverySourceLayoutReadsBack) {
  std::vector<std::uint8_t> payload;
  const qrcodegen::QrCode code = ReferenceSymbol(&payload);
  const int side = code.getSize();
  const std::vector<std::uint8_t> modules = Modules(code);

  SCOPED_TRACE("module matrix");
  ExpectReadBack(brelvo_test::LumFromModules(modules.data(), side, 4, 3), payload);

  for (bool blackFirst : {true, false}) {
    SCOPED_TRACE(blackFirst ? "1-bit, black first" : "1-bit, white first");
    const std::vector<std::uint8_t> dib = Dib1(modules, side, blackFirst);
    LumImage image;
    ASSERT_EQ(brelvo_test::LumFromDib1(dib.data(), dib.size(), 3, &image), 1);
    EXPECT_EQ(image.width, (side + 8) * 3);
    EXPECT_EQ(image.pixels, brelvo_test::LumFromModules(modules.data(), side, 4, 3).pixels);
    ExpectReadBack(image, payload);
  }

  SCOPED_TRACE("32-bit");
  const int stride = (side + 8) * 4 + 12;
  const std::vector<std::uint8_t> area = Bgra32(modules, side, stride);
  LumImage image;
  ASSERT_EQ(brelvo_test::LumFromBgra32(area.data(), side + 8, side + 8, stride, 3, &image), 1);
  EXPECT_EQ(image.pixels, brelvo_test::LumFromModules(modules.data(), side, 4, 3).pixels);
}

TEST(QrReaders, TruncatedOrForeignBitmapsAreRefused) {
  std::vector<std::uint8_t> payload;
  const qrcodegen::QrCode code = ReferenceSymbol(&payload);
  const std::vector<std::uint8_t> dib = Dib1(Modules(code), code.getSize(), true);
  LumImage image;
  EXPECT_EQ(brelvo_test::LumFromDib1(dib.data(), dib.size() - 1, 1, &image), 0);
  EXPECT_EQ(brelvo_test::LumFromDib1(dib.data(), 47, 1, &image), 0);
  std::vector<std::uint8_t> eightBit = dib;
  eightBit[14] = 8;
  EXPECT_EQ(brelvo_test::LumFromDib1(eightBit.data(), eightBit.size(), 1, &image), 0);
  EXPECT_EQ(brelvo_test::LumFromBgra32(dib.data(), 10, 10, 39, 1, &image), 0);
}

TEST(QrReaders, ZxingMergeNeedsTheWholeSequence) {
  // Three pieces of one sequence from the independent encoder, each alone.
  std::vector<LumImage> images;
  std::vector<std::uint8_t> whole;
  for (int i = 0; i < 3; ++i) {
    std::vector<std::uint8_t> codewords = {static_cast<std::uint8_t>(0x30 + i), 0x20 | (kParity >> 4),
                                           ((kParity & 0xF) << 4) | 0x4, 5};
    for (int k = 0; k < 5; ++k) {
      codewords.push_back(static_cast<std::uint8_t>('a' + 5 * i + k));
      whole.push_back(codewords.back());
    }
    codewords.push_back(0);
    for (std::uint8_t pad = 0xEC; codewords.size() < 19; pad ^= 0xEC ^ 0x11) codewords.push_back(pad);
    const qrcodegen::QrCode code(1, qrcodegen::QrCode::Ecc::LOW, codewords, 0);
    images.push_back(brelvo_test::LumFromModules(Modules(code).data(), code.getSize(), 4, 2));
  }
  std::vector<std::uint8_t> joined;
  // Given out of order, the merge sorts by position.
  std::swap(images[0], images[2]);
  ASSERT_EQ(brelvo_test::ReadMergedWithZxing(images, true, &joined), 1);
  EXPECT_EQ(joined, whole);
  images.pop_back();
  EXPECT_EQ(brelvo_test::ReadMergedWithZxing(images, true, &joined), 0);
}

}  // namespace
