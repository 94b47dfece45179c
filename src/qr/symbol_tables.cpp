// Capacity, block split and alignment positions of every QR version and level,
// written out from the error correction characteristics of ISO/IEC 18004.
#include "qr/symbol_tables.h"

#include <string_view>

#include "qr/ecc_lengths.h"

// Rows per version: L, M, Q, H. Fields: dataCodewords, shortBlockLength,
// eccIndex, shortBlockCount, longBlockCount.
constexpr std::array<SymbolSpec, kVersionCount * kLevelCount> SymbolSpecTable = {{
    {19, 19, 0, 1, 0}, {16, 16, 1, 1, 0}, {13, 13, 2, 1, 0}, {9, 9, 5, 1, 0},  // 1
    {34, 34, 1, 1, 0}, {28, 28, 4, 1, 0}, {22, 22, 8, 1, 0}, {16, 16, 11, 1, 0},  // 2
    {55, 55, 3, 1, 0}, {44, 44, 10, 1, 0}, {34, 17, 6, 2, 0}, {26, 13, 8, 2, 0},  // 3
    {80, 80, 7, 1, 0}, {64, 32, 6, 2, 0}, {48, 24, 10, 2, 0}, {36, 9, 4, 4, 0},  // 4
    {108, 108, 10, 1, 0}, {86, 43, 9, 2, 0}, {62, 15, 6, 2, 2}, {46, 11, 8, 2, 2},  // 5
    {136, 68, 6, 2, 0}, {108, 27, 4, 4, 0}, {76, 19, 9, 4, 0}, {60, 15, 11, 4, 0},  // 6
    {156, 78, 7, 2, 0}, {124, 31, 6, 4, 0}, {88, 14, 6, 2, 4}, {66, 13, 10, 4, 1},  // 7
    {194, 97, 9, 2, 0}, {154, 38, 8, 2, 2}, {110, 18, 8, 4, 2}, {86, 14, 10, 4, 2},  // 8
    {232, 116, 12, 2, 0}, {182, 36, 8, 3, 2}, {132, 16, 7, 4, 4}, {100, 12, 9, 4, 4},  // 9
    {274, 68, 6, 2, 2}, {216, 43, 10, 4, 1}, {154, 19, 9, 6, 2}, {122, 15, 11, 6, 2},  // 10
    {324, 81, 7, 4, 0}, {254, 50, 12, 1, 4}, {180, 22, 11, 4, 4}, {140, 12, 9, 3, 8},  // 11
    {370, 92, 9, 2, 2}, {290, 36, 8, 6, 2}, {206, 20, 10, 4, 6}, {158, 14, 11, 7, 4},  // 12
    {428, 107, 10, 4, 0}, {334, 37, 8, 8, 1}, {244, 20, 9, 8, 4}, {180, 11, 8, 12, 4},  // 13
    {461, 115, 12, 3, 1}, {365, 40, 9, 4, 5}, {261, 16, 7, 11, 5}, {197, 12, 9, 11, 5},  // 14
    {523, 87, 8, 5, 1}, {415, 41, 9, 5, 5}, {295, 24, 12, 5, 7}, {223, 12, 9, 11, 7},  // 15
    {589, 98, 9, 5, 1}, {453, 45, 11, 7, 3}, {325, 19, 9, 15, 2}, {253, 15, 12, 3, 13},  // 16
    {647, 107, 11, 1, 5}, {507, 46, 11, 10, 1}, {367, 22, 11, 1, 15}, {283, 14, 11, 2, 17},  // 17
    {721, 120, 12, 5, 1}, {563, 43, 10, 9, 4}, {397, 22, 11, 17, 1}, {313, 14, 11, 2, 19},  // 18
    {795, 113, 11, 3, 4}, {627, 44, 10, 3, 11}, {445, 21, 10, 17, 4}, {341, 13, 10, 9, 16},  // 19
    {861, 107, 11, 3, 5}, {669, 41, 10, 3, 13}, {485, 24, 12, 15, 5}, {385, 15, 11, 15, 10},  // 20
    {932, 116, 11, 4, 4}, {714, 42, 10, 17, 0}, {512, 22, 11, 17, 6}, {406, 16, 12, 19, 6},  // 21
    {1006, 111, 11, 2, 7}, {782, 46, 11, 17, 0}, {568, 24, 12, 7, 16}, {442, 13, 9, 34, 0},  // 22
    {1094, 121, 12, 4, 5}, {860, 47, 11, 4, 14}, {614, 24, 12, 11, 14}, {464, 15, 12, 16, 14},  // 23
    {1174, 117, 12, 6, 4}, {914, 45, 11, 6, 14}, {664, 24, 12, 11, 16}, {514, 16, 12, 30, 2},  // 24
    {1276, 106, 10, 8, 4}, {1000, 47, 11, 8, 13}, {718, 24, 12, 7, 22}, {538, 15, 12, 22, 13},  // 25
    {1370, 114, 11, 10, 2}, {1062, 46, 11, 19, 4}, {754, 22, 11, 28, 6}, {596, 16, 12, 33, 4},  // 26
    {1468, 122, 12, 8, 4}, {1128, 45, 11, 22, 3}, {808, 23, 12, 8, 26}, {628, 15, 12, 12, 28},  // 27
    {1531, 117, 12, 3, 10}, {1193, 45, 11, 3, 23}, {871, 24, 12, 4, 31}, {661, 15, 12, 11, 31},  // 28
    {1631, 116, 12, 7, 7}, {1267, 45, 11, 21, 7}, {911, 23, 12, 1, 37}, {701, 15, 12, 19, 26},  // 29
    {1735, 115, 12, 5, 10}, {1373, 47, 11, 19, 10}, {985, 24, 12, 15, 25}, {745, 15, 12, 23, 25},  // 30
    {1843, 115, 12, 13, 3}, {1455, 46, 11, 2, 29}, {1033, 24, 12, 42, 1}, {793, 15, 12, 23, 28},  // 31
    {1955, 115, 12, 17, 0}, {1541, 46, 11, 10, 23}, {1115, 24, 12, 10, 35}, {845, 15, 12, 19, 35},  // 32
    {2071, 115, 12, 17, 1}, {1631, 46, 11, 14, 21}, {1171, 24, 12, 29, 19}, {901, 15, 12, 11, 46},  // 33
    {2191, 115, 12, 13, 6}, {1725, 46, 11, 14, 23}, {1231, 24, 12, 44, 7}, {961, 16, 12, 59, 1},  // 34
    {2306, 121, 12, 12, 7}, {1812, 47, 11, 12, 26}, {1286, 24, 12, 39, 14}, {986, 15, 12, 22, 41},  // 35
    {2434, 121, 12, 6, 14}, {1914, 47, 11, 6, 34}, {1354, 24, 12, 46, 10}, {1054, 15, 12, 2, 64},  // 36
    {2566, 122, 12, 17, 4}, {1992, 46, 11, 29, 14}, {1426, 24, 12, 49, 10}, {1096, 15, 12, 24, 46},  // 37
    {2702, 122, 12, 4, 18}, {2102, 46, 11, 13, 32}, {1502, 24, 12, 48, 14}, {1142, 15, 12, 42, 32},  // 38
    {2812, 117, 12, 20, 4}, {2216, 47, 11, 40, 7}, {1582, 24, 12, 43, 22}, {1222, 15, 12, 10, 67},  // 39
    {2956, 118, 12, 19, 6}, {2334, 47, 11, 18, 31}, {1666, 24, 12, 34, 34}, {1276, 15, 12, 20, 61},  // 40
}};

// Error correction codewords per block, indexed by a spec's eccIndex (0 to 12). Being constexpr,
// it can take part in the compile-time check below.
constexpr std::array<std::uint8_t, 13> EccLengthTable = kEccLengths;

// Count of centre coordinates, then the coordinates, ascending.
constexpr std::array<std::array<std::int32_t, 8>, kVersionCount> AlignmentTable = {{
    {0, 0, 0, 0, 0, 0, 0, 0},  // 1
    {2, 6, 18, 0, 0, 0, 0, 0},  // 2
    {2, 6, 22, 0, 0, 0, 0, 0},  // 3
    {2, 6, 26, 0, 0, 0, 0, 0},  // 4
    {2, 6, 30, 0, 0, 0, 0, 0},  // 5
    {2, 6, 34, 0, 0, 0, 0, 0},  // 6
    {3, 6, 22, 38, 0, 0, 0, 0},  // 7
    {3, 6, 24, 42, 0, 0, 0, 0},  // 8
    {3, 6, 26, 46, 0, 0, 0, 0},  // 9
    {3, 6, 28, 50, 0, 0, 0, 0},  // 10
    {3, 6, 30, 54, 0, 0, 0, 0},  // 11
    {3, 6, 32, 58, 0, 0, 0, 0},  // 12
    {3, 6, 34, 62, 0, 0, 0, 0},  // 13
    {4, 6, 26, 46, 66, 0, 0, 0},  // 14
    {4, 6, 26, 48, 70, 0, 0, 0},  // 15
    {4, 6, 26, 50, 74, 0, 0, 0},  // 16
    {4, 6, 30, 54, 78, 0, 0, 0},  // 17
    {4, 6, 30, 56, 82, 0, 0, 0},  // 18
    {4, 6, 30, 58, 86, 0, 0, 0},  // 19
    {4, 6, 34, 62, 90, 0, 0, 0},  // 20
    {5, 6, 28, 50, 72, 94, 0, 0},  // 21
    {5, 6, 26, 50, 74, 98, 0, 0},  // 22
    {5, 6, 30, 54, 78, 102, 0, 0},  // 23
    {5, 6, 28, 54, 80, 106, 0, 0},  // 24
    {5, 6, 32, 58, 84, 110, 0, 0},  // 25
    {5, 6, 30, 58, 86, 114, 0, 0},  // 26
    {5, 6, 34, 62, 90, 118, 0, 0},  // 27
    {6, 6, 26, 50, 74, 98, 122, 0},  // 28
    {6, 6, 30, 54, 78, 102, 126, 0},  // 29
    {6, 6, 26, 52, 78, 104, 130, 0},  // 30
    {6, 6, 30, 56, 82, 108, 134, 0},  // 31
    {6, 6, 34, 60, 86, 112, 138, 0},  // 32
    {6, 6, 30, 58, 86, 114, 142, 0},  // 33
    {6, 6, 34, 62, 90, 118, 146, 0},  // 34
    {7, 6, 30, 54, 78, 102, 126, 150},  // 35
    {7, 6, 24, 50, 76, 102, 128, 154},  // 36
    {7, 6, 28, 54, 80, 106, 132, 158},  // 37
    {7, 6, 32, 58, 84, 110, 136, 162},  // 38
    {7, 6, 26, 54, 82, 110, 138, 166},  // 39
    {7, 6, 30, 58, 86, 114, 142, 170},  // 40
}};

constexpr char MarkingText[120] =
    "Brelvo marks the first data codeword of every block with one character of this line; readers correct it like any "
    "error.";

namespace {

// Data modules of a version: the whole square less finders with separators and
// format areas, timing, alignment patterns and version information.
constexpr std::int32_t DataModules(std::int32_t versionIndex) {
  // versionIndex is the version number less one: 0 gives side 21 and 39 gives side 177.
  const std::int32_t side = 4 * versionIndex + 21;
  const std::int32_t k = AlignmentTable[versionIndex][0];
  // The centres form a k by k grid, less the three corners that fall on finders. With k = 2 one
  // pattern is left, with k = 3 six; version 1 has none.
  const std::int32_t alignments = k == 0 ? 0 : k * k - 3;
  // Alignment patterns centred on a timing line share 5 modules with it.
  const std::int32_t onTiming = k < 3 ? 0 : 2 * (k - 2);
  // Each finder with its separator takes 8 x 8 modules, the format areas with the fixed dark
  // module 31, and each timing line the side - 16 modules between finders. The last term gives
  // back modules subtracted twice, once as timing and once as alignment. For version 7: 2025 - 192
  // - 31 - 58 - 150 + 10 = 1604.
  std::int32_t modules = side * side - 3 * 64 - 31 - 2 * (side - 16) - 25 * alignments + 5 * onTiming;
  // From version 7 on, two blocks of 6 x 3 modules carry the version number. This takes version 7
  // from 1604 to 1568 modules, or 196 codewords.
  if (versionIndex >= 6) modules -= 36;
  return modules;
}

// Cross-checks the tables while compiling, so that a mistyped entry stops the build instead of
// yielding an unreadable symbol. The capacity check ties all three tables together: the geometry
// gives a codeword total that the block split and the error correction lengths must reach exactly.
constexpr bool TablesAgree() {
  for (std::int32_t v = 0; v < kVersionCount; ++v) {
    const auto& row = AlignmentTable[v];
    // The first centre lies on the timing line at 6 and the last is 7 short of the side: version 2
    // has side 25 and ends at 18. Version 1 is skipped because its row holds no centres.
    if (v > 0 && (row[1] != 6 || row[row[0]] != 4 * v + 14)) return false;
    for (std::int32_t i = 2; i <= row[0]; ++i) {
      // Even centres keep a pattern that lies on a timing line in step with it, since timing
      // modules are dark at even coordinates, as the centre of the pattern is.
      if (row[i] <= row[i - 1] || row[i] % 2 != 0) return false;
    }
    for (std::int32_t level = 0; level < kLevelCount; ++level) {
      const SymbolSpec& s = SymbolSpecTable[v * kLevelCount + level];
      const std::int32_t blocks = s.shortBlockCount + s.longBlockCount;
      // The range of eccIndex is settled here, before it is used as an index into EccLengthTable
      // below.
      if (s.shortBlockCount < 1 || s.eccIndex < 0 || s.eccIndex > 12) return false;
      // A long block holds one data codeword more than a short one. Version 5 at level Q: 15 * 2 +
      // 16 * 2 = 62.
      if (s.dataCodewords != s.shortBlockLength * s.shortBlockCount + (s.shortBlockLength + 1) * s.longBlockCount) {
        return false;
      }
      // Data and error correction together fill the symbol's codewords.
      if (s.dataCodewords + blocks * EccLengthTable[s.eccIndex] != DataModules(v) / 8) return false;
      // Capacity must grow strictly with the version at each level, so data that fits the version
      // found by SmallestVersion also fits every larger one.
      if (v > 0 && s.dataCodewords <= SymbolSpecTable[(v - 1) * kLevelCount + level].dataCodewords) return false;
    }
  }
  return true;
}

}  // namespace

static_assert(TablesAgree());
// 119 characters and the terminating zero fill the array. A shorter text would compile and be
// padded with zeros, so the length is checked here; it also exceeds the largest block count in the
// table, 20 + 61 = 81 for version 40 at level H.
static_assert(std::string_view(MarkingText).size() == 119);

// Data codewords of a zero-based version index and a level in the order L, M, Q, H. Both arguments
// are unsigned, so a negative value converted by a caller becomes huge and is refused by the same
// test. The 0 returned then cannot be mistaken for a real capacity, as the smallest entry is 9.
std::uint32_t SymbolCapacity(std::uint32_t versionIndex, std::uint32_t level) {
  if (versionIndex >= kVersionCount || level >= kLevelCount) return 0;
  return static_cast<std::uint32_t>(SymbolSpecTable[versionIndex * kLevelCount + level].dataCodewords);
}

// Returns the zero-based index of the first version whose data codewords can hold length. The
// length is compared with codewords as it stands, so any header bits must already be counted in
// it. At level M, length 20 passes over 16 and stops at 28, giving index 1, which is version 2;
// length 0 gives index 0.
std::uint32_t SmallestVersion(std::uint32_t level, std::uint32_t length) {
  // A level outside the table fits nowhere rather than reading past it.
  if (level >= kLevelCount) return kVersionCount;
  std::uint32_t v = 0;
  // The bound is tested first, so the table is not read once v reaches kVersionCount.
  while (v < kVersionCount &&
         static_cast<std::uint32_t>(SymbolSpecTable[v * kLevelCount + level].dataCodewords) < length) {
    ++v;
  }
  // When nothing fits, v is kVersionCount, one past the last index: 2957 codewords at level L
  // exceed the 2956 of version 40. Callers must test for this before using the result as an index;
  // SymbolCapacity answers 0 for it.
  return v;
}
