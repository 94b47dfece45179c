// GF(256) arithmetic of the QR Reed-Solomon code (polynomial 0x11D, element 2)
// and the generator polynomials, generated at compile time.
#include "qr/symbol_tables.h"

#include "qr/ecc_lengths.h"

namespace {

constexpr std::array<std::uint8_t, 256> MakeExp() {
  std::array<std::uint8_t, 256> exp{};
  std::uint32_t x = 1;
  for (int i = 0; i < 255; ++i) {
    exp[i] = static_cast<std::uint8_t>(x);
    x <<= 1;
    if (x & 0x100) x ^= 0x11D;
  }
  // alpha^255 = alpha^0: lets an exponent sum of exactly 255 be looked up directly.
  exp[255] = 1;
  return exp;
}

constexpr std::array<std::uint8_t, 256> MakeLog(const std::array<std::uint8_t, 256>& exp) {
  std::array<std::uint8_t, 256> log{};
  for (int i = 0; i < 255; ++i) log[exp[i]] = static_cast<std::uint8_t>(i);
  return log;
}

}  // namespace

constexpr std::array<std::uint8_t, 256> GfExpTable = MakeExp();
constexpr std::array<std::uint8_t, 256> GfLogTable = MakeLog(GfExpTable);

namespace {

constexpr std::uint8_t Multiply(std::uint8_t a, std::uint8_t b) {
  if (a == 0 || b == 0) return 0;
  return GfExpTable[(GfLogTable[a] + GfLogTable[b]) % 255];
}

// (x - a^0)(x - a^1)...(x - a^(n-1)), lower coefficients as exponents, highest first.
constexpr std::array<std::uint8_t, 30> MakeGenerator(int n) {
  // coefficient[i] is the coefficient of x^i; the polynomial starts as 1.
  std::array<std::uint8_t, 31> coefficient{};
  coefficient[0] = 1;
  for (int root = 0; root < n; ++root) {
    const std::uint8_t a = GfExpTable[root];
    for (int i = root + 1; i > 0; --i) {
      coefficient[i] = static_cast<std::uint8_t>(coefficient[i - 1] ^ Multiply(coefficient[i], a));
    }
    coefficient[0] = Multiply(coefficient[0], a);
  }
  std::array<std::uint8_t, 30> row{};
  for (int j = 0; j < n; ++j) row[j] = GfLogTable[coefficient[n - 1 - j]];
  return row;
}

constexpr std::array<std::array<std::uint8_t, 30>, 13> MakeGenerators() {
  std::array<std::array<std::uint8_t, 30>, 13> table{};
  for (int k = 0; k < 13; ++k) table[k] = MakeGenerator(kEccLengths[k]);
  return table;
}

}  // namespace

constexpr std::array<std::array<std::uint8_t, 30>, 13> GeneratorTable = MakeGenerators();

static_assert(GfExpTable[8] == 29 && GfExpTable[255] == 1);
static_assert(GfLogTable[1] == 0 && GfLogTable[2] == 1 && GfLogTable[3] == 25);
static_assert(GeneratorTable[0][0] == 87 && GeneratorTable[0][6] == 21 && GeneratorTable[0][7] == 0);
static_assert(GeneratorTable[1][0] == 251 && GeneratorTable[1][9] == 45);
