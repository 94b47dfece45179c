// Constant tables of the QR symbol encoder, for versions 1 to 40 at levels L, M,
// Q and H, and the two lookups on the version x level table.
#pragma once

#include <array>
#include <cstdint>

constexpr int kVersionCount = 40;
constexpr int kLevelCount = 4;

// ErrorLevel: 0 = L, 1 = M, 2 = Q, 3 = H.
using ErrorLevel = std::int32_t;

struct SymbolSpec {
  std::int32_t dataCodewords;
  std::int32_t shortBlockLength;
  std::int32_t eccIndex;
  std::int32_t shortBlockCount;
  std::int32_t longBlockCount;
};

// Indexed [versionIndex * 4 + level].
extern const std::array<SymbolSpec, kVersionCount * kLevelCount> SymbolSpecTable;
extern const std::array<std::uint8_t, 13> EccLengthTable;
extern const std::array<std::uint8_t, 256> GfExpTable;
extern const std::array<std::uint8_t, 256> GfLogTable;
extern const std::array<std::array<std::uint8_t, 30>, 13> GeneratorTable;
extern const std::array<std::array<std::int32_t, 8>, kVersionCount> AlignmentTable;
extern const std::array<std::uint32_t, kVersionCount> VersionInfoTable;
extern const std::array<std::uint32_t, kLevelCount * 8> FormatInfoTable;
// 119 printable characters and a terminating zero.
extern const char MarkingText[120];

// The mask conditions of the standard: mask 0 to 7 inverts the module at row i,
// column j when this is true. The encoder masks with it and brelvo-read unmasks.
constexpr bool MaskInverts(std::int32_t mask, std::int32_t i, std::int32_t j) {
  switch (mask) {
    case 0: return (i + j) % 2 == 0;
    case 1: return i % 2 == 0;
    case 2: return j % 3 == 0;
    case 3: return (i + j) % 3 == 0;
    case 4: return (i / 2 + j / 3) % 2 == 0;
    case 5: return (i * j) % 2 + (i * j) % 3 == 0;
    case 6: return ((i * j) % 2 + (i * j) % 3) % 2 == 0;
    case 7: return ((i + j) % 2 + (i * j) % 3) % 2 == 0;
    default: return false;
  }
}

// dataCodewords of (versionIndex, level), or 0 when either is out of range.
std::uint32_t SymbolCapacity(std::uint32_t versionIndex, std::uint32_t level);

// Smallest version index whose capacity at the level holds length bytes, or 40.
std::uint32_t SmallestVersion(std::uint32_t level, std::uint32_t length);
