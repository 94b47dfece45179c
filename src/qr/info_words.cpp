// The BCH-protected version and format information words, generated at compile time.
#include "qr/symbol_tables.h"

namespace {

// Remainder of value * x^degree divided by the generator polynomial of that degree.
constexpr std::uint32_t BchRemainder(std::uint32_t value, int degree, std::uint32_t generator) {
  std::uint32_t r = value << degree;
  for (int bit = 31; bit >= degree; --bit) {
    if (r & (1u << bit)) r ^= generator << (bit - degree);
  }
  return r;
}

constexpr std::array<std::uint32_t, kVersionCount> MakeVersionInfo() {
  std::array<std::uint32_t, kVersionCount> table{};
  // Versions 1 to 6 carry no version information.
  for (std::uint32_t v = 6; v < kVersionCount; ++v) {
    const std::uint32_t version = v + 1;
    table[v] = (version << 12) | BchRemainder(version, 12, 0x1F25);
  }
  return table;
}

constexpr std::array<std::uint32_t, kLevelCount * 8> MakeFormatInfo() {
  // Level indicator bits in the order of ErrorLevel: L, M, Q, H.
  constexpr std::uint32_t kIndicator[kLevelCount] = {1, 0, 3, 2};
  std::array<std::uint32_t, kLevelCount * 8> table{};
  for (std::uint32_t level = 0; level < kLevelCount; ++level) {
    for (std::uint32_t mask = 0; mask < 8; ++mask) {
      const std::uint32_t data = (kIndicator[level] << 3) | mask;
      table[level * 8 + mask] = ((data << 10) | BchRemainder(data, 10, 0x537)) ^ 0x5412;
    }
  }
  return table;
}

}  // namespace

constexpr std::array<std::uint32_t, kVersionCount> VersionInfoTable = MakeVersionInfo();
constexpr std::array<std::uint32_t, kLevelCount * 8> FormatInfoTable = MakeFormatInfo();

static_assert(VersionInfoTable[5] == 0 && VersionInfoTable[6] == 0x07C94 && VersionInfoTable[7] == 0x085BC &&
              VersionInfoTable[39] == 0x28C69);
static_assert(FormatInfoTable[0] == 0x77C4 && FormatInfoTable[8] == 0x5412 && FormatInfoTable[16] == 0x355F &&
              FormatInfoTable[31] == 0x083B);
