/*
 * Works out what a QR symbol should hold and reads back what a finished one does hold, so that
 * tests can compare the two. ExpectedStream turns padded data into the interleaved codewords, with
 * Remainder supplying the error correction. ReadSymbol finds the mask, then walks the data modules
 * and undoes it with Inverts. It tells data from function modules by a fresh DrawnBuilder drawing,
 * where 1 marks a module left for data; in the finished symbol 0 is dark.
 */
#include "support/symbol_probe.h"

#include <cstring>

#include "qr/function_patterns.h"

namespace qr_test {
namespace {

// Bit-by-bit GF(256) multiplication, no tables.
std::uint8_t Multiply(std::uint8_t a, std::uint8_t b) {
  // Takes b from its top bit down, doubling the product each time and folding any ninth bit back
  // with 0x11D: 0x80 times 2 becomes 0x100, then 0x1D.
  std::uint32_t product = 0;
  for (int bit = 7; bit >= 0; --bit) {
    product <<= 1;
    if (product & 0x100) product ^= 0x11D;
    if ((b >> bit) & 1) product ^= a;
  }
  return static_cast<std::uint8_t>(product);
}

// Remainder of data(x) * x^n over the product of (x - 2^i), i < n.
std::vector<std::uint8_t> Remainder(const std::vector<std::uint8_t>& data, int n) {
  // Each round multiplies by one more factor; subtraction is XOR here. For n = 2 the generator
  // grows from {1} to {1, 1} to {1, 3, 2}.
  std::vector<std::uint8_t> generator = {1};  // highest power first
  std::uint8_t root = 1;
  for (int i = 0; i < n; ++i) {
    std::vector<std::uint8_t> next(generator.size() + 1, 0);
    for (std::size_t k = 0; k < generator.size(); ++k) {
      next[k] ^= generator[k];
      next[k + 1] ^= Multiply(generator[k], root);
    }
    generator = next;
    root = Multiply(root, 2);
  }
  std::vector<std::uint8_t> work = data;
  work.resize(data.size() + static_cast<std::size_t>(n), 0);
  for (std::size_t i = 0; i < data.size(); ++i) {
    // Copied before the inner loop, whose first step clears work[i] because the generator's
    // leading term is 1. After the last round the remainder is in the final n bytes.
    const std::uint8_t factor = work[i];
    for (std::size_t k = 0; k < generator.size(); ++k) work[i + k] ^= Multiply(generator[k], factor);
  }
  return {work.end() - n, work.end()};
}

}  // namespace

bool Inverts(int mask, int i, int j) {
  switch (mask) {
    case 0: return (i + j) % 2 == 0;
    case 1: return i % 2 == 0;
    case 2: return j % 3 == 0;
    case 3: return (i + j) % 3 == 0;
    case 4: return (i / 2 + j / 3) % 2 == 0;
    case 5: return (i * j) % 2 + (i * j) % 3 == 0;
    // The sum is not reduced, so both terms must be 0. With i * j = 2 the sum is 2: mask 5 leaves
    // the module alone while mask 6 inverts it.
    case 6: return ((i * j) % 2 + (i * j) % 3) % 2 == 0;
    default: return ((i + j) % 2 + (i * j) % 3) % 2 == 0;
  }
}

std::unique_ptr<SymbolBuilder> NewBuilder() {
  auto builder = std::make_unique<SymbolBuilder>();
  std::memset(builder.get(), 0, sizeof(SymbolBuilder));
  return builder;
}

std::unique_ptr<SymbolBuilder> DrawnBuilder(std::int32_t versionIndex, ErrorLevel level) {
  auto b = NewBuilder();
  b->version = versionIndex;
  b->level = level;
  // The index counts from 0: index 0 gives 21 modules, index 9 gives 57.
  b->side = 4 * versionIndex + 21;
  b->moduleCount = b->side * b->side;
  // Placement starts in the bottom right corner and moves up; cursorPosition below points at the
  // same module.
  b->cursorColumn = b->cursorRow = b->side - 1;
  b->rowStep = -1;
  b->cursorPosition = b->matrix.modules + b->moduleCount - 1;
  DrawFunctionPatterns(b.get());
  return b;
}

std::vector<std::uint8_t> Modules(const SymbolBuilder& builder) {
  const std::uint8_t* m = builder.matrix.modules;
  return {m, m + builder.side * builder.side};
}

std::vector<std::uint8_t> RandomBytes(std::uint32_t count, std::uint32_t seed) {
  std::vector<std::uint8_t> bytes(count);
  // The 1 keeps seed 0 from starting at 0, where the shifts and XORs would stay.
  std::uint32_t x = seed * 2654435761u + 1;
  for (auto& b : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<std::uint8_t>(x >> 11);
  }
  return bytes;
}

std::vector<std::uint8_t> Padded(std::vector<std::uint8_t> data, std::int32_t versionIndex, ErrorLevel level) {
  const std::uint32_t capacity =
      SymbolCapacity(static_cast<std::uint32_t>(versionIndex), static_cast<std::uint32_t>(level));
  for (bool ec = true; data.size() < capacity; ec = !ec) data.push_back(ec ? 0xEC : 0x11);
  return data;
}

ReadBack ReadSymbol(const SymbolBuilder& finished) {
  ReadBack out;
  const int n = finished.side;
  const std::uint8_t* m = finished.matrix.modules;

  // Which modules are function modules, from a fresh drawing.
  const auto fresh = DrawnBuilder(finished.version);
  const std::uint8_t* f = fresh->matrix.modules;

  std::uint32_t copyA = 0, copyB = 0;
  for (int t = 0; t < 15; ++t) {
    // Both copies are read lowest bit first and step over the timing line at 6. Copy A uses rows 0
    // to 5, 7, 8, then n - 7 to n - 1 of column 8; copy B uses columns n - 1 down to n - 8, then
    // 7, then 5 to 0 of row 8.
    const int rowA = t < 6 ? t : t == 6 ? 7 : t == 7 ? 8 : n - 15 + t;
    const int columnB = t < 8 ? n - 1 - t : t == 8 ? 7 : 14 - t;
    copyA |= static_cast<std::uint32_t>(m[rowA * n + 8] == 0) << t;
    copyB |= static_cast<std::uint32_t>(m[8 * n + columnB] == 0) << t;
  }
  if (copyA != copyB) return out;
  for (int mask = 0; mask < 8; ++mask) {
    if (FormatInfoTable[finished.level * 8 + mask] == copyA) out.mask = mask;
  }
  if (out.mask < 0) return out;

  std::uint32_t bits = 0;
  int count = 0;
  for (int right = n - 1; right >= 1; right -= 2) {
    // Column 6 is the vertical timing pattern, so the remaining pairs are 5-4, 3-2 and 1-0.
    if (right == 6) right = 5;
    // The side is 4k + 1, so the first pair goes up: for 21, right = 20 gives 21 & 2 = 0, and
    // right = 18 gives 19 & 2 = 2, downward.
    const bool upward = ((right + 1) & 2) == 0;
    for (int step = 0; step < n; ++step) {
      const int y = upward ? n - 1 - step : step;
      for (int x = right; x >= right - 1; --x) {
        if (f[y * n + x] != 1) continue;
        const bool dark = (m[y * n + x] == 0) != Inverts(out.mask, y, x);
        bits = (bits << 1) | (dark ? 1u : 0u);
        // Fewer than eight bits left at the end are the symbol's remainder bits and are dropped.
        if (++count == 8) {
          out.codewords.push_back(static_cast<std::uint8_t>(bits));
          bits = 0;
          count = 0;
        }
      }
    }
  }
  return out;
}

std::vector<std::uint8_t> ExpectedStream(std::int32_t versionIndex, ErrorLevel level,
                                         const std::vector<std::uint8_t>& dataCodewords, bool marking) {
  const SymbolSpec& spec = SymbolSpecTable[versionIndex * 4 + level];
  const int n = EccLengthTable[spec.eccIndex];
  std::vector<std::vector<std::uint8_t>> blocks, ecc;
  std::size_t at = 0;
  for (int b = 0; b < spec.shortBlockCount + spec.longBlockCount; ++b) {
    // Short blocks come first and long ones hold one byte more. Version 5 at level Q has lengths
    // 15, 15, 16, 16, starting at 0, 15, 30 and 46.
    const std::size_t length = static_cast<std::size_t>(spec.shortBlockLength + (b < spec.shortBlockCount ? 0 : 1));
    blocks.emplace_back(dataCodewords.begin() + static_cast<long>(at),
                        dataCodewords.begin() + static_cast<long>(at + length));
    at += length;
    ecc.push_back(Remainder(blocks.back(), n));
  }
  std::vector<std::uint8_t> stream;
  // The round at j = shortBlockLength reaches the extra byte of the long blocks; the size test
  // skips the short ones.
  for (int j = 0; j <= spec.shortBlockLength; ++j) {
    for (std::size_t b = 0; b < blocks.size(); ++b) {
      if (static_cast<std::size_t>(j) >= blocks[b].size()) continue;
      std::uint8_t c = blocks[b][static_cast<std::size_t>(j)];
      // Marking changes the first byte of each block in the stream alone: the error correction was
      // computed from the unmarked data.
      if (marking && j == 0) c ^= static_cast<std::uint8_t>(MarkingText[b + 1]);
      stream.push_back(c);
    }
  }
  for (int k = 0; k < n; ++k)
    for (const auto& e : ecc) stream.push_back(e[static_cast<std::size_t>(k)]);
  return stream;
}

}  // namespace qr_test
