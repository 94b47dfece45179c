// Mask selection: each penalty rule on small matrices, the packed penalty
// against a module-by-module reading of the rules, the tie rule, and early
// abandonment never changing the choice.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "qr/function_patterns.h"
#include "qr/mask_penalty.h"
#include "qr/mask_selection.h"
#include "qr/module_placement.h"
#include "support/symbol_probe.h"

namespace {

// '1' light, '0' dark.
PackedLine Line(const std::string& modules) {
  PackedLine line{};
  for (std::size_t k = 0; k < modules.size(); ++k)
    if (modules[k] == '1') line.words[k / 64] |= std::uint64_t{1} << (k % 64);
  return line;
}

TEST(MaskPenalty, RunsOfFiveOrMoreAddTheirLengthLessTwo) {
  struct Case {
    const char* name;
    std::string line;
    std::uint32_t expected;
  };
  const Case kCases[] = {
      {"four light", "11110", 0},
      {"four dark", "000010", 0},
      {"five", "0111110", 3},
      {"six", "1000000", 4},
      {"two runs", "0000011111", 6},
      {"alternating", "0101010101", 0},
      {"broken at four", "1111011110", 0},
      {"whole line of 21", std::string(21, '0'), 19},
      {"whole line of 177", std::string(177, '1'), 175},
      {"across a word boundary",
       std::string(30, '0') + std::string(40, '1') + std::string(10, '0') + std::string(60, '1'), 28 + 38 + 8 + 58},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(RunPenalty(Line(c.line), static_cast<std::int32_t>(c.line.size())), c.expected) << c.name;
  }
  // Modules past the line's length do not extend a run.
  EXPECT_EQ(RunPenalty(Line("1111" + std::string(20, '1')), 4), 0u);
}

TEST(MaskPenalty, EveryTwoByTwoBlockOfOneColourAddsThree) {
  struct Case {
    const char* name;
    std::vector<std::string> rows;
    std::uint32_t expected;
  };
  const Case kCases[] = {
      {"one dark block", {"00", "00"}, 3},
      {"checkerboard", {"0101", "1010", "0101"}, 0},
      {"overlapping, 3 x 3 light", {"111", "111", "111"}, 12},
      {"2 x 3", {"000", "000"}, 6},
      {"one differing module breaks a block", {"0010", "0011"}, 3},
      {"across a word boundary", {std::string(63, '0') + "11" + std::string(5, '0'),
                                  std::string(63, '1') + "11" + std::string(5, '1')}, 3},
  };
  for (const Case& c : kCases) {
    std::vector<PackedLine> rows;
    for (const std::string& r : c.rows) rows.push_back(Line(r));
    // A square of the rows' width, the missing rows alternating so that they add nothing.
    const std::int32_t side = static_cast<std::int32_t>(c.rows[0].size());
    std::string alternating;
    for (std::int32_t k = 0; k < side; ++k) alternating += k % 2 ? '1' : '0';
    std::string other = alternating;
    for (char& ch : other) ch = ch == '1' ? '0' : '1';
    for (std::int32_t k = static_cast<std::int32_t>(rows.size()); k < side; ++k)
      rows.push_back(Line(k % 2 ? other : alternating));
    if (static_cast<std::int32_t>(c.rows.size()) < side) {
      // The first padding row must not match the last given row in a block.
      std::uint32_t padding = BlockPenalty(rows.data() + c.rows.size() - 1, 2);
      ASSERT_EQ(padding, 0u) << c.name;
    }
    EXPECT_EQ(BlockPenalty(rows.data(), side), c.expected) << c.name;
  }
}

TEST(MaskPenalty, BalanceCountsWholeFivePercentSteps) {
  struct Case {
    std::uint32_t light, modules, expected;
  };
  constexpr Case kCases[] = {{46, 100, 0},   {50, 100, 0},   {54, 100, 0},   {45, 100, 10},  {41, 100, 10},
                             {55, 100, 10},  {59, 100, 10},  {40, 100, 20},  {60, 100, 20},  {0, 100, 100},
                             {100, 100, 100}, {4599, 10000, 10}, {5499, 10000, 0}, {5500, 10000, 10}};
  for (const Case& c : kCases) EXPECT_EQ(BalancePenalty(c.light, c.modules), c.expected) << c.light << "/" << c.modules;
}

// ---- whole symbols ----

// The rules read literally, one module at a time, on a byte matrix. before[k],
// when asked for, is the score just before column k and row k are scanned.
std::uint32_t ReferencePenalty(const SymbolBuilder& placed, int mask, std::vector<std::uint8_t>* masked,
                               std::vector<std::uint32_t>* before = nullptr) {
  const int n = placed.side;
  std::vector<std::uint8_t> w(placed.matrix.modules, placed.matrix.modules + n * n);
  std::uint32_t light = 0, score = 0;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      std::uint8_t& v = w[i * n + j];
      v = v >= 2 ? v & 1 : (qr_test::Inverts(mask, i, j) ? v ^ 1 : v);
      light += v;
      if (i >= 1 && j >= 1 && v == w[(i - 1) * n + j - 1] && v == w[(i - 1) * n + j] && v == w[i * n + j - 1]) {
        score += 3;
      }
    }
  }
  const std::uint32_t word = FormatInfoTable[placed.level * 8 + mask];
  const int columnEight[15] = {0, 1, 2, 3, 4, 5, 7, 8, n - 7, n - 6, n - 5, n - 4, n - 3, n - 2, n - 1};
  const int rowEight[15] = {n - 1, n - 2, n - 3, n - 4, n - 5, n - 6, n - 7, n - 8, 7, 5, 4, 3, 2, 1, 0};
  for (int t = 0; t < 15; ++t) {
    const std::uint8_t v = (word >> t) & 1 ? 0 : 1;
    w[columnEight[t] * n + 8] = v;
    w[8 * n + rowEight[t]] = v;
    light += 2 * v;
  }
  score += 10 * static_cast<std::uint32_t>(std::abs(static_cast<int>(100 * light / (n * n)) - 50) / 5);
  if (before) before->clear();
  for (int k = 0; k < n; ++k) {
    if (before) before->push_back(score);
    for (int pass = 0; pass < 2; ++pass) {
      int run = 0;
      std::uint8_t last = 2;
      for (int t = 0; t <= n; ++t) {
        const std::uint8_t v = t == n ? 2 : pass == 0 ? w[t * n + k] : w[k * n + t];
        if (v == last) {
          ++run;
          continue;
        }
        if (run >= 5) score += static_cast<std::uint32_t>(run - 2);
        run = 1;
        last = v;
      }
    }
  }
  if (masked) *masked = w;
  return score;
}

// Function patterns of a version with random codewords placed: a symbol ready
// for masking. Bits set in darken are set in every codeword (dark modules).
std::unique_ptr<SymbolBuilder> Placed(std::int32_t versionIndex, ErrorLevel level, std::uint32_t seed,
                                      std::uint8_t darken = 0) {
  auto b = qr_test::DrawnBuilder(versionIndex, level);
  const SymbolSpec& s = SymbolSpecTable[versionIndex * 4 + level];
  const int total = s.dataCodewords + (s.shortBlockCount + s.longBlockCount) * EccLengthTable[s.eccIndex];
  for (std::uint8_t c : qr_test::RandomBytes(static_cast<std::uint32_t>(total), seed)) {
    PlaceCodeword(b.get(), static_cast<std::uint8_t>(c | darken));
  }
  return b;
}

TEST(MaskSelection, PackedPenaltyMatchesTheRulesModuleByModule) {
  struct Case {
    std::int32_t versionIndex;
    ErrorLevel level;
  };
  constexpr Case kCases[] = {{0, 0}, {1, 3}, {6, 1}, {13, 2}, {20, 0}, {39, 3}};
  for (const Case& c : kCases) {
    auto placed = Placed(c.versionIndex, c.level, static_cast<std::uint32_t>(c.versionIndex * 4 + c.level));
    MaskBase base;
    MaskedLines work;
    PackMaskBase(placed.get(), &base);
    for (int mask = 0; mask < 8; ++mask) {
      EXPECT_EQ(MaskPenalty(&base, mask, 0xFFFFFFFF, &work), ReferencePenalty(*placed, mask, nullptr))
          << "version " << c.versionIndex + 1 << " mask " << mask;
    }
  }
}

// A mask is given up at the first k whose score before scanning column k and
// row k is not below the bound, and the score it stops at is that one: so the
// comparison comes before each k (k = 0 included), a score equal to the bound
// stops it, and each k adds its column and its row together.
TEST(MaskSelection, AMaskStopsAtTheFirstLineWhoseScoreIsNotBelowTheBound) {
  struct Case {
    std::int32_t versionIndex;
    ErrorLevel level;
    std::uint8_t darken;
  };
  // Mostly dark data leaves some masks far from half light, so that the
  // balance term is part of the score before the first line.
  constexpr Case kCases[] = {{0, 1, 0}, {10, 2, 0}, {26, 0, 0}, {39, 3, 0}, {3, 0, 0xFB}, {30, 1, 0xEF}};
  int unbalanced = 0;
  for (const Case& c : kCases) {
    auto placed = Placed(c.versionIndex, c.level, static_cast<std::uint32_t>(c.versionIndex + 77), c.darken);
    MaskBase base;
    MaskedLines work;
    PackMaskBase(placed.get(), &base);
    const int n = placed->side;
    for (int mask = 0; mask < 8; ++mask) {
      SCOPED_TRACE(testing::Message() << "version " << c.versionIndex + 1 << " mask " << mask);
      std::vector<std::uint32_t> before;
      const std::uint32_t full = ReferencePenalty(*placed, mask, nullptr, &before);
      ASSERT_EQ(before.size(), static_cast<std::size_t>(n));
      std::vector<std::uint8_t> masked;
      ReferencePenalty(*placed, mask, &masked);
      std::uint32_t light = 0;
      for (std::uint8_t v : masked) light += v;
      unbalanced += BalancePenalty(light, static_cast<std::uint32_t>(n * n)) != 0;
      // The run terms of the middle lines must add something, or the bounds below show nothing.
      ASSERT_LT(before[0], before[n / 2]);
      const std::uint32_t bounds[] = {0,
                                      before[0],
                                      before[0] + 1,
                                      before[n / 2],
                                      before[n / 2] + 1,
                                      before[n - 1],
                                      before[n - 1] + 1,
                                      full,
                                      full + 1,
                                      0xFFFFFFFF};
      for (std::uint32_t bound : bounds) {
        std::uint32_t expected = full;
        for (int k = 0; k < n; ++k) {
          if (before[k] >= bound) {
            expected = before[k];
            break;
          }
        }
        EXPECT_EQ(MaskPenalty(&base, mask, bound, &work), expected) << "bound " << bound;
      }
    }
  }
  EXPECT_GT(unbalanced, 0);
}

TEST(MaskSelection, FunctionModulesKeepTheirColourUnderEveryMask) {
  for (std::int32_t v : {0, 6, 39}) {
    auto placed = Placed(v, 2, 7);
    for (int mask = 0; mask < 8; ++mask) {
      SCOPED_TRACE(testing::Message() << "version " << v + 1 << " mask " << mask);
      SymbolBuilder* b = qr_test::NewBuilder().release();
      std::unique_ptr<SymbolBuilder> owned(b);
      *b = *placed;
      WriteMaskedSymbol(b, mask);
      std::vector<std::uint8_t> expected;
      ReferencePenalty(*placed, mask, &expected);
      // The reference masks data only and takes function modules' own colour,
      // format words included: the two must agree everywhere.
      EXPECT_EQ(qr_test::Modules(*b), expected);
    }
  }
}

// Over many small symbols: the choice is the lowest full penalty, ties go to
// the lower mask, and giving up on a mask early never changes the outcome.
TEST(MaskSelection, LowestPenaltyWinsTiesGoLowAndAbandoningIsHarmless) {
  int ties = 0, abandoned = 0;
  for (std::uint32_t seed = 0; seed < 1500; ++seed) {
    auto placed = Placed(0, static_cast<ErrorLevel>(seed % 4), seed);
    std::uint32_t full[8];
    int lowest = 0;
    for (int mask = 0; mask < 8; ++mask) {
      full[mask] = ReferencePenalty(*placed, mask, nullptr);
      if (full[mask] < full[lowest]) lowest = mask;
    }
    for (int mask = lowest + 1; mask < 8; ++mask) ties += full[mask] == full[lowest];

    MaskBase base;
    MaskedLines work;
    PackMaskBase(placed.get(), &base);
    for (int mask = 0; mask < 8; ++mask) {
      const std::uint32_t partial = MaskPenalty(&base, mask, full[lowest], &work);
      if (full[mask] >= full[lowest]) {
        ASSERT_GE(partial, full[lowest]) << seed << " mask " << mask;
        abandoned += partial < full[mask];
      } else {
        ASSERT_EQ(partial, full[mask]);
      }
    }

    auto chosen = qr_test::NewBuilder();
    *chosen = *placed;
    ApplyBestMask(chosen.get());
    std::vector<std::uint8_t> expected;
    ReferencePenalty(*placed, lowest, &expected);
    ASSERT_EQ(qr_test::Modules(*chosen), expected) << "seed " << seed << ": mask " << lowest << " expected";
  }
  // The sample really contains ties and early stops, or the test shows nothing.
  EXPECT_GT(ties, 0);
  EXPECT_GT(abandoned, 0);
}

}  // namespace
