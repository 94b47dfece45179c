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

// dataCodewords of (versionIndex, level), or 0 when either is out of range.
std::uint32_t SymbolCapacity(std::uint32_t versionIndex, std::uint32_t level);

// Smallest version index whose capacity at the level holds length bytes, or 40.
std::uint32_t SmallestVersion(std::uint32_t level, std::uint32_t length);
