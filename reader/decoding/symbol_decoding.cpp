#include "reader/decoding/symbol_decoding.h"

#include <algorithm>
#include <bit>

#include "qr/symbol_tables.h"
#include "reader/decoding/reed_solomon.h"
#include "reader/sampling/symbol_layout.h"

namespace {

// Below this sureness a codeword is handed to the decoder as an erasure.
constexpr std::uint8_t kUnsure = 80;
// Without the sheet's level, format words up to this many bits from the
// nearer copy read are tried: format words lie at least seven apart, so past
// three errors the nearest may be the wrong one.
constexpr int kFarthestUnhintedFormat = 5;

using Bytes = std::vector<std::uint8_t>;

struct Codewords {
  Bytes values;
  Bytes sureness;  // the least sure of its eight modules
};

std::uint32_t ReadWord(const SampledModules& m, int bits, void (*places)(int, int, int[2][2]), int copy) {
  std::uint32_t word = 0;
  for (int bit = 0; bit < bits; ++bit) {
    int at[2][2];
    places(m.side, bit, at);
    if (m.dark[static_cast<std::size_t>(at[copy][0] * m.side + at[copy][1])]) word |= 1u << bit;
  }
  return word;
}

Codewords ReadCodewords(const SampledModules& m, const std::vector<int>& path, int mask, int count) {
  Codewords words;
  words.values.assign(static_cast<std::size_t>(count), 0);
  words.sureness.assign(static_cast<std::size_t>(count), 255);
  for (int k = 0; k < count; ++k) {
    std::uint8_t value = 0, sure = 255;
    for (int bit = 0; bit < 8; ++bit) {
      const int place = path[static_cast<std::size_t>(k * 8 + bit)];
      const bool dark = m.dark[static_cast<std::size_t>(place)] != MaskInverts(mask, place / m.side, place % m.side);
      value = static_cast<std::uint8_t>(value << 1 | (dark ? 1 : 0));
      sure = std::min(sure, m.sureness[static_cast<std::size_t>(place)]);
    }
    words.values[static_cast<std::size_t>(k)] = value;
    words.sureness[static_cast<std::size_t>(k)] = sure;
  }
  return words;
}

struct Block {
  Bytes codewords;
  Bytes sureness;
  int dataLength = 0;
};

// The interleaved stream back into its blocks: data column by column, then
// error correction column by column.
std::vector<Block> Deinterleave(const Codewords& words, const BlockSplit& split) {
  const int count = split.shortBlocks + split.longBlocks;
  std::vector<Block> blocks(static_cast<std::size_t>(count));
  for (int b = 0; b < count; ++b) {
    Block& block = blocks[static_cast<std::size_t>(b)];
    block.dataLength = split.shortLength + (b >= split.shortBlocks ? 1 : 0);
    block.codewords.resize(static_cast<std::size_t>(block.dataLength + split.eccLength));
    block.sureness.resize(block.codewords.size());
  }
  std::size_t next = 0;
  auto take = [&](Block& block, int at) {
    block.codewords[static_cast<std::size_t>(at)] = words.values[next];
    block.sureness[static_cast<std::size_t>(at)] = words.sureness[next];
    ++next;
  };
  for (int j = 0; j <= split.shortLength; ++j)
    for (Block& block : blocks) {
      if (j < block.dataLength) take(block, j);
    }
  for (int k = 0; k < split.eccLength; ++k)
    for (Block& block : blocks) take(block, block.dataLength + k);
  return blocks;
}

// Tries the block with its unsure codewords as erasures, fewer of them, then
// none; the first that mends it with margin wins, else the one that leaves
// the most redundancy unused. A blurred picture leaves many right codewords
// unsure, and erasing them all would spend the margin that makes a read
// count alone.
int CorrectWithErasures(Block& block, int eccLength, BlockCorrection& correction) {
  std::vector<int> unsure;
  for (std::size_t i = 0; i < block.codewords.size(); ++i) {
    if (block.sureness[i] < kUnsure) unsure.push_back(static_cast<int>(i));
  }
  std::stable_sort(unsure.begin(), unsure.end(), [&](int a, int b) {
    return block.sureness[static_cast<std::size_t>(a)] < block.sureness[static_cast<std::size_t>(b)];
  });
  const int most = std::min(static_cast<int>(unsure.size()), eccLength - MarginCodewords(eccLength));
  int previous = -1, bestSpare = -1;
  Bytes best;
  for (int count : {most, most / 2, most / 4, 0}) {
    if (count == previous || count < 0) continue;
    previous = count;
    const std::vector<int> erasures(unsure.begin(), unsure.begin() + count);
    Bytes codewords = block.codewords;
    BlockCorrection tried;
    if (!CorrectBlock(codewords.data(), static_cast<int>(codewords.size()), eccLength, erasures, tried)) continue;
    const int spare = eccLength - 2 * tried.errors - tried.erasures;
    if (spare > bestSpare) bestSpare = spare, best = std::move(codewords), correction = tried;
    if (bestSpare >= MarginCodewords(eccLength)) break;
  }
  if (bestSpare < 0) return 0;
  block.codewords = std::move(best);
  return 1;
}

struct BitReader {
  const Bytes& bytes;
  std::size_t bit = 0;
  bool Has(int n) const { return bit + static_cast<std::size_t>(n) <= bytes.size() * 8; }
  int Take(int n) {
    int value = 0;
    for (int i = 0; i < n; ++i, ++bit) value = value << 1 | ((bytes[bit / 8] >> (7 - bit % 8)) & 1);
    return value;
  }
};

// The Structured Append header and byte-mode segments; other modes are left
// to the readers' libraries.
int ParseSegments(const Bytes& data, int version, OwnDecoding& decoding) {
  BitReader reader{data};
  decoding.bytes.clear();
  while (reader.Has(4)) {
    const int mode = reader.Take(4);
    if (mode == 0) break;  // terminator
    if (mode == 3) {
      if (!reader.Has(16)) return 0;
      decoding.position = reader.Take(4);
      decoding.total = reader.Take(4) + 1;
      decoding.parity = reader.Take(8);
    } else if (mode == 4) {
      const int countBits = version <= 9 ? 8 : 16;
      if (!reader.Has(countBits)) return 0;
      const int count = reader.Take(countBits);
      if (!reader.Has(8 * count)) return 0;
      for (int i = 0; i < count; ++i) decoding.bytes.push_back(static_cast<std::uint8_t>(reader.Take(8)));
    } else {
      return 0;
    }
  }
  return 1;
}

struct BlocksRead {
  Bytes data;
  int errors = 0, erasures = 0, tightestSpare = 255;
  int markedBlocks = 0;  // blocks whose first codeword kept the marking's value
  bool all = false;
};

BlocksRead CorrectBlocks(std::vector<Block> blocks, int eccLength, bool undoMarking) {
  BlocksRead read;
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    Block& block = blocks[b];
    const auto marking = static_cast<std::uint8_t>(MarkingText[b + 1]);
    if (undoMarking) block.codewords[0] ^= marking;
    const std::uint8_t before = block.codewords[0];
    BlockCorrection correction;
    if (!CorrectWithErasures(block, eccLength, correction)) return read;
    // An unmarked block shows here as its first codeword mended by exactly the marking.
    const std::uint8_t change = static_cast<std::uint8_t>(before ^ block.codewords[0]);
    if (undoMarking ? change != marking : change == marking) ++read.markedBlocks;
    read.errors += correction.errors;
    read.erasures += correction.erasures;
    read.tightestSpare = std::min(read.tightestSpare, eccLength - 2 * correction.errors - correction.erasures);
    read.data.insert(read.data.end(), block.codewords.begin(), block.codewords.begin() + block.dataLength);
  }
  read.all = true;
  return read;
}

int DecodeWith(const SampledModules& m, const std::vector<int>& path, int levelIndex, int mask, OwnDecoding& decoding) {
  const BlockSplit split = SplitOf(m.version, levelIndex);
  const int blockCount = split.shortBlocks + split.longBlocks;
  const int count = split.dataCodewords + blockCount * split.eccLength;
  if (count == 0 || static_cast<std::size_t>(count) * 8 > path.size()) return 0;
  const std::vector<Block> blocks = Deinterleave(ReadCodewords(m, path, mask, count), split);
  BlocksRead read = CorrectBlocks(blocks, split.eccLength, true);
  // A symbol of another encoder: most blocks say so, or one cannot be mended with the marking undone.
  if (!read.all || 2 * read.markedBlocks < blockCount) {
    BlocksRead plain = CorrectBlocks(blocks, split.eccLength, false);
    if (plain.all && (!read.all || plain.errors <= read.errors)) read = std::move(plain);
  }
  if (!read.all) return 0;
  OwnDecoding result;
  if (!ParseSegments(read.data, m.version, result)) return 0;
  result.level = LevelOfIndex(levelIndex);
  result.mask = mask;
  result.errors = read.errors;
  result.erasures = read.erasures;
  result.marked = read.markedBlocks == blockCount;
  result.withMargin = read.tightestSpare >= MarginCodewords(split.eccLength);
  decoding = std::move(result);
  return 1;
}

}  // namespace

int MarginCodewords(int eccLength) { return std::min(4, eccLength / 2); }

int DecodeModules(const SampledModules& m, const DecodingHints& hints, OwnDecoding& decoding) {
  decoding = {};
  if (m.version < 1 || m.version > kVersionCount || m.side != 4 * m.version + 17) return 0;
  const std::size_t modules = static_cast<std::size_t>(m.side * m.side);
  if (m.dark.size() != modules || m.sureness.size() != modules) return 0;
  const std::vector<int> path = DataPath(m.version, FunctionModules(m.version));

  const std::uint32_t first = ReadWord(m, 15, FormatBitPlaces, 0), second = ReadWord(m, 15, FormatBitPlaces, 1);
  const int hintedLevel = IndexOfLevel(hints.level);
  FormatInfo format;
  if (DecodeFormatInfo(first, second, -1, format) && (hintedLevel < 0 || format.levelIndex == hintedLevel)) {
    if (DecodeWith(m, path, format.levelIndex, format.mask, decoding)) return 1;
  }
  // The sheet's level is known: try its eight masks, nearest format word
  // first. Unknown, the format words nearest to the two copies read, of any
  // level: each is checked by every block's correction.
  std::vector<int> formats;  // level index * 8 + mask
  for (int f = 0; f < 32; ++f) {
    if (hintedLevel < 0 || f / 8 == hintedLevel) formats.push_back(f);
  }
  auto distance = [&](int f) {
    const std::uint32_t word = FormatInfoTable[static_cast<std::size_t>(f)];
    return std::min(std::popcount(word ^ first), std::popcount(word ^ second));
  };
  std::stable_sort(formats.begin(), formats.end(), [&](int a, int b) { return distance(a) < distance(b); });
  for (int f : formats) {
    if (hintedLevel < 0 && distance(f) > kFarthestUnhintedFormat) break;
    if (f == format.levelIndex * 8 + format.mask && format.distance <= 3) continue;  // tried above
    if (DecodeWith(m, path, f / 8, f % 8, decoding)) return 1;
  }
  return 0;
}
