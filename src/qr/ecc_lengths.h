// Error correction codewords per block, by eccIndex: every count that occurs in
// versions 1 to 40, ascending. Shared at compile time by the tables built from it.
#pragma once

#include <array>
#include <cstdint>

inline constexpr std::array<std::uint8_t, 13> kEccLengths = {7, 10, 13, 15, 16, 17, 18, 20, 22, 24, 26, 28, 30};
