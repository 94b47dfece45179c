// Masking and the three penalty rules (runs, 2 x 2 blocks, balance), worked on
// packed lines so that a whole row or column is a few word operations.
#include "qr/mask_penalty.h"

#include <array>
#include <bit>
#include <cstring>

#include "qr/symbol_tables.h"

namespace {

// ISO/IEC 18004 mask conditions: the module at row i, column j is inverted when true.
constexpr bool Inverts(std::int32_t mask, std::int32_t i, std::int32_t j) {
  switch (mask) {
    case 0: return (i + j) % 2 == 0;
    case 1: return i % 2 == 0;
    case 2: return j % 3 == 0;
    case 3: return (i + j) % 3 == 0;
    case 4: return (i / 2 + j / 3) % 2 == 0;
    case 5: return (i * j) % 2 + (i * j) % 3 == 0;
    case 6: return ((i * j) % 2 + (i * j) % 3) % 2 == 0;
    default: return ((i + j) % 2 + (i * j) % 3) % 2 == 0;
  }
}

// Every condition repeats after 12 rows and after 6 columns.
constexpr std::int32_t kRowPeriod = 12;
constexpr std::int32_t kColumnPeriod = 6;

using RowPatterns = std::array<std::array<PackedLine, kRowPeriod>, 8>;
using ColumnPatterns = std::array<std::array<PackedLine, kColumnPeriod>, 8>;

constexpr RowPatterns MakeRowPatterns() {
  RowPatterns table{};
  for (std::int32_t m = 0; m < 8; ++m)
    for (std::int32_t i = 0; i < kRowPeriod; ++i)
      for (std::int32_t j = 0; j < kMaxSide; ++j)
        if (Inverts(m, i, j)) table[m][i].words[j / 64] |= std::uint64_t{1} << (j % 64);
  return table;
}

constexpr ColumnPatterns MakeColumnPatterns() {
  ColumnPatterns table{};
  for (std::int32_t m = 0; m < 8; ++m)
    for (std::int32_t j = 0; j < kColumnPeriod; ++j)
      for (std::int32_t i = 0; i < kMaxSide; ++i)
        if (Inverts(m, i, j)) table[m][j].words[i / 64] |= std::uint64_t{1} << (i % 64);
  return table;
}

// Which modules each mask inverts, per row (by row mod 12) and per column (by column mod 6).
constexpr RowPatterns kRowPatterns = MakeRowPatterns();
constexpr ColumnPatterns kColumnPatterns = MakeColumnPatterns();

static_assert(kRowPatterns[0][0].words[0] == 0x5555555555555555ull);
static_assert(kColumnPatterns[1][0].words[0] == 0x5555555555555555ull);

inline PackedLine Masked(const PackedLine& light, const PackedLine& data, const PackedLine& pattern) {
  PackedLine out;
  for (int w = 0; w < kLineWords; ++w) out.words[w] = light.words[w] ^ (data.words[w] & pattern.words[w]);
  return out;
}

// Bit k of the result is bit k + 1 of x.
inline PackedLine Down1(const PackedLine& x) {
  return {{(x.words[0] >> 1) | (x.words[1] << 63), (x.words[1] >> 1) | (x.words[2] << 63), x.words[2] >> 1}};
}

// Bit k of the result is bit k + 2 of x.
inline PackedLine Down2(const PackedLine& x) {
  return {{(x.words[0] >> 2) | (x.words[1] << 62), (x.words[1] >> 2) | (x.words[2] << 62), x.words[2] >> 2}};
}

// Bit k of the result is bit k - 1 of x; bit 0 is clear.
inline PackedLine Up1(const PackedLine& x) {
  return {{x.words[0] << 1, (x.words[1] << 1) | (x.words[0] >> 63), (x.words[2] << 1) | (x.words[1] >> 63)}};
}

// Bits first to last - 1 set.
inline PackedLine Span(std::int32_t first, std::int32_t last) {
  PackedLine out{};
  for (int w = 0; w < kLineWords; ++w) {
    const std::int32_t lo = first - 64 * w;
    const std::int32_t hi = last - 64 * w;
    const std::uint64_t below_hi = hi >= 64 ? ~std::uint64_t{0} : hi <= 0 ? 0 : (std::uint64_t{1} << hi) - 1;
    const std::uint64_t below_lo = lo >= 64 ? ~std::uint64_t{0} : lo <= 0 ? 0 : (std::uint64_t{1} << lo) - 1;
    out.words[w] = below_hi & ~below_lo;
  }
  return out;
}

inline std::uint32_t Count(const PackedLine& x) {
  return static_cast<std::uint32_t>(std::popcount(x.words[0]) + std::popcount(x.words[1]) +
                                    std::popcount(x.words[2]));
}

inline void SetBit(PackedLine* line, std::int32_t k) { line->words[k / 64] |= std::uint64_t{1} << (k % 64); }

// Where bit t of the format word goes: (row, column) in column 8 and in row 8.
struct FormatPlace {
  std::int32_t rowA, columnA, rowB, columnB;
};

inline FormatPlace FormatPosition(std::int32_t n, std::int32_t t) {
  FormatPlace p{};
  p.columnA = 8;
  p.rowA = t < 6 ? t : t == 6 ? 7 : t == 7 ? 8 : n - 15 + t;
  p.rowB = 8;
  p.columnB = t < 8 ? n - 1 - t : t == 8 ? 7 : 14 - t;
  return p;
}

}  // namespace

void PackMaskBase(const SymbolBuilder* builder, MaskBase* base) {
  const std::int32_t n = builder->side;
  base->side = n;
  base->level = builder->level;
  std::memset(base->rowLight, 0, sizeof base->rowLight);
  std::memset(base->rowData, 0, sizeof base->rowData);
  std::memset(base->columnLight, 0, sizeof base->columnLight);
  std::memset(base->columnData, 0, sizeof base->columnData);
  const std::uint8_t* m = builder->matrix.modules;
  for (std::int32_t r = 0; r < n; ++r) {
    const std::uint64_t rowBit = std::uint64_t{1} << (r % 64);
    const std::int32_t rowWord = r / 64;
    for (std::int32_t c = 0; c < n; ++c) {
      const std::uint8_t v = m[r * n + c];
      const std::uint64_t light = v & 1u;
      const std::uint64_t data = v < 2 ? 1u : 0u;
      base->rowLight[r].words[c / 64] |= light << (c % 64);
      base->rowData[r].words[c / 64] |= data << (c % 64);
      if (light) base->columnLight[c].words[rowWord] |= rowBit;
      if (data) base->columnData[c].words[rowWord] |= rowBit;
    }
  }
}

std::uint32_t RunPenalty(const PackedLine& line, std::int32_t length) {
  // equal: bit k when modules k and k + 1 match. Five in a row start at bit k
  // when four neighbouring pairs match; a run of L >= 5 holds L - 4 such starts,
  // and its first one is not preceded by a match: L - 2 = (L - 4) + 2.
  PackedLine equal = Down1(line);
  const PackedLine inside = Span(0, length - 1);
  for (int w = 0; w < kLineWords; ++w) equal.words[w] = ~(line.words[w] ^ equal.words[w]) & inside.words[w];
  PackedLine pairs = Down1(equal);
  for (int w = 0; w < kLineWords; ++w) pairs.words[w] &= equal.words[w];
  PackedLine five = Down2(pairs);
  for (int w = 0; w < kLineWords; ++w) five.words[w] &= pairs.words[w];
  const PackedLine before = Up1(equal);
  PackedLine first;
  for (int w = 0; w < kLineWords; ++w) first.words[w] = five.words[w] & ~before.words[w];
  return Count(five) + 2 * Count(first);
}

std::uint32_t BlockPenalty(const PackedLine* rows, std::int32_t side) {
  const PackedLine inside = Span(1, side);
  std::uint32_t blocks = 0;
  for (std::int32_t i = 1; i < side; ++i) {
    const PackedLine& a = rows[i - 1];
    const PackedLine& b = rows[i];
    const PackedLine a1 = Up1(a);
    const PackedLine b1 = Up1(b);
    PackedLine same;
    for (int w = 0; w < kLineWords; ++w) {
      same.words[w] = ~(a.words[w] ^ b.words[w]) & ~(a.words[w] ^ a1.words[w]) & ~(b.words[w] ^ b1.words[w]) &
                      inside.words[w];
    }
    blocks += Count(same);
  }
  return 3 * blocks;
}

std::uint32_t BalancePenalty(std::uint32_t light, std::uint32_t modules) {
  const std::int32_t percent = static_cast<std::int32_t>(100 * light / modules);
  const std::int32_t off = percent >= 50 ? percent - 50 : 50 - percent;
  return static_cast<std::uint32_t>(10 * (off / 5));
}

std::uint32_t MaskPenalty(const MaskBase* base, std::int32_t mask, std::uint32_t bound, MaskedLines* work) {
  const std::int32_t n = base->side;
  std::uint32_t light = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    work->rows[i] = Masked(base->rowLight[i], base->rowData[i], kRowPatterns[mask][i % kRowPeriod]);
    light += Count(work->rows[i]);
  }
  for (std::int32_t j = 0; j < n; ++j) {
    work->columns[j] = Masked(base->columnLight[j], base->columnData[j], kColumnPatterns[mask][j % kColumnPeriod]);
  }
  // The block rule sees the reserved format modules still dark.
  std::uint32_t score = BlockPenalty(work->rows, n);

  // Format bits are written after masking; a 0 bit is a light module.
  const std::uint32_t word = FormatInfoTable[base->level * 8 + mask];
  for (std::int32_t t = 0; t < 15; ++t) {
    if ((word >> t) & 1) continue;
    const FormatPlace p = FormatPosition(n, t);
    SetBit(&work->rows[p.rowA], p.columnA);
    SetBit(&work->columns[p.columnA], p.rowA);
    SetBit(&work->rows[p.rowB], p.columnB);
    SetBit(&work->columns[p.columnB], p.rowB);
    light += 2;
  }
  score += BalancePenalty(light, static_cast<std::uint32_t>(n * n));

  // The run terms only add: once the score reaches the bound this mask cannot win.
  for (std::int32_t k = 0; k < n; ++k) {
    if (score >= bound) return score;
    score += RunPenalty(work->columns[k], n) + RunPenalty(work->rows[k], n);
  }
  return score;
}

void WriteMaskedSymbol(SymbolBuilder* builder, std::int32_t mask) {
  const std::int32_t n = builder->side;
  std::uint8_t* m = builder->matrix.modules;
  for (std::int32_t r = 0; r < n; ++r) {
    const PackedLine& pattern = kRowPatterns[mask][r % kRowPeriod];
    std::uint8_t* row = m + r * n;
    for (std::int32_t c = 0; c < n; ++c) {
      const std::uint8_t v = row[c];
      const std::uint8_t flip = static_cast<std::uint8_t>((pattern.words[c / 64] >> (c % 64)) & 1);
      // Function modules keep their colour bit; data modules take the mask.
      row[c] = v >= 2 ? static_cast<std::uint8_t>(v & 1) : static_cast<std::uint8_t>(v ^ flip);
    }
  }
  const std::uint32_t word = FormatInfoTable[builder->level * 8 + mask];
  for (std::int32_t t = 0; t < 15; ++t) {
    const std::uint8_t value = (word >> t) & 1 ? 0 : 1;
    const FormatPlace p = FormatPosition(n, t);
    m[p.rowA * n + p.columnA] = value;
    m[p.rowB * n + p.columnB] = value;
  }
}
