// The encoder against an independent one: with the marking off, every version
// and level gives, module for module, what qrcodegen builds from the same data
// codewords, version, level and mask.
#include <gtest/gtest.h>

#include <qrcodegen/qrcodegen.hpp>

#include "qr/encode_symbol.h"
#include "support/symbol_probe.h"

namespace {

struct Fill {
  const char* name;
  int shortBy;  // data bytes fewer than the capacity; the rest is padding
};

constexpr Fill kFills[] = {{"full", 0}, {"one pad codeword", 1}, {"two pad codewords", 2}, {"half", -2}};

TEST(EncoderOracle, EveryVersionAndLevelMatchesQrcodegen) {
  for (std::int32_t v = 0; v < kVersionCount; ++v) {
    for (ErrorLevel level = 0; level < kLevelCount; ++level) {
      const std::uint32_t capacity = SymbolCapacity(static_cast<std::uint32_t>(v), static_cast<std::uint32_t>(level));
      for (const Fill& fill : kFills) {
        const std::uint32_t length = fill.shortBy >= 0 ? capacity - static_cast<std::uint32_t>(fill.shortBy)
                                                       : capacity / static_cast<std::uint32_t>(-fill.shortBy);
        SCOPED_TRACE(testing::Message() << "version " << v + 1 << " level " << level << ", " << fill.name);
        std::vector<std::uint8_t> input = qr_test::RandomBytes(length, static_cast<std::uint32_t>(v * 8 + level));
        input.insert(input.begin(), 0xFF);
        auto builder = qr_test::NewBuilder();
        // Request the version: a part-filled symbol would otherwise shrink.
        ASSERT_EQ(EncodeSymbol(builder.get(), v, length, level, input.data()), 1);
        ASSERT_EQ(builder->version, v);
        const qr_test::ReadBack read = qr_test::ReadSymbol(*builder);
        ASSERT_GE(read.mask, 0);

        const std::vector<std::uint8_t> data = qr_test::Padded({input.begin() + 1, input.end()}, v, level);
        const qrcodegen::QrCode reference(v + 1, static_cast<qrcodegen::QrCode::Ecc>(level), data, read.mask);
        ASSERT_EQ(reference.getSize(), builder->side);
        const std::vector<std::uint8_t> modules = qr_test::Modules(*builder);
        int mismatches = 0;
        for (int y = 0; y < builder->side; ++y)
          for (int x = 0; x < builder->side; ++x)
            mismatches += (modules[y * builder->side + x] == 0) != reference.getModule(x, y);
        EXPECT_EQ(mismatches, 0);
      }
    }
  }
}

}  // namespace
