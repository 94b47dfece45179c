// Real readers read our marked symbols: every version at every level, with a
// Structured Append segment that fills the symbol (or stops short of it with a
// terminator), rendered with a 4-module quiet zone.
#include <gtest/gtest.h>

#include <vector>

#include "qr/encode_symbol.h"
#include "support/qr_readers.h"
#include "support/structured_segments.h"
#include "support/symbol_probe.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Piece {
  std::uint32_t position, total;
};

TEST(EncoderReaders, EveryVersionAndLevelReadsBackWithItsHeader) {
  for (std::int32_t v = 0; v < kVersionCount; ++v) {
    for (ErrorLevel level = 0; level < kLevelCount; ++level) {
      const std::uint32_t payload = brelvo_test::SegmentPayload(v, level);
      // Full: no room for a terminator. Short: the terminator and padding follow.
      for (std::uint32_t length : {payload, payload - 1 - static_cast<std::uint32_t>(v % 5)}) {
        const Bytes data = qr_test::RandomBytes(length, static_cast<std::uint32_t>(1000 * v + 10 * level) + length);
        const auto parity = static_cast<std::uint8_t>(0x95 + 37 * v + level);
        // A piece of a long set for zxing's sequence fields; a set of one,
        // which zbar returns whole, for zbar.
        const Piece pieces[] = {{static_cast<std::uint32_t>(v + level) % 16, 16}, {0, 1}};
        for (const Piece& piece : pieces) {
          SCOPED_TRACE(testing::Message() << "version " << v + 1 << " level " << level << ", " << length
                                          << " bytes, piece " << piece.position << " of " << piece.total);
          Bytes laidOut(kSegmentCapacity);
          const std::uint32_t segmentLength = brelvo_test::WriteSegment(
              piece.position, piece.total, parity, data.data(), length, v, level, laidOut.data());
          // Exactly as long as the segment, so that a read past it is caught.
          const Bytes segment(laidOut.begin(), laidOut.begin() + segmentLength);
          auto b = qr_test::NewBuilder();
          ASSERT_EQ(EncodeSymbol(b.get(), v, static_cast<std::uint32_t>(segment.size()), level, segment.data()), 1);
          ASSERT_EQ(b->version, v);
          const brelvo_test::LumImage image = brelvo_test::LumFromModules(b->matrix.modules, b->side, 4, 2);

          const auto zx = brelvo_test::ReadWithZxing(image, true);
          ASSERT_EQ(zx.size(), 1u);
          EXPECT_EQ(zx[0].bytes, data);
          EXPECT_EQ(zx[0].sequenceIndex, static_cast<int>(piece.position));
          EXPECT_EQ(zx[0].sequenceSize, static_cast<int>(piece.total));
          EXPECT_EQ(zx[0].parity, parity);

          if (piece.total == 1) {
            const auto zb = brelvo_test::ReadWithZbar(image);
            ASSERT_EQ(zb.size(), 1u);
            EXPECT_FALSE(zb[0].partial);
            EXPECT_EQ(zb[0].bytes, data);
          }
        }
      }
    }
  }
}

}  // namespace
