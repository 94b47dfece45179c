// Function patterns leave exactly the data modules free, and the placement
// path visits exactly those, in the standard's order, and stops at its end.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "qr/function_patterns.h"
#include "qr/module_placement.h"
#include "qr/symbol_tables.h"
#include "support/symbol_probe.h"

namespace {

using qr_test::DrawnBuilder;

int CountValue(const SymbolBuilder& b, std::uint8_t value) {
  int count = 0;
  for (int i = 0; i < b.moduleCount; ++i) count += b.matrix.modules[i] == value;
  return count;
}

int TotalCodewords(std::int32_t versionIndex) {
  const SymbolSpec& s = SymbolSpecTable[versionIndex * 4];
  return s.dataCodewords + (s.shortBlockCount + s.longBlockCount) * EccLengthTable[s.eccIndex];
}

int RemainderModules(int version) {
  if (version >= 2 && version <= 6) return 7;
  if ((version >= 14 && version <= 20) || (version >= 28 && version <= 34)) return 3;
  if (version >= 21 && version <= 27) return 4;
  return 0;
}

TEST(FunctionPatterns, FreeModulesAreTheDataModulesOfEveryVersion) {
  constexpr std::pair<int, int> kPublished[] = {{1, 208}, {2, 359}, {7, 1568}, {40, 29648}};
  for (const auto& [version, free] : kPublished) EXPECT_EQ(CountValue(*DrawnBuilder(version - 1), 1), free) << version;

  for (std::int32_t v = 0; v < kVersionCount; ++v) {
    SCOPED_TRACE(testing::Message() << "version " << v + 1);
    auto b = DrawnBuilder(v);
    EXPECT_EQ(CountValue(*b, 1), 8 * TotalCodewords(v) + RemainderModules(v + 1));
    // Only the four module values, and nothing past the symbol touched but the fill.
    EXPECT_EQ(CountValue(*b, 0), 0);
    for (int i = b->moduleCount; i < kModuleMatrixSize; ++i) ASSERT_EQ(b->matrix.modules[i], 1) << i;
    const int n = b->side;
    EXPECT_EQ(b->matrix.modules[(n - 8) * n + 8], 2) << "dark module";
    // Timing lines alternate from dark at 8 to dark at n - 9.
    for (int k = 8; k <= n - 9; ++k) {
      EXPECT_EQ(b->matrix.modules[6 * n + k], k % 2 ? 3 : 2) << "row 6, column " << k;
      EXPECT_EQ(b->matrix.modules[k * n + 6], k % 2 ? 3 : 2) << "column 6, row " << k;
    }
  }
}

TEST(FunctionPatterns, Version7HasSixAlignmentPatternsAndBothVersionBlocks) {
  auto b = DrawnBuilder(6);
  const int n = b->side;
  const std::uint8_t* m = b->matrix.modules;
  constexpr std::uint8_t kAlignment[5][5] = {
      {2, 2, 2, 2, 2}, {2, 3, 3, 3, 2}, {2, 3, 2, 3, 2}, {2, 3, 3, 3, 2}, {2, 2, 2, 2, 2}};
  int patterns = 0;
  for (int r : {6, 22, 38})
    for (int c : {6, 22, 38}) {
      bool same = true;
      for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) same = same && m[(r - 2 + i) * n + c - 2 + j] == kAlignment[i][j];
      patterns += same;
    }
  // (6, 6), (6, 38) and (38, 6) lie in finders and are skipped.
  EXPECT_EQ(patterns, 6);
  for (int i = 0; i < 18; ++i) {
    const std::uint8_t expected = (VersionInfoTable[6] >> i) & 1 ? 2 : 3;
    EXPECT_EQ(m[(n - 11 + i % 3) * n + i / 3], expected) << i;
    EXPECT_EQ(m[(i / 3) * n + n - 11 + i % 3], expected) << i;
  }
}

TEST(ModulePlacement, EveryVersionFillsExactlyItsFreeModules) {
  for (std::int32_t v = 0; v < kVersionCount; ++v) {
    SCOPED_TRACE(testing::Message() << "version " << v + 1);
    auto b = DrawnBuilder(v);
    const std::vector<std::uint8_t> before = qr_test::Modules(*b);
    for (int i = 0; i < TotalCodewords(v); ++i) PlaceCodeword(b.get(), 0xFF);
    const int n = b->side;
    int written = 0, left = 0;
    for (int i = 0; i < n * n; ++i) {
      const std::uint8_t now = b->matrix.modules[i];
      if (before[i] != 1) {
        ASSERT_EQ(now, before[i]) << "function module " << i / n << ", " << i % n << " overwritten";
      } else {
        written += now == 0;
        left += now == 1;
      }
    }
    EXPECT_EQ(written, 8 * TotalCodewords(v));
    EXPECT_EQ(left, RemainderModules(v + 1));
    // The cursor rests inside the symbol, beyond the last codeword.
    EXPECT_GE(b->cursorRow, 0);
    EXPECT_LT(b->cursorRow, n);
    EXPECT_GE(b->cursorColumn, 0);
    EXPECT_LT(b->cursorColumn, n);
    EXPECT_EQ(b->cursorPosition, b->matrix.modules + b->cursorRow * n + b->cursorColumn);
    if (RemainderModules(v + 1) == 0) {
      // Nothing left to fill: the cursor stays on the path's last module, the
      // bottom of column 0.
      EXPECT_EQ(b->cursorRow, n - 1);
      EXPECT_EQ(b->cursorColumn, 0);
    } else {
      EXPECT_EQ(*b->cursorPosition, 1) << "the cursor waits on the first remainder module";
    }
    for (int i = n * n; i < kModuleMatrixSize; ++i) ASSERT_EQ(b->matrix.modules[i], 1) << i;
  }
}

TEST(ModulePlacement, Version1PathStartsBottomRightAndEndsAtRow12Column0) {
  auto first = DrawnBuilder(0);
  const int n = first->side;
  // The first codeword, most significant bit first: up the pair (20, 19), right before left.
  PlaceCodeword(first.get(), 0xA5);  // 1010 0101
  const std::pair<int, int> kFirstEight[] = {{20, 20}, {20, 19}, {19, 20}, {19, 19},
                                             {18, 20}, {18, 19}, {17, 20}, {17, 19}};
  for (int i = 0; i < 8; ++i) {
    const auto [r, c] = kFirstEight[i];
    EXPECT_EQ(first->matrix.modules[r * n + c], ((0xA5 >> (7 - i)) & 1) ? 0 : 1) << "bit " << i;
  }
  EXPECT_EQ(first->cursorRow, 16);
  EXPECT_EQ(first->cursorColumn, 20);

  auto b = DrawnBuilder(0);
  for (int i = 0; i < 25; ++i) PlaceCodeword(b.get(), 0xFF);
  // The last codeword ends with a 0 bit: the one light data module is the last one.
  PlaceCodeword(b.get(), 0xFE);
  int light = 0, row = -1, column = -1;
  for (int i = 0; i < n * n; ++i) {
    if (b->matrix.modules[i] == 1) {
      ++light;
      row = i / n;
      column = i % n;
    }
  }
  EXPECT_EQ(light, 1);
  EXPECT_EQ(row, 12);
  EXPECT_EQ(column, 0);
}

TEST(ModulePlacement, Version2LeavesSevenRemainderModulesAndSkipsTheTimingColumn) {
  auto b = DrawnBuilder(1);
  const int n = b->side;
  std::vector<std::uint8_t> column6Before;
  for (int r = 0; r < n; ++r) column6Before.push_back(b->matrix.modules[r * n + 6]);
  for (int i = 0; i < 44; ++i) PlaceCodeword(b.get(), 0xFF);
  std::vector<std::pair<int, int>> free;
  for (int i = 0; i < n * n; ++i)
    if (b->matrix.modules[i] == 1) free.emplace_back(i / n, i % n);
  const std::vector<std::pair<int, int>> kRemainder = {{13, 0}, {14, 0}, {14, 1}, {15, 0},
                                                       {15, 1}, {16, 0}, {16, 1}};
  EXPECT_EQ(free, kRemainder);
  // The cursor waits on the first remainder module in path order.
  EXPECT_EQ(b->cursorRow, 13);
  EXPECT_EQ(b->cursorColumn, 0);
  for (int r = 0; r < n; ++r) EXPECT_EQ(b->matrix.modules[r * n + 6], column6Before[r]) << r;
}

}  // namespace
