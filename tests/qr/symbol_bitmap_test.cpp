// One segment to one symbol bitmap: the block's layout byte for byte, the
// pixels against the encoder's matrix, a real reader, and the refusals.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "qr/encode_symbol.h"
#include "qr/symbol_batch.h"
#include "support/qr_readers.h"
#include "support/structured_segments.h"
#include "test_switches.h"
#include "win32.h"

namespace {

using brelvo_test::LumImage;

// Fields are little-endian. The top byte is cast before its shift because a byte promotes to int,
// and 0x80 or more moved up by 24 would run into the sign bit.
std::uint32_t Read32(const std::vector<std::uint8_t>& block, std::size_t offset) {
  return block[offset] | block[offset + 1] << 8 | block[offset + 2] << 16 | static_cast<std::uint32_t>(block[offset + 3]) << 24;
}
std::uint32_t Read16(const std::vector<std::uint8_t>& block, std::size_t offset) {
  return block[offset] | block[offset + 1] << 8;
}

// Copies the block out and frees it.
std::vector<std::uint8_t> TakeBlock(SymbolBitmap bitmap) {
  // Sized before the lock, so a failed lock still gives the right length, filled with zeros. The
  // handle must not be used after this call.
  std::vector<std::uint8_t> bytes(GlobalSize(bitmap));
  const auto* memory = static_cast<const std::uint8_t*>(GlobalLock(bitmap));
  if (memory != nullptr) bytes.assign(memory, memory + bytes.size());
  GlobalUnlock(bitmap);
  GlobalFree(bitmap);
  return bytes;
}

// Pixel x of stored row `row` (0 = bottom), 1 white, 0 black.
int Bit(const std::vector<std::uint8_t>& block, std::uint32_t stride, std::uint32_t row, std::uint32_t x) {
  // The leftmost pixel sits in the highest bit of its byte: x = 10 is in byte 1, shifted right by
  // 5.
  return (block[kSymbolBitmapHeaderSize + row * stride + x / 8] >> (7 - x % 8)) & 1;
}

struct LayoutCase {
  std::int32_t versionIndex;  // the symbol the segment is made for
  std::int32_t request;       // what EncodeSymbolBitmap is asked for
  std::uint32_t side;
  std::uint32_t stride;
  // 48 bytes before the pixels plus stride times (side + 8): version 1 gives 48 + 4 * 29 = 164,
  // version 10 gives 48 + 12 * 65 = 828.
  std::size_t blockSize;
};

constexpr LayoutCase kLayoutCases[] = {
    {0, 0, 21, 4, 164},       // version 1 (a request of 0 is no request)
    {9, 9, 57, 12, 828},      // version 10: 9 bytes a row, raised to 12
    {39, 39, 177, 24, 4488},  // version 40
    {9, 0, 57, 12, 828},      // a full version 10 segment picks version 10 by itself
};

class SymbolBitmapLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(SymbolBitmapLayout, BlockMatchesTheMatrixAndReadsBack) {
  const LayoutCase& c = GetParam();
  const std::vector<std::uint8_t> data =
      brelvo_test::TestRecord(brelvo_test::SegmentPayload(c.versionIndex, 0), c.side);
  std::vector<std::uint8_t> segment(kSegmentCapacity);
  const std::uint32_t length = brelvo_test::WriteSegment(0, 1, brelvo_test::Parity(data), data.data(),
                                                         static_cast<std::uint32_t>(data.size()), c.versionIndex,
                                                         0, segment.data());

  // Compared as a difference: exactly one more block may be live after the call, which also
  // catches a temporary block left behind.
  const std::int64_t liveBefore = PlatformLiveGlobalBlocks();
  SymbolBitmap bitmap = EncodeSymbolBitmap(length, 0, segment.data(), c.request);
  ASSERT_NE(bitmap, kSymbolBitmapFailure);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(PlatformLiveGlobalBlocks(), liveBefore + 1);
  const std::vector<std::uint8_t> block = TakeBlock(bitmap);
  ASSERT_EQ(block.size(), c.blockSize);
  EXPECT_EQ(PlatformLiveGlobalBlocks(), liveBefore) << "the caller owns and frees the block";

  const std::uint32_t width = c.side + 8;
  EXPECT_EQ(Read32(block, 0), 40u);
  EXPECT_EQ(Read32(block, 4), width);
  EXPECT_EQ(Read32(block, 8), width) << "positive height: bottom-up rows";
  EXPECT_EQ(Read16(block, 12), 1u);
  EXPECT_EQ(Read16(block, 14), 1u);
  // 0 is no compression, and for such a bitmap the image size in the next field may stay 0.
  EXPECT_EQ(Read32(block, 16), 0u);
  EXPECT_EQ(Read32(block, 20), 0u);
  EXPECT_EQ(Read32(block, 24), 4000u);
  EXPECT_EQ(Read32(block, 28), 4000u);
  EXPECT_EQ(Read32(block, 32), 2u);
  EXPECT_EQ(Read32(block, 36), 2u);
  // Entries are stored blue, green, red, reserved, so the last byte of white is 0. Index 0 being
  // black is what lets Bit read a set bit as white.
  const std::vector<std::uint8_t> palette(block.begin() + 40, block.begin() + 48);
  EXPECT_EQ(palette, (std::vector<std::uint8_t>{0, 0, 0, 0, 255, 255, 255, 0})) << "black first, then white";

  // Quiet zone and row padding stay white; the finder corners are black at
  // their places (module (0,0) on stored row n + 3).
  int darkOutside = 0;
  for (std::uint32_t row = 0; row < width; ++row) {
    // x runs to the end of the stride, not of the picture: for version 1 the bits 29 to 31 of each
    // row are padding and are checked too.
    for (std::uint32_t x = 0; x < c.stride * 8; ++x) {
      const bool inside = row >= 4 && row < width - 4 && x >= 4 && x < width - 4;
      if (!inside && Bit(block, c.stride, row, x) == 0) ++darkOutside;
    }
  }
  EXPECT_EQ(darkOutside, 0);
  const std::uint32_t n = c.side;
  EXPECT_EQ(block[kSymbolBitmapHeaderSize + (n + 3) * c.stride] & 0x08, 0) << "module (0,0)";
  EXPECT_EQ(Bit(block, c.stride, n + 3, n + 3), 0) << "module (0, n - 1)";
  EXPECT_EQ(Bit(block, c.stride, 4, 4), 0) << "module (n - 1, 0)";

  // Every pixel against the matrix of the same encoding.
  auto builder = std::make_unique<SymbolBuilder>();
  ASSERT_EQ(EncodeSymbol(builder.get(), c.request, length, 0, segment.data()), 1);
  ASSERT_EQ(static_cast<std::uint32_t>(builder->side), n);
  const LumImage expected = brelvo_test::LumFromModules(builder->matrix.modules, builder->side, 4, 1);
  LumImage image;
  ASSERT_EQ(brelvo_test::LumFromDib1(block.data(), block.size(), 1, &image), 1);
  EXPECT_EQ(image.pixels, expected.pixels);

  ASSERT_EQ(brelvo_test::LumFromDib1(block.data(), block.size(), 2, &image), 1);
  // Both sides of the comparison above come from the same encoder and would share its mistakes, so
  // an independent reader has to recover the data and the sequence header as well.
  const auto symbols = brelvo_test::ReadWithZxing(image, true);
  ASSERT_EQ(symbols.size(), 1u);
  EXPECT_EQ(symbols[0].bytes, data);
  EXPECT_EQ(symbols[0].sequenceIndex, 0);
  EXPECT_EQ(symbols[0].sequenceSize, 1);
  EXPECT_EQ(symbols[0].parity, brelvo_test::Parity(data));
}

INSTANTIATE_TEST_SUITE_P(Versions, SymbolBitmapLayout, ::testing::ValuesIn(kLayoutCases));

struct RefusalCase {
  const char* name;
  std::uint32_t length;
  ErrorLevel level;
  std::int32_t request;
};

TEST(SymbolBitmap, RefusedInputsGiveTheFailureValueAndNoBlock) {
  // 2957 bytes exceed the 2956 data codewords of version 40 at level L. The last four cases keep
  // the length at 10, which version 1 can hold, so the level or the request must cause the
  // refusal.
  const RefusalCase cases[] = {
      {"fits no version", 2957, 0, 0},
      {"too long for the requested version", 50, 0, 1},
      {"level above H", 10, 4, 0},
      {"negative level", 10, -1, 0},
      {"version index 40", 10, 0, 40},
      {"negative version index", 10, 0, -1},
  };
  const std::vector<std::uint8_t> bytes = brelvo_test::TestRecord(kSegmentCapacity, 7);
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int64_t liveBefore = PlatformLiveGlobalBlocks();
    SymbolBitmap bitmap = EncodeSymbolBitmap(c.length, c.level, bytes.data(), c.request);
    EXPECT_EQ(bitmap, kSymbolBitmapFailure);
    // A bitmap returned against expectation is freed, so one failing case does not spoil the block
    // counts of later tests.
    if (bitmap != kSymbolBitmapFailure) GlobalFree(bitmap);
    EXPECT_EQ(PlatformLiveGlobalBlocks(), liveBefore);
  }
  // No bytes at all: even a length of 0 needs the first byte for the marker.
  EXPECT_EQ(EncodeSymbolBitmap(0, 0, nullptr, 0), kSymbolBitmapFailure);
}

TEST(SymbolBitmap, FailedAllocationGivesTheFailureValue) {
  const std::vector<std::uint8_t> bytes = brelvo_test::TestRecord(100, 3);
  PlatformFailAllocation(1);
  SymbolBitmap bitmap = EncodeSymbolBitmap(static_cast<std::uint32_t>(bytes.size()), 0, bytes.data(), 0);
  // Shows that the injected fault was really hit, so the failure value is not from another
  // refusal. It is read before the reset, which keeps the fault from later tests.
  EXPECT_EQ(PlatformAllocationFaultTaken(), 1);
  PlatformResetFaults();
  EXPECT_EQ(bitmap, kSymbolBitmapFailure);
  // An absolute count, unlike the differences above: it needs earlier tests in the process to have
  // freed their blocks.
  EXPECT_EQ(PlatformLiveGlobalBlocks(), 0);
}

}  // namespace
