#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "jpeg/swap_red_blue.h"

namespace {

// Counts around the 16-pixel steps cover whole steps, the pixels left over
// after them and rows shorter than one step; guard bytes on both sides catch
// a step that reaches past the pixels, even without a sanitizer.
TEST(SwapRedAndBlue, SwapsEveryPixelAndNothingElse) {
  constexpr std::size_t kGuard = 16;
  for (std::size_t count : {0u, 1u, 2u, 15u, 16u, 17u, 31u, 32u, 33u, 47u, 1600u, 1601u}) {
    SCOPED_TRACE(count);
    std::vector<std::uint8_t> bytes(kGuard + count * 3 + kGuard);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
    std::vector<std::uint8_t> expected = bytes;
    for (std::size_t p = 0; p < count; ++p) {
      std::swap(expected[kGuard + p * 3], expected[kGuard + p * 3 + 2]);
    }
    SwapRedAndBlue(bytes.data() + kGuard, count);
    EXPECT_EQ(bytes, expected);
  }
}

}  // namespace
