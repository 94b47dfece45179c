// The constant tables against the values the standard publishes, and the two
// lookups on the version x level table.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>

#include "qr/symbol_tables.h"

namespace {

// Versions count from 1 here, as published, while the code's indexes start at 0. Levels 0 to 3 are
// L, M, Q and H. A long block has one data codeword more than a short one, so version 5-Q holds 2
// * 15 + 2 * 16 = 62.
struct SpecCase {
  int version;
  ErrorLevel level;
  int dataCodewords, shortBlocks, shortLength, longBlocks, eccPerBlock;
};

// Check values: capacities and block splits of the standard's table.
constexpr SpecCase kSpecCases[] = {
    {1, 0, 19, 1, 19, 0, 7},     {1, 1, 16, 1, 16, 0, 10},   {1, 2, 13, 1, 13, 0, 13},
    {1, 3, 9, 1, 9, 0, 17},      {3, 2, 34, 2, 17, 0, 18},   {5, 2, 62, 2, 15, 2, 18},
    {5, 3, 46, 2, 11, 2, 22},    {10, 0, 274, 2, 68, 2, 18}, {27, 0, 1468, 8, 122, 4, 30},
    {40, 0, 2956, 19, 118, 6, 30}, {40, 1, 2334, 18, 47, 31, 28}, {40, 3, 1276, 20, 15, 61, 30},
};

TEST(SymbolTables, PublishedCapacitiesAndBlockSplits) {
  for (const SpecCase& c : kSpecCases) {
    SCOPED_TRACE(testing::Message() << "version " << c.version << " level " << c.level);
    // Four levels per version, in level order: version 40 at level 3 is entry 39 * 4 + 3 = 159.
    const SymbolSpec& s = SymbolSpecTable[(c.version - 1) * 4 + c.level];
    EXPECT_EQ(s.dataCodewords, c.dataCodewords);
    EXPECT_EQ(s.shortBlockCount, c.shortBlocks);
    EXPECT_EQ(s.shortBlockLength, c.shortLength);
    EXPECT_EQ(s.longBlockCount, c.longBlocks);
    // The table stores an index into the list of error correction lengths, not the length itself.
    EXPECT_EQ(EccLengthTable[s.eccIndex], c.eccPerBlock);
  }
}

// Finds the maxima over the whole table, since the four need not come from the same symbol. A
// table change that moves one of them fails here before it can overrun a fixed array.
TEST(SymbolTables, LargestBlocksFitTheBuilderArrays) {
  int longestBlock = 0, mostBlocks = 0, mostEcc = 0, mostBlockBytes = 0;
  for (const SymbolSpec& s : SymbolSpecTable) {
    const int blocks = s.shortBlockCount + s.longBlockCount;
    // Blocks are measured by the longest in their symbol: 27-L mixes 122 and 123, so its stride is
    // 123.
    const int stride = s.shortBlockLength + (s.longBlockCount ? 1 : 0);
    longestBlock = std::max(longestBlock, stride);
    mostBlocks = std::max(mostBlocks, blocks);
    mostEcc = std::max(mostEcc, blocks * EccLengthTable[s.eccIndex]);
    mostBlockBytes = std::max(mostBlockBytes, blocks * stride);
  }
  EXPECT_EQ(longestBlock, 123);
  EXPECT_EQ(mostBlocks, 81);
  // 40-H has 20 + 61 = 81 blocks with 30 error correction bytes each, which makes 2430.
  EXPECT_EQ(mostEcc, 2430);
  EXPECT_LE(mostBlockBytes, 4000);
  // Block plus error correction never exceeds the 160-byte division work area.
  EXPECT_LE(longestBlock + 30, 160);
}

// A capacity of 0 means no such symbol. The fields are unsigned, so -1 arrives as the largest
// 32-bit value and has to be refused as too big.
TEST(SymbolTables, CapacityLookup) {
  struct Case {
    std::uint32_t versionIndex, level, expected;
  };
  constexpr Case kCases[] = {{0, 0, 19},  {0, 3, 9}, {9, 0, 274}, {39, 0, 2956}, {39, 3, 1276},
                             {40, 0, 0},  {0, 4, 0}, {static_cast<std::uint32_t>(-1), 0, 0},
                             {0, static_cast<std::uint32_t>(-1), 0}};
  for (const Case& c : kCases) {
    EXPECT_EQ(SymbolCapacity(c.versionIndex, c.level), c.expected) << c.versionIndex << ", " << c.level;
  }
}

// The result is a version index, and 40, one past the last, means that nothing fits. The pairs sit
// on both sides of a limit: 19 bytes fill version 1-L, 20 need the next. A length of 0xFFFFFFFF
// would seem to fit if it were ever compared as signed.
TEST(SymbolTables, SmallestVersionIsTheFirstThatFits) {
  struct Case {
    std::uint32_t level, length, expected;
  };
  constexpr Case kCases[] = {{0, 0, 0},     {0, 19, 0},     {0, 20, 1},    {0, 274, 9},
                             {0, 275, 10},  {0, 2956, 39},  {0, 2957, 40}, {3, 1276, 39},
                             {3, 1277, 40}, {0, 0xFFFFFFFF, 40}, {4, 1, 40}};
  for (const Case& c : kCases) {
    EXPECT_EQ(SmallestVersion(c.level, c.length), c.expected) << c.level << ", " << c.length;
  }
}

TEST(SymbolTables, GaloisField) {
  EXPECT_EQ(GfExpTable[0], 1);
  // The first power that overflows a byte: 256 is reduced by the field polynomial 0x11D to 29.
  EXPECT_EQ(GfExpTable[8], 29);
  // The powers repeat after 255 steps, so exponent 255 is the same element as exponent 0.
  EXPECT_EQ(GfExpTable[255], 1);
  EXPECT_EQ(GfLogTable[1], 0);
  EXPECT_EQ(GfLogTable[2], 1);
  EXPECT_EQ(GfLogTable[3], 25);
  bool seen[256] = {};
  // Checks that the two tables undo each other and marks what exponents 0 to 254 give. With 255
  // exponents for 255 non-zero values, one repeat would leave a gap for the loop below to find.
  for (int x = 1; x < 256; ++x) {
    EXPECT_EQ(GfExpTable[GfLogTable[x]], x);
    seen[GfExpTable[x - 1]] = true;
  }
  // alpha generates every non-zero element once.
  for (int x = 1; x < 256; ++x) EXPECT_TRUE(seen[x]) << x;
}

TEST(SymbolTables, GeneratorRows) {
  constexpr std::uint8_t kSeven[] = {87, 229, 146, 149, 238, 102, 21};
  constexpr std::uint8_t kTen[] = {251, 67, 46, 61, 118, 70, 64, 94, 32, 45};
  // Compares just the terms listed here, 7 and 10 of a 30-byte row; the loop below covers the rest
  // of each row.
  EXPECT_EQ(std::memcmp(GeneratorTable[0].data(), kSeven, sizeof kSeven), 0);
  EXPECT_EQ(std::memcmp(GeneratorTable[1].data(), kTen, sizeof kTen), 0);
  for (int k = 0; k < 13; ++k) {
    // Bytes past the degree are zero, so nothing reads a stray term.
    for (int j = EccLengthTable[k]; j < 30; ++j) EXPECT_EQ(GeneratorTable[k][j], 0) << k << ", " << j;
  }
  // The stored counts are all the per-block counts that occur, ascending.
  for (int k = 1; k < 13; ++k) EXPECT_LT(EccLengthTable[k - 1], EccLengthTable[k]);
}

TEST(SymbolTables, AlignmentCentres) {
  struct Case {
    int version;
    // The first entry is the number of centres and the centres follow. Places not listed are zero,
    // and the whole row is compared, so the table's unused places must be zero too.
    std::array<std::int32_t, 8> row;
  };
  const Case kCases[] = {{1, {0}},
                         {2, {2, 6, 18}},
                         {6, {2, 6, 34}},
                         {7, {3, 6, 22, 38}},
                         {32, {6, 6, 34, 60, 86, 112, 138}},
                         {35, {7, 6, 30, 54, 78, 102, 126, 150}},
                         {40, {7, 6, 30, 58, 86, 114, 142, 170}}};
  for (const Case& c : kCases) EXPECT_EQ(AlignmentTable[c.version - 1], c.row) << "version " << c.version;
  for (int v = 1; v < kVersionCount; ++v) {
    EXPECT_EQ(AlignmentTable[v][1], 6);
    // The count doubles as the index of the last centre, which lies 7 modules short of the side:
    // version 2 has side 25 and last centre 18. Version 1 has no centres, so the loop starts at 1.
    EXPECT_EQ(AlignmentTable[v][AlignmentTable[v][0]], 4 * v + 21 - 7) << "version " << v + 1;
  }
}

TEST(SymbolTables, VersionAndFormatWords) {
  for (int v = 0; v < 6; ++v) EXPECT_EQ(VersionInfoTable[v], 0u);
  EXPECT_EQ(VersionInfoTable[6], 0x07C94u);
  EXPECT_EQ(VersionInfoTable[7], 0x085BCu);
  EXPECT_EQ(VersionInfoTable[39], 0x28C69u);
  // The version number sits above 12 check bits: 0x07C94 >> 12 is 7. Versions 1 to 6 carry no such
  // word and are stored as 0.
  for (int v = 6; v < kVersionCount; ++v) EXPECT_EQ(VersionInfoTable[v] >> 12, static_cast<std::uint32_t>(v + 1));

  EXPECT_EQ(FormatInfoTable[0 * 8 + 0], 0x77C4u);
  EXPECT_EQ(FormatInfoTable[1 * 8 + 0], 0x5412u);
  EXPECT_EQ(FormatInfoTable[2 * 8 + 0], 0x355Fu);
  EXPECT_EQ(FormatInfoTable[3 * 8 + 7], 0x083Bu);
  // Unmasked, the top five bits are the level indicator and the mask number.
  constexpr std::uint32_t kIndicator[] = {1, 0, 3, 2};
  for (int level = 0; level < 4; ++level)
    for (int mask = 0; mask < 8; ++mask)
      EXPECT_EQ((FormatInfoTable[level * 8 + mask] ^ 0x5412) >> 10, kIndicator[level] << 3 | mask);
}

TEST(SymbolTables, MarkingTextIsPrintable) {
  EXPECT_EQ(std::strlen(MarkingText), 119u);
  // The cast is needed because isprint is undefined for negative values, which a plain char can
  // hold.
  for (int i = 0; i < 119; ++i) EXPECT_TRUE(std::isprint(static_cast<unsigned char>(MarkingText[i]))) << i;
}

}  // namespace
