// Finder, separator, timing, alignment and version patterns and the reserved
// format areas, drawn into an empty matrix from fixed row templates.
#include "qr/function_patterns.h"

#include <array>
#include <cstring>

#include "qr/symbol_tables.h"

namespace {

using Row9 = std::array<std::uint8_t, 9>;
using Row8 = std::array<std::uint8_t, 8>;
using Row5 = std::array<std::uint8_t, 5>;

// Dark and light function modules, one letter each so that the templates
// below show the patterns.
constexpr std::uint8_t D = kDarkFunctionModule;
constexpr std::uint8_t L = kLightFunctionModule;

// Finder with its separator; row 8 and column 8 reserve the format modules.
constexpr std::array<Row9, 9> kTopLeft = {{
    {D, D, D, D, D, D, D, L, D},
    {D, L, L, L, L, L, D, L, D},
    {D, L, D, D, D, L, D, L, D},
    {D, L, D, D, D, L, D, L, D},
    {D, L, D, D, D, L, D, L, D},
    {D, L, L, L, L, L, D, L, D},
    {D, D, D, D, D, D, D, L, D},
    {L, L, L, L, L, L, L, L, D},
    {D, D, D, D, D, D, D, D, D},
}};

// Columns n - 8 to n - 1.
constexpr std::array<Row8, 9> kTopRight = {{
    {L, D, D, D, D, D, D, D},
    {L, D, L, L, L, L, L, D},
    {L, D, L, D, D, D, L, D},
    {L, D, L, D, D, D, L, D},
    {L, D, L, D, D, D, L, D},
    {L, D, L, L, L, L, L, D},
    {L, D, D, D, D, D, D, D},
    {L, L, L, L, L, L, L, L},
    {D, D, D, D, D, D, D, D},
}};

// Rows n - 8 to n - 1; column 8 holds the dark module and the format area.
constexpr std::array<Row9, 8> kBottomLeft = {{
    {L, L, L, L, L, L, L, L, D},
    {D, D, D, D, D, D, D, L, D},
    {D, L, L, L, L, L, D, L, D},
    {D, L, D, D, D, L, D, L, D},
    {D, L, D, D, D, L, D, L, D},
    {D, L, D, D, D, L, D, L, D},
    {D, L, L, L, L, L, D, L, D},
    {D, D, D, D, D, D, D, L, D},
}};

constexpr std::array<Row5, 5> kAlignment = {{
    {D, D, D, D, D},
    {D, L, L, L, D},
    {D, L, D, L, D},
    {D, L, L, L, D},
    {D, D, D, D, D},
}};

// Four timing modules starting at an odd position: light, dark, light, dark.
constexpr std::array<std::uint8_t, 4> kTimingGroup = {L, D, L, D};

template <std::size_t N>
void CopyRow(std::uint8_t* target, const std::array<std::uint8_t, N>& row) {
  std::memcpy(target, row.data(), N);
}

}  // namespace

void DrawFunctionPatterns(SymbolBuilder* builder) {
  std::uint8_t* m = builder->matrix.modules;
  const std::int32_t v = builder->version;
  const std::int32_t n = builder->side;
  std::memset(m, kFreeModule, sizeof builder->matrix.modules);

  for (std::int32_t r = 0; r < 9; ++r) CopyRow(m + r * n, kTopLeft[r]);
  for (std::int32_t r = 0; r < 9; ++r) CopyRow(m + r * n + n - 8, kTopRight[r]);
  for (std::int32_t r = 0; r < 8; ++r) CopyRow(m + (n - 8 + r) * n, kBottomLeft[r]);

  // Centres inside a finder are no longer free and are skipped.
  const auto& centres = AlignmentTable[v];
  for (std::int32_t i = 1; i <= centres[0]; ++i) {
    for (std::int32_t j = 1; j <= centres[0]; ++j) {
      const std::int32_t row = centres[j];
      const std::int32_t column = centres[i];
      if (m[row * n + column] != kFreeModule) continue;
      for (std::int32_t r = 0; r < 5; ++r) CopyRow(m + (row - 2 + r) * n + column - 2, kAlignment[r]);
    }
  }

  // Columns and rows 9 to n - 9; alignment patterns on these lines agree with them.
  for (std::int32_t g = 0; g <= v; ++g) {
    const std::int32_t start = 9 + 4 * g;
    CopyRow(m + 6 * n + start, kTimingGroup);
    for (std::int32_t k = 0; k < 4; ++k) m[(start + k) * n + 6] = kTimingGroup[k];
  }

  // Version information, two 6 by 3 blocks: bit 3c + r at row n - 11 + r,
  // column c above the bottom-left finder, and mirrored beside the top-right one.
  if (v >= 6) {
    const std::uint32_t word = VersionInfoTable[v];
    const std::int32_t first = n - 11;
    for (std::int32_t column = 0; column < 6; ++column) {
      for (std::int32_t row = 0; row < 3; ++row) {
        const std::uint8_t value = (word >> (3 * column + row)) & 1 ? D : L;
        m[(first + row) * n + column] = value;
        m[column * n + first + row] = value;
      }
    }
  }
}
