// Masking and the three penalty rules (runs, 2 x 2 blocks, balance), worked on
// packed lines so that a whole row or column is a few word operations.
//
// A reader who knows QR will miss the fourth rule of ISO/IEC 18004's mask
// evaluation, the one against 1:1:3:1:1 runs that look like a finder pattern.
// It is left out on purpose: the filter has always chosen its mask by these
// three, so a picture exported again gives the same symbols module for module,
// and every mask reads alike, since the format information names it.
#include "qr/mask_penalty.h"

#include <array>
#include <cstring>
#include <type_traits>

#include "qr/symbol_tables.h"

namespace {

// The penalty rules' weights: a run of five equal modules in a line scores
// kRunWeight and each further module of the run one more; every 2 x 2 block of
// equal modules scores kBlockWeight; every full kBalanceStepPercent that the
// share of light modules is away from half scores kBalanceWeight.
constexpr std::uint32_t kRunWeight = 3;
constexpr std::uint32_t kBlockWeight = 3;
constexpr std::uint32_t kBalanceWeight = 10;
constexpr std::int32_t kBalanceStepPercent = 5;

// The packing below reads the module values by their bits.
static_assert(kModuleLightBit == 1 && kModuleFunctionBit == 2);

// Every condition repeats after 12 rows and after 6 columns.
constexpr std::int32_t kRowPeriod = 12;
constexpr std::int32_t kColumnPeriod = 6;

constexpr bool Periodic() {
  for (std::int32_t m = 0; m < 8; ++m)
    for (std::int32_t i = 0; i < kMaxSide; ++i)
      for (std::int32_t j = 0; j < kMaxSide; ++j)
        if (MaskInverts(m, i, j) != MaskInverts(m, i % kRowPeriod, j) ||
            MaskInverts(m, i, j) != MaskInverts(m, i, j % kColumnPeriod))
          return false;
  return true;
}
static_assert(Periodic());

using RowPatterns = std::array<std::array<PackedLine, kRowPeriod>, 8>;
using ColumnPatterns = std::array<std::array<PackedLine, kColumnPeriod>, 8>;

constexpr RowPatterns MakeRowPatterns() {
  RowPatterns table{};
  for (std::int32_t m = 0; m < 8; ++m)
    for (std::int32_t i = 0; i < kRowPeriod; ++i)
      for (std::int32_t j = 0; j < kMaxSide; ++j)
        if (MaskInverts(m, i, j)) table[m][i].words[j / 64] |= std::uint64_t{1} << (j % 64);
  return table;
}

constexpr ColumnPatterns MakeColumnPatterns() {
  ColumnPatterns table{};
  for (std::int32_t m = 0; m < 8; ++m)
    for (std::int32_t j = 0; j < kColumnPeriod; ++j)
      for (std::int32_t i = 0; i < kMaxSide; ++i)
        if (MaskInverts(m, i, j)) table[m][j].words[i / 64] |= std::uint64_t{1} << (i % 64);
  return table;
}

// Which modules each mask inverts, per row (by row mod 12) and per column (by column mod 6).
constexpr RowPatterns kRowPatterns = MakeRowPatterns();
constexpr ColumnPatterns kColumnPatterns = MakeColumnPatterns();

static_assert(kRowPatterns[0][0].words[0] == 0x5555555555555555ull);
static_assert(kColumnPatterns[1][0].words[0] == 0x5555555555555555ull);

// The line operations below work on the W words that a side needs (1 up to
// version 11, 2 up to version 27, 3 beyond), chosen once per symbol.

// Bit k of the result is bit k + s of x (s is 1 or 2).
template <int W>
inline PackedLine Down(const PackedLine& x, int s) {
  PackedLine out{};
  for (int w = 0; w < W; ++w) out.words[w] = (x.words[w] >> s) | (w + 1 < W ? x.words[w + 1] << (64 - s) : 0);
  return out;
}

// Bit k of the result is bit k - 1 of x; bit 0 is clear.
template <int W>
inline PackedLine Up1(const PackedLine& x) {
  PackedLine out{};
  for (int w = 0; w < W; ++w) out.words[w] = (x.words[w] << 1) | (w > 0 ? x.words[w - 1] >> 63 : 0);
  return out;
}

// Bits first to last - 1 set.
inline PackedLine Span(std::int32_t first, std::int32_t last) {
  PackedLine out{};
  for (int w = 0; w < kLineWords; ++w) {
    const std::int32_t lo = first - 64 * w;
    const std::int32_t hi = last - 64 * w;
    const std::uint64_t belowHi = hi >= 64 ? ~std::uint64_t{0} : hi <= 0 ? 0 : (std::uint64_t{1} << hi) - 1;
    const std::uint64_t belowLo = lo >= 64 ? ~std::uint64_t{0} : lo <= 0 ? 0 : (std::uint64_t{1} << lo) - 1;
    out.words[w] = belowHi & ~belowLo;
  }
  return out;
}

// Bit count without a library call: the baseline instruction set has no popcnt.
constexpr std::uint32_t Ones(std::uint64_t x) {
  x = x - ((x >> 1) & 0x5555555555555555ull);
  x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return static_cast<std::uint32_t>((x * 0x0101010101010101ull) >> 56);
}

template <int W>
inline std::uint32_t Count(const PackedLine& x) {
  std::uint32_t count = 0;
  for (int w = 0; w < W; ++w) count += Ones(x.words[w]);
  return count;
}

// inside: bits 0 to length - 2, the pairs of neighbours within the line.
template <int W>
inline std::uint32_t Runs(const PackedLine& line, const PackedLine& inside) {
  // equal: bit k when modules k and k + 1 match. Five in a row start at bit k
  // when four neighbouring pairs match; a run of L >= 5 holds L - 4 such starts,
  // and its first one is not preceded by a match: the run scores
  // kRunWeight + (L - 5) = (L - 4) + (kRunWeight - 1).
  PackedLine equal = Down<W>(line, 1);
  for (int w = 0; w < W; ++w) equal.words[w] = ~(line.words[w] ^ equal.words[w]) & inside.words[w];
  PackedLine pairs = Down<W>(equal, 1);
  for (int w = 0; w < W; ++w) pairs.words[w] &= equal.words[w];
  PackedLine five = Down<W>(pairs, 2);
  for (int w = 0; w < W; ++w) five.words[w] &= pairs.words[w];
  const PackedLine before = Up1<W>(equal);
  PackedLine first{};
  for (int w = 0; w < W; ++w) first.words[w] = five.words[w] & ~before.words[w];
  return Count<W>(five) + (kRunWeight - 1) * Count<W>(first);
}

template <int W>
std::uint32_t Blocks(const PackedLine* rows, std::int32_t side) {
  const PackedLine inside = Span(1, side);
  std::uint32_t blocks = 0;
  PackedLine a1 = Up1<W>(rows[0]);
  for (std::int32_t i = 1; i < side; ++i) {
    const PackedLine& a = rows[i - 1];
    const PackedLine& b = rows[i];
    const PackedLine b1 = Up1<W>(b);
    PackedLine same{};
    for (int w = 0; w < W; ++w) {
      same.words[w] = ~(a.words[w] ^ b.words[w]) & ~(a.words[w] ^ a1.words[w]) & ~(b.words[w] ^ b1.words[w]) &
                      inside.words[w];
    }
    blocks += Count<W>(same);
    a1 = b1;
  }
  return kBlockWeight * blocks;
}

template <typename F>
inline auto ByWords(std::int32_t side, F f) {
  const std::int32_t words = (side + 63) / 64;
  if (words <= 1) return f(std::integral_constant<int, 1>{});
  if (words == 2) return f(std::integral_constant<int, 2>{});
  return f(std::integral_constant<int, 3>{});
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

namespace {

// Bit k of the result is the lowest bit of byte k of x.
inline std::uint64_t GatherLowBits(std::uint64_t x) {
  return ((x & 0x0101010101010101ull) * 0x0102040810204080ull) >> 56;
}

// rows[r] bit c becomes columns[c] bit r, 64 x 64 at a time.
void Transpose(const PackedLine* rows, PackedLine* columns, std::int32_t side) {
  const std::int32_t words = (side + 63) / 64;
  for (std::int32_t br = 0; br < words; ++br) {
    for (std::int32_t bc = 0; bc < words; ++bc) {
      std::uint64_t a[64];
      for (std::int32_t k = 0; k < 64; ++k) {
        const std::int32_t r = 64 * br + k;
        a[k] = r < side ? rows[r].words[bc] : 0;
      }
      std::uint64_t m = 0x00000000FFFFFFFFull;
      for (std::int32_t j = 32; j != 0; j >>= 1, m ^= m << j) {
        for (std::int32_t k = 0; k < 64; k = ((k | j) + 1) & ~j) {
          const std::uint64_t t = ((a[k] >> j) ^ a[k | j]) & m;
          a[k] ^= t << j;
          a[k | j] ^= t;
        }
      }
      for (std::int32_t k = 0; k < 64; ++k) {
        const std::int32_t c = 64 * bc + k;
        if (c < side) columns[c].words[br] = a[k];
      }
    }
  }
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
  // Eight modules at a time: the colour is a value's light bit (bit 0), and
  // the data modules are those with the function bit (bit 1) clear. The read of the last
  // row may run up to 7 bytes past the symbol, still inside the matrix.
  for (std::int32_t r = 0; r < n; ++r) {
    const std::uint8_t* row = m + r * n;
    for (std::int32_t c = 0; c < n; c += 8) {
      std::uint64_t eight;
      std::memcpy(&eight, row + c, 8);
      const std::uint64_t keep = n - c >= 8 ? 0xFF : (std::uint64_t{1} << (n - c)) - 1;
      base->rowLight[r].words[c / 64] |= (GatherLowBits(eight) & keep) << (c % 64);
      base->rowData[r].words[c / 64] |= (GatherLowBits(~eight >> 1) & keep) << (c % 64);
    }
  }
  Transpose(base->rowLight, base->columnLight, n);
  Transpose(base->rowData, base->columnData, n);
}

std::uint32_t RunPenalty(const PackedLine& line, std::int32_t length) {
  const PackedLine inside = Span(0, length - 1);
  return ByWords(length, [&](auto w) { return Runs<decltype(w)::value>(line, inside); });
}

std::uint32_t BlockPenalty(const PackedLine* rows, std::int32_t side) {
  return ByWords(side, [&](auto w) { return Blocks<decltype(w)::value>(rows, side); });
}

std::uint32_t BalancePenalty(std::uint32_t light, std::uint32_t modules) {
  const std::int32_t percent = static_cast<std::int32_t>(100 * light / modules);
  const std::int32_t off = percent >= 50 ? percent - 50 : 50 - percent;
  return kBalanceWeight * static_cast<std::uint32_t>(off / kBalanceStepPercent);
}

namespace {

template <int W>
std::uint32_t Penalty(const MaskBase* base, std::int32_t mask, std::uint32_t bound, MaskedLines* work) {
  const std::int32_t n = base->side;
  std::uint32_t light = 0;
  const auto& rowPatterns = kRowPatterns[mask];
  const auto& columnPatterns = kColumnPatterns[mask];
  for (std::int32_t i = 0; i < n; ++i) {
    const PackedLine& pattern = rowPatterns[i % kRowPeriod];
    PackedLine& row = work->rows[i];
    row = PackedLine{};
    for (int w = 0; w < W; ++w) {
      row.words[w] = base->rowLight[i].words[w] ^ (base->rowData[i].words[w] & pattern.words[w]);
    }
    light += Count<W>(row);
  }
  for (std::int32_t j = 0; j < n; ++j) {
    const PackedLine& pattern = columnPatterns[j % kColumnPeriod];
    PackedLine& column = work->columns[j];
    column = PackedLine{};
    for (int w = 0; w < W; ++w) {
      column.words[w] = base->columnLight[j].words[w] ^ (base->columnData[j].words[w] & pattern.words[w]);
    }
  }
  // The block rule sees the reserved format modules still dark.
  std::uint32_t score = Blocks<W>(work->rows, n);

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
  const PackedLine inside = Span(0, n - 1);
  for (std::int32_t k = 0; k < n; ++k) {
    if (score >= bound) return score;
    score += Runs<W>(work->columns[k], inside) + Runs<W>(work->rows[k], inside);
  }
  return score;
}

}  // namespace

std::uint32_t MaskPenalty(const MaskBase* base, std::int32_t mask, std::uint32_t bound, MaskedLines* work) {
  return ByWords(base->side, [&](auto w) { return Penalty<decltype(w)::value>(base, mask, bound, work); });
}

namespace {

using FlipRows = std::array<std::array<std::array<std::uint8_t, kMaxSide>, kRowPeriod>, 8>;

constexpr FlipRows MakeFlipRows() {
  FlipRows table{};
  for (std::int32_t m = 0; m < 8; ++m)
    for (std::int32_t i = 0; i < kRowPeriod; ++i)
      for (std::int32_t j = 0; j < kMaxSide; ++j) table[m][i][j] = MaskInverts(m, i, j) ? 1 : 0;
  return table;
}

// The same conditions one byte per module, for writing the chosen symbol.
constexpr FlipRows kFlipRows = MakeFlipRows();

}  // namespace

void WriteMaskedSymbol(SymbolBuilder* builder, std::int32_t mask) {
  const std::int32_t n = builder->side;
  std::uint8_t* m = builder->matrix.modules;
  for (std::int32_t r = 0; r < n; ++r) {
    const std::uint8_t* flip = kFlipRows[mask][r % kRowPeriod].data();
    std::uint8_t* row = m + r * n;
    for (std::int32_t c = 0; c < n; ++c) {
      const std::uint8_t v = row[c];
      // Function modules keep their colour; data modules take the mask. Either
      // ends as a data value, dark or light.
      row[c] = static_cast<std::uint8_t>((v & kModuleLightBit) ^ (flip[c] & ((v >> 1) ^ 1)));
    }
  }
  const std::uint32_t word = FormatInfoTable[builder->level * 8 + mask];
  for (std::int32_t t = 0; t < 15; ++t) {
    const std::uint8_t value = (word >> t) & 1 ? kDarkDataModule : kLightDataModule;
    const FormatPlace p = FormatPosition(n, t);
    m[p.rowA * n + p.columnA] = value;
    m[p.rowB * n + p.columnB] = value;
  }
}
