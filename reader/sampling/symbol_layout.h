// Where a QR symbol keeps what, as the standard lays it out: the function
// modules of a version, the path its codeword bits follow, the data masks,
// the block split, and the format and version information words read back
// with their error correction. The tables are the encoder's.
#pragma once

#include <cstdint>
#include <vector>

// 'L', 'M', 'Q', 'H' as the tables index them (0 to 3); -1 otherwise.
int IndexOfLevel(char level);
char LevelOfIndex(int levelIndex);

struct BlockSplit {
  int dataCodewords = 0;
  int shortBlocks = 0;
  int longBlocks = 0;
  int shortLength = 0;  // data codewords of a short block; a long one has one more
  int eccLength = 0;    // error correction codewords of every block
};

// The split of version (1 to 40) at levelIndex; all zero outside the tables.
BlockSplit SplitOf(int version, int levelIndex);

// One byte per module, row by row: 1 where a function pattern, the format or
// the version information sits, 0 for data.
std::vector<std::uint8_t> FunctionModules(int version);

// What every symbol of a version shows whatever it carries, row by row: 1
// dark, 0 light, -1 where data, format or version information sit. The
// finders with their separators, the timing and alignment patterns.
std::vector<std::int8_t> FixedModules(int version);

// The data modules (row x side + column) in the order the codeword bits fill
// them, most significant bit first; the remainder modules at the end are left out.
std::vector<int> DataPath(int version, const std::vector<std::uint8_t>& functionModules);

// The two places (row, column) of format information bit 0 to 14.
void FormatBitPlaces(int side, int bit, int places[2][2]);
// The two places (row, column) of version information bit 0 to 17.
void VersionBitPlaces(int side, int bit, int places[2][2]);

struct FormatInfo {
  int levelIndex = -1;
  int mask = -1;
  int distance = 99;  // bits the nearer copy differs from the word taken
};

// The format word nearest to either copy, within three bits; with
// levelIndex at 0 or more, only that level's eight words are considered.
int DecodeFormatInfo(std::uint32_t first, std::uint32_t second, int levelIndex, FormatInfo& format);

// The version (7 to 40) whose information word is within three bits of
// either copy; 0 when none is.
int DecodeVersionInfo(std::uint32_t first, std::uint32_t second);
