// brelvo-read's own decoding, without a picture: Reed-Solomon blocks mended
// up to their capacity and refused past it, format and version information
// read through bit errors, and whole symbols of our encoder (marked, unmarked,
// damaged) and of another encoder read from their modules. And one drawn soft
// and small, sampled back with the blur its fixed patterns show undone.
#include <gtest/gtest.h>
#include <qrcodegen/qrcodegen.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "qr/codeword_stream.h"
#include "qr/encode_symbol.h"
#include "reader/decoding/reed_solomon.h"
#include "reader/decoding/own_reading.h"
#include "reader/decoding/symbol_decoding.h"
#include "reader/joining/look_combining.h"
#include "reader/picture/pattern_fit.h"
#include "reader/sampling/module_sampling.h"
#include "reader/sampling/symbol_layout.h"
#include "reader/sampling/timing_anchors.h"
#include "support/structured_segments.h"
#include "support/symbol_probe.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A block of the given shape, its error correction from the encoder.
Bytes EncodedBlock(int dataLength, int eccIndex, std::uint32_t seed) {
  Bytes block = qr_test::RandomBytes(static_cast<std::uint32_t>(dataLength), seed);
  block.resize(static_cast<std::size_t>(dataLength + EccLengthTable[static_cast<std::size_t>(eccIndex)]));
  ComputeEcc(eccIndex, static_cast<std::uint32_t>(dataLength), block.data(), block.data() + dataLength);
  return block;
}

// Distinct places spread over the block, a different spread per seed.
std::vector<int> Places(int count, int length, std::uint32_t seed) {
  std::vector<int> all(static_cast<std::size_t>(length));
  for (int i = 0; i < length; ++i) all[static_cast<std::size_t>(i)] = i;
  std::uint32_t state = seed * 2246822519u + 7;
  for (int i = length - 1; i > 0; --i) {
    state = state * 1664525u + 1013904223u;
    std::swap(all[static_cast<std::size_t>(i)], all[(state >> 8) % static_cast<std::uint32_t>(i + 1)]);
  }
  all.resize(static_cast<std::size_t>(count));
  return all;
}

struct BlockCase {
  const char* name;
  int dataLength, eccIndex;  // eccIndex into the ecc lengths 7, 10, ... 30
  int errors;                // codewords changed and not named
  int erasures;              // codewords named unsure: the first `wrongErasures` of them also changed
  int wrongErasures;
  bool mended;
};

// Shapes of 1-L (19 + 7), 20-M (41 + 26) and 40-L (118 + 30) blocks.
constexpr BlockCase kBlocks[] = {
    {"clean", 19, 0, 0, 0, 0, true},
    {"1-L: three errors, its capacity", 19, 0, 3, 0, 0, true},
    {"1-L: four errors, past it", 19, 0, 4, 0, 0, false},
    {"1-L: seven erasures, all wrong", 19, 0, 0, 7, 7, true},
    {"1-L: two errors and three erasures", 19, 0, 2, 3, 3, true},
    {"1-L: two errors and four erasures, past it", 19, 0, 2, 4, 4, false},
    {"20-M: thirteen errors", 41, 10, 13, 0, 0, true},
    {"20-M: fourteen errors, past it", 41, 10, 14, 0, 0, false},
    {"20-M: six errors and fourteen erasures, half of them right", 41, 10, 6, 14, 7, true},
    {"20-M: twenty-six erasures", 41, 10, 0, 26, 26, true},
    {"20-M: twenty-seven erasures, past it", 41, 10, 0, 27, 27, false},
    {"40-L: fifteen errors", 118, 12, 15, 0, 0, true},
    {"40-L: sixteen errors, past it", 118, 12, 16, 0, 0, false},
    {"40-L: ten errors and ten erasures", 118, 12, 10, 10, 10, true},
    {"40-L: eleven errors and nine erasures, past it", 118, 12, 11, 9, 9, false},
    {"40-L: thirty erasures, none wrong", 118, 12, 0, 30, 0, true},
};

TEST(ReedSolomon, BlocksAreMendedUpToTheirCapacityAndRefusedPastIt) {
  for (const BlockCase& c : kBlocks) {
    SCOPED_TRACE(c.name);
    // Many spreads of the damage: past capacity not one may pass as another codeword.
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
      const Bytes original = EncodedBlock(c.dataLength, c.eccIndex, seed);
      const int length = static_cast<int>(original.size());
      const std::vector<int> places = Places(c.errors + c.erasures, length, seed);
      Bytes damaged = original;
      std::vector<int> erasures(places.begin() + c.errors, places.end());
      for (int i = 0; i < c.errors + c.wrongErasures; ++i) {
        damaged[static_cast<std::size_t>(places[static_cast<std::size_t>(i)])] ^= static_cast<std::uint8_t>(1 + (seed * 37 + i * 11) % 255);
      }
      Bytes block = damaged;
      BlockCorrection correction;
      const int eccLength = EccLengthTable[static_cast<std::size_t>(c.eccIndex)];
      const int mended = CorrectBlock(block.data(), length, eccLength, erasures, correction);
      ASSERT_EQ(mended, c.mended ? 1 : 0) << "seed " << seed;
      if (c.mended) {
        EXPECT_TRUE(block == original) << "seed " << seed;
        EXPECT_EQ(correction.errors, c.errors);
        EXPECT_EQ(correction.erasures, c.erasures);
      } else {
        EXPECT_TRUE(block == damaged) << "a refused block is left as given, seed " << seed;
      }
    }
  }
}

TEST(ReedSolomon, NonsenseArgumentsAreRefused) {
  Bytes block = EncodedBlock(19, 0, 3);
  BlockCorrection correction;
  EXPECT_EQ(CorrectBlock(block.data(), 26, 7, {26}, correction), 0);  // past the end
  EXPECT_EQ(CorrectBlock(block.data(), 26, 7, {3, 3}, correction), 0);  // twice
  EXPECT_EQ(CorrectBlock(block.data(), 26, 7, {0, 1, 2, 3, 4, 5, 6, 7}, correction), 0);  // more than the ecc
  EXPECT_EQ(CorrectBlock(block.data(), 7, 7, {}, correction), 0);  // no data
  EXPECT_EQ(CorrectBlock(nullptr, 26, 7, {}, correction), 0);
}

TEST(SymbolLayout, FormatAndVersionWordsReadThroughThreeWrongBits) {
  for (int level = 0; level < 4; ++level)
    for (int mask = 0; mask < 8; ++mask) {
      const std::uint32_t word = FormatInfoTable[static_cast<std::size_t>(level * 8 + mask)];
      FormatInfo format;
      // The same three bits wrong in both copies.
      ASSERT_EQ(DecodeFormatInfo(word ^ 0x4102, word ^ 0x4102, -1, format), 1);
      EXPECT_EQ(format.levelIndex, level);
      EXPECT_EQ(format.mask, mask);
      EXPECT_EQ(format.distance, 3);
      // One copy lost, the other one bit wrong; the sheet's level given.
      ASSERT_EQ(DecodeFormatInfo(0x7FFF, word ^ 0x0010, level, format), 1);
      EXPECT_EQ(format.mask, mask);
    }
  // Seven bits from every word: no word is taken.
  FormatInfo format;
  EXPECT_EQ(DecodeFormatInfo(FormatInfoTable[0] ^ 0x007F, FormatInfoTable[0] ^ 0x7F00, -1, format), 0);
  for (int version = 7; version <= 40; ++version) {
    const std::uint32_t word = VersionInfoTable[static_cast<std::size_t>(version - 1)];
    EXPECT_EQ(DecodeVersionInfo(word ^ 0x20101, word ^ 0x3F000), version);
  }
}

TEST(SymbolLayout, DataPathsHoldEveryCodewordOfTheirVersion) {
  for (int version = 1; version <= 40; ++version) {
    const BlockSplit split = SplitOf(version, 0);
    const int codewords = split.dataCodewords + (split.shortBlocks + split.longBlocks) * split.eccLength;
    const std::vector<int> path = DataPath(version, FunctionModules(version));
    EXPECT_EQ(path.size(), static_cast<std::size_t>(codewords) * 8) << version;
  }
}

// A segment as an export lays it out, encoded by our encoder; its modules as
// sampled with full sureness.
SampledModules EncodedModules(const Bytes& segment, std::int32_t versionIndex, ErrorLevel level) {
  auto builder = qr_test::NewBuilder();
  EXPECT_EQ(EncodeSymbol(builder.get(), versionIndex, static_cast<std::uint32_t>(segment.size() - (segment[0] == 0xFF ? 1 : 0)),
                         level, segment.data()),
            1);
  SampledModules m;
  m.version = versionIndex + 1;
  m.side = builder->side;
  for (std::uint8_t value : qr_test::Modules(*builder)) m.dark.push_back((value & 1) == 0 ? 1 : 0);
  m.sureness.assign(m.dark.size(), 255);
  return m;
}

Bytes Segment(std::uint32_t position, std::uint32_t total, const Bytes& data, std::int32_t versionIndex, ErrorLevel level) {
  Bytes segment(kSegmentCapacity);
  const std::uint32_t n = brelvo_test::WriteSegment(position, total, 0x5A, data.data(), static_cast<std::uint32_t>(data.size()),
                                                    versionIndex, level, segment.data());
  segment.resize(n);
  return segment;
}

TEST(SymbolLayout, FixedModulesAreWhatTheEncoderDrawsThere) {
  for (const std::int32_t versionIndex : {0, 6, 19, 39}) {
    SCOPED_TRACE(versionIndex + 1);
    const Bytes data = qr_test::RandomBytes(brelvo_test::SegmentPayload(versionIndex, 0) - 3, static_cast<std::uint32_t>(versionIndex));
    const SampledModules drawn = EncodedModules(Segment(0, 2, data, versionIndex, 0), versionIndex, 0);
    const std::vector<std::int8_t> fixed = FixedModules(versionIndex + 1);
    const std::vector<std::uint8_t> function = FunctionModules(versionIndex + 1);
    ASSERT_EQ(fixed.size(), drawn.dark.size());
    int known = 0;
    for (std::size_t i = 0; i < fixed.size(); ++i) {
      if (fixed[i] < 0) continue;
      ++known;
      EXPECT_EQ(fixed[i], drawn.dark[i]) << "module " << i;
      EXPECT_EQ(function[i], 1) << "module " << i;
    }
    // Finders with separators, timing, alignment patterns less the five
    // modules of each that lie on a timing pattern, the dark module.
    const int side = 4 * (versionIndex + 1) + 17;
    const int n = AlignmentTable[static_cast<std::size_t>(versionIndex)][0];
    const int patterns = n == 0 ? 0 : n * n - 3, onTiming = n == 0 ? 0 : 2 * (n - 2);
    EXPECT_EQ(known, 3 * 64 + 2 * (side - 16) + 25 * patterns - 5 * onTiming + 1);
  }
}

TEST(SymbolDecoding, OurSymbolsAreReadWithTheMarkingUndoneAndTheirDamageCounted) {
  struct Case {
    std::int32_t versionIndex;
    ErrorLevel level;
  };
  for (const Case c : {Case{0, 0}, Case{9, 1}, Case{19, 1}, Case{39, 0}, Case{24, 3}}) {
    SCOPED_TRACE(c.versionIndex + 1);
    const Bytes data = qr_test::RandomBytes(brelvo_test::SegmentPayload(c.versionIndex, c.level) - 3, c.versionIndex + 5);
    const Bytes segment = Segment(2, 7, data, c.versionIndex, c.level);
    SampledModules m = EncodedModules(segment, c.versionIndex, c.level);
    OwnDecoding read;
    ASSERT_EQ(DecodeModules(m, {}, read), 1);
    EXPECT_TRUE(read.bytes == data);
    EXPECT_EQ(read.position, 2);
    EXPECT_EQ(read.total, 7);
    EXPECT_EQ(read.parity, 0x5A);
    EXPECT_EQ(read.level, "LMQH"[c.level]);
    EXPECT_TRUE(read.marked);
    EXPECT_EQ(read.errors, 0);
    EXPECT_EQ(read.erasures, 0);
    EXPECT_TRUE(read.withMargin);

    // Wrong modules become errors; unsure ones erasures.
    const std::vector<int> path = DataPath(m.version, FunctionModules(m.version));
    m.dark[static_cast<std::size_t>(path[8 * 3 + 1])] ^= 1;   // codeword 3
    m.dark[static_cast<std::size_t>(path[8 * 5 + 6])] ^= 1;   // codeword 5
    m.sureness[static_cast<std::size_t>(path[8 * 5 + 6])] = 10;
    m.sureness[static_cast<std::size_t>(path[8 * 9])] = 10;   // codeword 9, sampled right
    ASSERT_EQ(DecodeModules(m, {}, read), 1);
    EXPECT_TRUE(read.bytes == data);
    EXPECT_EQ(read.errors, 1);
    EXPECT_EQ(read.erasures, 2);
    EXPECT_TRUE(read.marked);

    // Without the marking (a leading 0xFF) the same data reads, and says so.
    Bytes plain{0xFF};
    plain.insert(plain.end(), segment.begin(), segment.end());
    ASSERT_EQ(DecodeModules(EncodedModules(plain, c.versionIndex, c.level), {}, read), 1);
    EXPECT_TRUE(read.bytes == data);
    EXPECT_FALSE(read.marked);
    EXPECT_EQ(read.errors, 0);
  }
}

// A blurred picture leaves many codewords unsure that were sampled right:
// erasing them all may spend the redundancy that lets a read count alone,
// when erasing fewer of them mends the block as well with it to spare.
TEST(SymbolDecoding, UnsureCodewordsSampledRightAreNotAllSpentAsErasures) {
  struct Case {
    const char* name;
    int wrongSure;     // codewords changed and sampled sure
    int rightUnsure;   // codewords sampled right but unsure, least sure first
    int errors, erasures;
    bool withMargin;
  };
  // 1-L: one block of 19 + 7 codewords, a margin of 3 unused.
  const Case cases[] = {
      // Four erasures and the error leave 1 unused; two erasures leave 3.
      {"an error and four right codewords unsure", 1, 4, 1, 2, true},
      // None leaves the margin: the read stands, the one with most unused.
      {"three errors and two right codewords unsure", 3, 2, 3, 0, false},
  };
  const Bytes data = qr_test::RandomBytes(brelvo_test::SegmentPayload(0, 0) - 3, 77);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SampledModules m = EncodedModules(Segment(2, 7, data, 0, 0), 0, 0);
    const std::vector<int> path = DataPath(m.version, FunctionModules(m.version));
    for (int k = 0; k < c.wrongSure; ++k) m.dark[static_cast<std::size_t>(path[8 * (3 + 2 * k) + 2])] ^= 1;
    for (int k = 0; k < c.rightUnsure; ++k) {
      m.sureness[static_cast<std::size_t>(path[8 * (10 + 2 * k) + 5])] = static_cast<std::uint8_t>(10 + 10 * k);
    }
    OwnDecoding read;
    ASSERT_EQ(DecodeModules(m, {}, read), 1);
    EXPECT_TRUE(read.bytes == data);
    EXPECT_EQ(read.errors, c.errors);
    EXPECT_EQ(read.erasures, c.erasures);
    EXPECT_EQ(read.withMargin, c.withMargin);
  }
}

TEST(SymbolDecoding, TheSheetsLevelStandsInForLostFormatInformation) {
  const Bytes data = qr_test::RandomBytes(100, 9);
  SampledModules m = EncodedModules(Segment(0, 2, data, 9, 1), 9, 1);
  // Both copies of the format information wiped.
  for (int bit = 0; bit < 15; ++bit) {
    int at[2][2];
    FormatBitPlaces(m.side, bit, at);
    for (auto& place : at) m.dark[static_cast<std::size_t>(place[0] * m.side + place[1])] = bit % 2;
  }
  OwnDecoding read;
  EXPECT_EQ(DecodeModules(m, {}, read), 0);
  DecodingHints hints;
  hints.level = 'M';
  ASSERT_EQ(DecodeModules(m, hints, read), 1);
  EXPECT_TRUE(read.bytes == data);
  EXPECT_EQ(read.level, 'M');

  // Four and five wrong bits in both copies, past the three the format code
  // mends (the nearest word may then be another's): without the sheet's level
  // the words nearest to what was read, of every level, are tried in turn.
  for (int wrong : {4, 5}) {
    SCOPED_TRACE(wrong);
    SampledModules damaged = EncodedModules(Segment(0, 2, data, 9, 1), 9, 1);
    for (int bit = 0; bit < wrong; ++bit) {
      int at[2][2];
      FormatBitPlaces(damaged.side, bit * 3, at);
      for (auto& place : at) damaged.dark[static_cast<std::size_t>(place[0] * damaged.side + place[1])] ^= 1;
    }
    ASSERT_EQ(DecodeModules(damaged, {}, read), 1);
    EXPECT_TRUE(read.bytes == data);
    EXPECT_EQ(read.level, 'M');
  }
}

TEST(SymbolDecoding, ASymbolOfAnotherEncoderReadsAsUnmarked) {
  // Structured Append and byte mode, laid out by us, encoded by qrcodegen with a fixed mask.
  const Bytes data = qr_test::RandomBytes(200, 4);
  const Bytes segment = Segment(1, 3, data, 11, 1);
  const Bytes codewords = qr_test::Padded(segment, 11, 1);
  for (int mask : {0, 5}) {
    const qrcodegen::QrCode other(12, qrcodegen::QrCode::Ecc::MEDIUM, codewords, mask);
    SampledModules m;
    m.version = 12;
    m.side = other.getSize();
    for (int y = 0; y < m.side; ++y)
      for (int x = 0; x < m.side; ++x) m.dark.push_back(other.getModule(x, y) ? 1 : 0);
    m.sureness.assign(m.dark.size(), 255);
    OwnDecoding read;
    ASSERT_EQ(DecodeModules(m, {}, read), 1);
    EXPECT_TRUE(read.bytes == data);
    EXPECT_EQ(read.position, 1);
    EXPECT_EQ(read.mask, mask);
    EXPECT_FALSE(read.marked);
    EXPECT_EQ(read.errors, 0);
  }
}

// The modules drawn at scale pixels each inside four of quiet zone, ink on
// paper, softened by a Gaussian of sigma pixels, under noise of up to noise
// levels drawn from seed.
LumPicture SoftPicture(const SampledModules& m, double scale, double sigma, int ink, int paper, int noise,
                       std::uint32_t seed = 12345) {
  const int pixels = static_cast<int>(std::ceil((m.side + 8) * scale));
  std::vector<double> sharp(static_cast<std::size_t>(pixels * pixels));
  for (int y = 0; y < pixels; ++y)
    for (int x = 0; x < pixels; ++x) {
      // The share of the pixel each module covers, over four by four points.
      double dark = 0;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
          const int r = static_cast<int>(std::floor((y + (sy + 0.5) / 4) / scale)) - 4;
          const int c = static_cast<int>(std::floor((x + (sx + 0.5) / 4) / scale)) - 4;
          if (r >= 0 && c >= 0 && r < m.side && c < m.side && m.dark[static_cast<std::size_t>(r * m.side + c)]) dark += 1.0 / 16;
        }
      sharp[static_cast<std::size_t>(y * pixels + x)] = paper + (ink - paper) * dark;
    }
  const int reach = static_cast<int>(std::ceil(3 * sigma));
  std::vector<double> kernel;
  double total = 0;
  for (int d = -reach; d <= reach; ++d) total += kernel.emplace_back(std::exp(-d * d / (2 * sigma * sigma)));
  for (double& k : kernel) k /= total;
  auto pass = [&](const std::vector<double>& in, bool across) {
    std::vector<double> out(in.size(), 0);
    for (int y = 0; y < pixels; ++y)
      for (int x = 0; x < pixels; ++x)
        for (int d = -reach; d <= reach; ++d) {
          const int u = std::clamp(across ? x + d : x, 0, pixels - 1), v = std::clamp(across ? y : y + d, 0, pixels - 1);
          out[static_cast<std::size_t>(y * pixels + x)] += kernel[static_cast<std::size_t>(d + reach)] * in[static_cast<std::size_t>(v * pixels + u)];
        }
    return out;
  };
  const std::vector<double> soft = pass(pass(sharp, true), false);
  LumPicture picture;
  picture.width = picture.height = pixels;
  std::uint32_t state = seed;
  for (double v : soft) {
    state = state * 1664525u + 1013904223u;
    const double shake = (static_cast<double>(state >> 8) / (1u << 24) * 2 - 1) * noise;
    picture.pixels.push_back(static_cast<std::uint8_t>(std::lround(std::clamp(v + shake, 0.0, 255.0))));
  }
  return picture;
}

int WrongModules(const SampledModules& sampled, const SampledModules& truth) {
  int wrong = 0;
  for (std::size_t i = 0; i < truth.dark.size(); ++i) wrong += sampled.dark[i] != truth.dark[i] ? 1 : 0;
  return wrong;
}

TEST(ModuleSampling, TheBlurTheFixedPatternsShowIsUndone) {
  const Bytes data = qr_test::RandomBytes(brelvo_test::SegmentPayload(19, 1) - 3, 21);
  const SampledModules truth = EncodedModules(Segment(0, 6, data, 19, 1), 19, 1);
  // A phone's soft photo of small modules: half a module of blur, dull ink
  // on grey paper, noise. Undoing the blur by weights alone leaves about 170
  // modules wrong here; the neighbours' spill taken out as read, a fifth of that.
  const double scale = 2.6;
  const LumPicture picture = SoftPicture(truth, scale, 1.25, 90, 190, 20);
  const double lo = 4 * scale, hi = (truth.side + 4) * scale;
  const Quad corners{{{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}}};
  const SamplingStyle plain{}, sharpened{0.6, false}, fitted{0, false, true};
  SampledModules m;
  Quad placed;
  ASSERT_EQ(SampleSymbol(picture, corners, 20, plain, m, placed), 1);
  const int plainWrong = WrongModules(m, truth);
  ASSERT_EQ(SampleSymbol(picture, corners, 20, sharpened, m, placed), 1);
  const int sharpenedWrong = WrongModules(m, truth);
  ASSERT_EQ(SampleSymbol(picture, corners, 20, fitted, m, placed), 1);
  const int fittedWrong = WrongModules(m, truth);
  EXPECT_GT(plainWrong, 300);
  EXPECT_LT(fittedWrong * 5, sharpenedWrong) << plainWrong << " " << sharpenedWrong;
  OwnDecoding read;
  ASSERT_EQ(DecodeModules(m, {}, read), 1);
  EXPECT_TRUE(read.bytes == data);
  EXPECT_TRUE(read.withMargin);

  // Laid at another version the grid misses the timing and alignment
  // patterns: no fit, the plain values stand.
  SampledModules plainOut, fittedOut;
  ASSERT_EQ(SampleSymbol(picture, corners, 14, plain, plainOut, placed), 1);
  ASSERT_EQ(SampleSymbol(picture, corners, 14, fitted, fittedOut, placed), 1);
  EXPECT_TRUE(plainOut.dark == fittedOut.dark);
}

// Glare that saturates over a disc of share of the symbol's area, with a
// soft rim of a module and a half, centred at (across, down) as fractions
// of the symbol's side.
void AddGlare(LumPicture& picture, double scale, int side, double share, double across = 0.5, double down = 0.5) {
  const double x0 = (across * side + 4) * scale, y0 = (down * side + 4) * scale;
  const double radius = std::sqrt(share * side * side / 3.14159265358979) * scale, rim = 1.5 * scale;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      const double d = std::hypot(x + 0.5 - x0, y + 0.5 - y0);
      const double light = 400 * std::clamp((radius + rim - d) / rim, 0.0, 1.0);
      std::uint8_t& p = picture.pixels[static_cast<std::size_t>(y * picture.width + x)];
      p = static_cast<std::uint8_t>(std::min(255.0, p + light));
    }
}

TEST(ModuleSampling, GlareThatSaturatesIsReadAsErasuresAndCostsHalf) {
  // 2: reads with margin (counts alone); 1: reads without it (counts only
  // with a second way agreeing); 0: does not read.
  struct Case {
    double share;    // of the symbol's area under saturating glare
    int asErrors;    // what the glare hides left to the decoder to find
    int asErasures;  // the flat patch found and its codewords erased
  };
  // 20-M: 16 blocks of 67 codewords, 26 of them error correction and 4 of
  // those the margin: 11 errors a block, or 22 erasures. As measured.
  const Case cases[] = {
      {0.05, 2, 2}, {0.10, 2, 2}, {0.14, 1, 2}, {0.18, 1, 2}, {0.22, 0, 1}, {0.26, 0, 1}, {0.30, 0, 0},
  };
  const Bytes data = qr_test::RandomBytes(brelvo_test::SegmentPayload(19, 1) - 3, 31);
  const SampledModules truth = EncodedModules(Segment(3, 6, data, 19, 1), 19, 1);
  const double scale = 3.5;
  const double lo = 4 * scale, hi = (truth.side + 4) * scale;
  const Quad corners{{{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.share);
    LumPicture picture = SoftPicture(truth, scale, 0.8, 50, 200, 8);
    AddGlare(picture, scale, truth.side, c.share);
    for (const bool blindUnsure : {false, true}) {
      SamplingStyle style;
      style.blindUnsure = blindUnsure;
      SampledModules m;
      Quad placed;
      ASSERT_EQ(SampleSymbol(picture, corners, 20, style, m, placed), 1);
      OwnDecoding read;
      const bool decoded = DecodeModules(m, {}, read) == 1;
      const int outcome = !decoded ? 0 : read.withMargin ? 2 : 1;
      EXPECT_EQ(outcome, blindUnsure ? c.asErasures : c.asErrors)
          << (blindUnsure ? "as erasures" : "as errors") << ": " << read.errors << " errors, " << read.erasures << " erasures";
      // Whatever reads is the symbol's own.
      if (decoded) {
        EXPECT_TRUE(read.bytes == data);
      }
    }
  }
  // A clean symbol has no flat patch: nothing is erased.
  SampledModules m;
  Quad placed;
  ASSERT_EQ(SampleSymbol(SoftPicture(truth, scale, 0.8, 50, 200, 8), corners, 20, SamplingStyle{}, m, placed), 1);
  EXPECT_EQ(std::count(m.sureness.begin(), m.sureness.end(), 0), 0);
}

// The page folded along the line through pixel column foldX at the top,
// leaning lean pixels right per row down: past it every row turns down by slope.
LumPicture Folded(const LumPicture& flat, double foldX, double slope, double lean = 0) {
  LumPicture folded = flat;
  const int extra = static_cast<int>(std::ceil(std::max(0.0, slope) * flat.width)) + 1;
  folded.height = flat.height + extra;
  folded.pixels.assign(static_cast<std::size_t>(folded.width * folded.height), flat.pixels.front());
  for (int y = 0; y < folded.height; ++y)
    for (int x = 0; x < folded.width; ++x) {
      const double from = y - std::max(0.0, x + 0.5 - foldX - lean * (y + 0.5)) * slope;
      const int y0 = static_cast<int>(std::floor(from)), y1 = y0 + 1;
      const double f = from - y0;
      auto at = [&](int yy) { return flat.pixels[static_cast<std::size_t>(std::clamp(yy, 0, flat.height - 1) * flat.width + x)]; };
      folded.pixels[static_cast<std::size_t>(y * folded.width + x)] = static_cast<std::uint8_t>(std::lround((1 - f) * at(y0) + f * at(y1)));
    }
  return folded;
}

TEST(ModuleSampling, AFoldBetweenTheAnchorsIsFollowed) {
  // 10-M: alignment patterns at modules 6, 28 and 50; the fold between the
  // first two, where the grid through them is furthest from the page.
  const Bytes data = qr_test::RandomBytes(brelvo_test::SegmentPayload(9, 1) - 3, 61);
  const SampledModules truth = EncodedModules(Segment(1, 4, data, 9, 1), 9, 1);
  const double scale = 3.2;
  // As measured: the grid through the anchors reads 127, 358 and 464
  // modules wrong; followed, 0, 1 and 15.
  struct Case {
    double slope;           // rows turn down by this past the fold
    bool plainWithMargin;   // read with margin through the anchors' grid alone
  };
  for (const Case c : {Case{0.1, true}, Case{0.18, false}, Case{0.25, false}}) {
    const double slope = c.slope;
    SCOPED_TRACE(slope);
    const LumPicture picture = Folded(SoftPicture(truth, scale, 0.7, 50, 200, 6), (4 + 17) * scale, slope);
    const double lo = 4 * scale, hi = (truth.side + 4) * scale, drop = slope * (truth.side - 17) * scale;
    const Quad corners{{{lo, lo}, {hi, lo + drop}, {hi, hi + drop}, {lo, hi}}};
    SampledModules plain, following;
    Quad placed;
    ASSERT_EQ(SampleSymbol(picture, corners, 10, SamplingStyle{}, plain, placed), 1);
    ASSERT_EQ(SampleSymbol(picture, corners, 10, SamplingStyle{.followBends = true}, following, placed), 1);
    OwnDecoding read;
    const bool plainRead = DecodeModules(plain, {}, read) == 1;
    EXPECT_EQ(plainRead && read.withMargin, c.plainWithMargin);
    EXPECT_LE(WrongModules(following, truth), 20);
    ASSERT_EQ(DecodeModules(following, {}, read), 1);
    EXPECT_TRUE(read.withMargin);
    EXPECT_TRUE(read.bytes == data);
  }
}

// A look at the symbol in picture, by our own reading, its corners known.
SymbolLook LookAt(const LumPicture& picture, double scale, int side, int pictureIndex, SymbolRead& alone, bool& read) {
  const double lo = 4 * scale, hi = (side + 4) * scale;
  SymbolLook look;
  read = ReadOwnLook(picture, Quad{{{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}}}, {}, (side - 17) / 4, alone, look) == 1;
  look.picture = pictureIndex;
  return look;
}

// How a bent symbol reads through the ways that came before the timing
// lines and through the timing lines: the fewest modules wrong of each, and
// whether one of each read with margin the symbol's own bytes.
struct BentReading {
  int earlierWrong = 1 << 30, timingWrong = 1 << 30;
  bool earlierWithMargin = false, timingWithMargin = false;
};

BentReading ReadBent(const LumPicture& picture, const Quad& corners, const SampledModules& truth, const Bytes& data) {
  const SamplingStyle earlier[] = {{}, {.followBends = true}, {.fitBlur = true, .followBends = true}, {.pastFolds = true}};
  const SamplingStyle timing[] = {{.timingAnchors = true}, {.followBends = true, .timingAnchors = true}};
  BentReading reading;
  auto read = [&](const SamplingStyle& style, int& wrong, bool& withMargin) {
    SampledModules m;
    Quad placed;
    EXPECT_EQ(SampleSymbol(picture, corners, truth.version, style, m, placed), 1);
    wrong = std::min(wrong, WrongModules(m, truth));
    OwnDecoding decoded;
    if (DecodeModules(m, {}, decoded) == 1 && decoded.withMargin) {
      EXPECT_TRUE(decoded.bytes == data);
      withMargin = true;
    }
  };
  for (const SamplingStyle& style : earlier) read(style, reading.earlierWrong, reading.earlierWithMargin);
  for (const SamplingStyle& style : timing) read(style, reading.timingWrong, reading.timingWithMargin);
  return reading;
}

// The corners of a symbol of scale pixels per module drawn 4 modules in,
// then folded as Folded does it.
Quad FoldedCorners(int side, double scale, double foldX, double slope, double lean) {
  const double lo = 4 * scale, hi = (side + 4) * scale;
  auto down = [&](double x, double y) { return y + std::max(0.0, x - foldX - lean * y) * slope; };
  return Quad{{{lo, down(lo, lo)}, {hi, down(hi, lo)}, {hi, down(hi, hi)}, {lo, down(lo, hi)}}};
}

TEST(ModuleSampling, AFoldThroughTheAnchorsIsFollowedAlongTheTimingLines) {
  // 10-L: alignment patterns at modules 6, 28 and 50. A fold through a
  // column of them puts them where no search near a prediction finds them,
  // and one beside the left timing pattern turns the strip between the
  // finders off the grid; leaning, it meets each row at another column.
  const Bytes data = qr_test::RandomBytes(brelvo_test::SegmentPayload(9, 0) - 3, 61);
  const SampledModules truth = EncodedModules(Segment(1, 4, data, 9, 0), 9, 0);
  const double scale = 3.2;
  struct Case {
    double module;        // where the fold runs at the top, in modules
    double slope;         // rows turn down by this past it
    double lean;          // columns it moves right per row down
    int earlierAtLeast;   // modules wrong by the earlier ways, as measured, with room
    int timingAtMost;     // through the timing lines
  };
  // As measured (fewest wrong, earlier ways / timing lines): 573 / 0,
  // 1334 / 0, 1353 / 68, 195 / 46, 269 / 136.
  const Case cases[] = {
      {28.5, 0.25, 0, 500, 15},   {28.5, 0.35, 0, 1200, 15},   {28.5, 0.35, 0.07, 1200, 100},
      {6.5, 0.25, 0.07, 170, 70}, {6.5, 0.35, 0.07, 230, 180},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "fold at " << c.module << ", slope " << c.slope << ", lean " << c.lean);
    const double foldX = (4 + c.module) * scale;
    const LumPicture picture = Folded(SoftPicture(truth, scale, 0.7, 50, 200, 6), foldX, c.slope, c.lean);
    const BentReading reading = ReadBent(picture, FoldedCorners(truth.side, scale, foldX, c.slope, c.lean), truth, data);
    EXPECT_GE(reading.earlierWrong, c.earlierAtLeast);
    EXPECT_FALSE(reading.earlierWithMargin);
    EXPECT_LE(reading.timingWrong, c.timingAtMost);
    EXPECT_TRUE(reading.timingWithMargin);
  }
}

// The page curled: its rows bow down by bow pixels at the middle of the
// picture, none at its left and right edges.
LumPicture Curled(const LumPicture& flat, double bow) {
  LumPicture curled = flat;
  const int extra = static_cast<int>(std::ceil(bow)) + 1;
  curled.height = flat.height + extra;
  curled.pixels.assign(static_cast<std::size_t>(curled.width * curled.height), flat.pixels.front());
  for (int y = 0; y < curled.height; ++y)
    for (int x = 0; x < curled.width; ++x) {
      const double t = (x + 0.5) / flat.width * 2 - 1;
      const double from = y - bow * (1 - t * t);
      const int y0 = static_cast<int>(std::floor(from)), y1 = y0 + 1;
      const double f = from - y0;
      auto at = [&](int yy) { return flat.pixels[static_cast<std::size_t>(std::clamp(yy, 0, flat.height - 1) * flat.width + x)]; };
      curled.pixels[static_cast<std::size_t>(y * curled.width + x)] = static_cast<std::uint8_t>(std::lround((1 - f) * at(y0) + f * at(y1)));
    }
  return curled;
}

TEST(ModuleSampling, ACurlInsideAVersion40SymbolIsFollowedAlongTheTimingLines) {
  // 40-L, 7 by 7 alignment patterns 28 modules apart: a bow of 6 to 8
  // modules over the symbol's width turns its edges by a tenth and more.
  const Bytes data = qr_test::RandomBytes(brelvo_test::SegmentPayload(39, 0) - 3, 61);
  const SampledModules truth = EncodedModules(Segment(1, 4, data, 39, 0), 39, 0);
  struct Case {
    double scale;
    double bowModules;
  };
  // As measured (fewest wrong, earlier ways / timing lines): 9548 / 0,
  // 4635 / 21, 10069 / 18. A bow of 4 modules the earlier ways still read;
  // one of 10 neither.
  for (const Case c : {Case{3.0, 8}, Case{2.6, 6}, Case{2.6, 8}}) {
    SCOPED_TRACE(testing::Message() << c.scale << " pixels per module, bowed by " << c.bowModules << " modules");
    const double bow = c.bowModules * c.scale;
    const LumPicture picture = Curled(SoftPicture(truth, c.scale, 0.7, 50, 200, 6), bow);
    const double lo = 4 * c.scale, hi = (truth.side + 4) * c.scale;
    auto down = [&](double x, double y) {
      const double t = x / picture.width * 2 - 1;
      return y + bow * (1 - t * t);
    };
    const Quad corners{{{lo, down(lo, lo)}, {hi, down(hi, lo)}, {hi, down(hi, hi)}, {lo, down(lo, hi)}}};
    const BentReading reading = ReadBent(picture, corners, truth, data);
    EXPECT_GE(reading.earlierWrong, 4000);
    EXPECT_FALSE(reading.earlierWithMargin);
    EXPECT_LE(reading.timingWrong, 40);
    EXPECT_TRUE(reading.timingWithMargin);
  }
}

TEST(ModuleSampling, TheTimingLinesAreFollowedWhereverAFoldCarriesThem) {
  const Bytes data = qr_test::RandomBytes(brelvo_test::SegmentPayload(9, 0) - 3, 61);
  const SampledModules truth = EncodedModules(Segment(1, 4, data, 9, 0), 9, 0);
  const double scale = 3.2;
  struct Case {
    double module, slope;
    double within;  // modules from the line's true place, at most
  };
  // Through the middle alignment column the grid as laid misses the top
  // line by over 3 modules, turning sharply there, inside the seven
  // modules each step of the line is judged over; between two columns, by over a module.
  for (const Case c : {Case{28.5, 0.25, 0.5}, Case{17, 0.35, 0.3}}) {
    SCOPED_TRACE(testing::Message() << "fold at " << c.module << ", slope " << c.slope);
    const double foldX = (4 + c.module) * scale;
    const LumPicture picture = Folded(SoftPicture(truth, scale, 0.7, 50, 200, 6), foldX, c.slope);
    SampledGrid grid;
    ASSERT_EQ(SampleGrid(picture, FoldedCorners(truth.side, scale, foldX, c.slope, 0), 10, {}, grid), 1);
    double furthest = 0;
    for (const bool top : {true, false}) {
      std::vector<PlanePoint> offsets;
      ASSERT_EQ(FollowTimingLine(picture, grid.cells, grid.side, top, offsets), 1);
      for (int k = 8; k <= grid.side - 9; ++k) {
        const double u = top ? k + 0.5 : 6.5, v = top ? 6.5 : k + 0.5;
        const Homography& h = grid.cells.maps[static_cast<std::size_t>(grid.cells.cellOf(v) * grid.cells.cells + grid.cells.cellOf(u))];
        const PlanePoint laid = Apply(h, u, v);
        const double x = (4 + u) * scale, y = (4 + v) * scale + c.slope * std::max(0.0, x - foldX);
        const PlanePoint miss{(x - laid.x) / scale, (y - laid.y) / scale};
        furthest = std::max(furthest, std::hypot(miss.x, miss.y));
        const PlanePoint o = offsets[static_cast<std::size_t>(k)];
        EXPECT_LE(std::hypot(o.x - miss.x, o.y - miss.y), c.within) << (top ? "top" : "left") << " line, module " << k;
      }
    }
    EXPECT_GT(furthest, 1.0);
  }
  // Where there is no line to follow, nothing is made up.
  LumPicture blank;
  blank.width = blank.height = 200;
  blank.pixels.assign(200 * 200, 200);
  CellMappings cells;
  cells.lines = {0};
  cells.maps = {Homography{{3, 0, 10, 0, 3, 10, 0, 0, 1}}};
  std::vector<PlanePoint> offsets;
  EXPECT_EQ(FollowTimingLine(blank, cells, 57, true, offsets), 0);
  EXPECT_EQ(offsets.size(), 57u);
  EXPECT_TRUE(std::all_of(offsets.begin(), offsets.end(), [](PlanePoint o) { return o.x == 0 && o.y == 0; }));
}

TEST(ModuleSampling, AFarFinderIsPlacedWhereTheTimingLineEndsNotOnANeighboursLikeness) {
  // Two symbols of a sheet, the quiet zones between them 8 modules: a guess
  // of the first stretched towards the second puts its far finder's search
  // on the second's top left finder. The timing line followed from the top
  // left finder knows where the far one is.
  const Bytes data = qr_test::RandomBytes(brelvo_test::SegmentPayload(29, 0) - 3, 71);
  const SampledModules truth = EncodedModules(Segment(1, 4, data, 29, 0), 29, 0);
  const SampledModules neighbour =
      EncodedModules(Segment(2, 4, qr_test::RandomBytes(brelvo_test::SegmentPayload(29, 0) - 3, 72), 29, 0), 29, 0);
  const double scale = 3.0, side = truth.side;
  const LumPicture first = SoftPicture(truth, scale, 0.7, 50, 200, 6), second = SoftPicture(neighbour, scale, 0.7, 50, 200, 6, 7);
  // The guess reaches this many modules past the symbol, the quiet zones and
  // a finder's width: onto the neighbour's finder.
  const double stretch = 8 + 7;
  for (const bool across : {true, false}) {
    SCOPED_TRACE(across ? "neighbour to the right" : "neighbour below");
    LumPicture sheet;
    sheet.width = across ? 2 * first.width : first.width;
    sheet.height = across ? first.height : 2 * first.height;
    sheet.pixels.resize(static_cast<std::size_t>(sheet.width * sheet.height));
    for (int y = 0; y < sheet.height; ++y)
      for (int x = 0; x < sheet.width; ++x) {
        const bool inFirst = x < first.width && y < first.height;
        const int u = inFirst ? x : across ? x - first.width : x, v = inFirst ? y : across ? y : y - first.height;
        sheet.pixels[static_cast<std::size_t>(y * sheet.width + x)] =
            (inFirst ? first : second).pixels[static_cast<std::size_t>(v * first.width + u)];
      }
    const double lo = 4 * scale, hi = (side + 4) * scale, far = (side + 4 + stretch) * scale;
    const Quad guess = across ? Quad{{{lo, lo}, {far, lo}, {hi, hi}, {lo, hi}}} : Quad{{{lo, lo}, {hi, lo}, {hi, hi}, {lo, far}}};
    SampledModules m;
    Quad placed;
    ASSERT_EQ(SampleSymbol(sheet, guess, truth.version, {.timingAnchors = true}, m, placed), 1);
    const PlanePoint corners[4] = {{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}};
    for (int c = 0; c < 4; ++c) {
      EXPECT_LE(std::hypot(placed.corner[c].x - corners[c].x, placed.corner[c].y - corners[c].y), 1.5 * scale) << "corner " << c;
    }
    // As measured 104 and 837; laid through the likeness, over 2000 and no read.
    EXPECT_LE(WrongModules(m, truth), 1200);
    OwnDecoding decoded;
    ASSERT_EQ(DecodeModules(m, {}, decoded), 1);
    EXPECT_TRUE(decoded.withMargin);
    EXPECT_TRUE(decoded.bytes == data);
  }
}

TEST(LookCombining, ASymbolNoLookReadsWithMarginReadsFromSeveralTogether) {
  const Bytes data = qr_test::RandomBytes(brelvo_test::SegmentPayload(19, 1) - 3, 41);
  const SampledModules truth = EncodedModules(Segment(4, 6, data, 19, 1), 19, 1);
  const double scale = 3.5;
  struct Case {
    const char* name;
    std::vector<LumPicture> pictures;
  };
  std::vector<Case> cases;
  // Glare over a third of the symbol, on its left in one photo and on its right in the other.
  Case glare{"two photos, glare on either side", {}};
  for (const double across : {0.3, 0.7}) {
    glare.pictures.push_back(SoftPicture(truth, scale, 0.8, 50, 200, 8, across < 0.5 ? 7 : 8));
    AddGlare(glare.pictures.back(), scale, truth.side, 0.3, across, 0.5);
  }
  cases.push_back(std::move(glare));
  // Glare over nearly half of it from either side: half of each look's
  // fixed patterns lie under the glare, and the rest tell it is the symbol.
  Case wide{"two photos, glare over nearly half from either side", {}};
  for (const double across : {0.25, 0.75}) {
    wide.pictures.push_back(SoftPicture(truth, scale, 0.8, 50, 200, 8, across < 0.5 ? 9 : 10));
    AddGlare(wide.pictures.back(), scale, truth.side, 0.42, across, 0.5);
  }
  cases.push_back(std::move(wide));
  // Three frames of soft modules, each under strong noise of its own.
  Case frames{"three noisy frames", {}};
  for (const std::uint32_t seed : {1u, 2u, 3u}) frames.pictures.push_back(SoftPicture(truth, 3.0, 1.0, 70, 180, 70, seed));
  cases.push_back(std::move(frames));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double pictureScale = c.pictures.front().width / static_cast<double>(truth.side + 8);
    std::vector<SymbolLook> looks;
    for (std::size_t i = 0; i < c.pictures.size(); ++i) {
      SymbolRead alone;
      bool read = false;
      looks.push_back(LookAt(c.pictures[i], pictureScale, truth.side, static_cast<int>(i), alone, read));
      EXPECT_FALSE(read && alone.own.withMargin) << "picture " << i << " reads alone";
      EXPECT_GE(looks.back().fixedAgreement, kLeastLookAgreement);
    }
    const std::vector<SymbolRead> together = ReadLooksTogether(looks, {});
    ASSERT_EQ(together.size(), 1u);
    EXPECT_TRUE(together[0].bytes == data);
    EXPECT_EQ(together[0].position, 4);
    EXPECT_EQ(together[0].parity, 0x5A);
    EXPECT_TRUE(together[0].own.withMargin);
    EXPECT_EQ(together[0].pass, SearchPass::combinedLooks);
    // The same look twice is one picture: it is not counted again.
    std::vector<SymbolLook> once{looks[0], looks[0]};
    EXPECT_TRUE(ReadLooksTogether(once, {}).empty());
  }
}

TEST(LookCombining, LooksOfDifferentSymbolsOrAgainstAReadingAloneGiveNothing) {
  const double scale = 3.5;
  // A damaged symbol of one sheet, and the clean symbol at the same place of
  // another sheet: the same version, level and position, other bytes.
  const Bytes data = qr_test::RandomBytes(brelvo_test::SegmentPayload(19, 1) - 3, 51);
  const SampledModules damagedTruth = EncodedModules(Segment(2, 6, data, 19, 1), 19, 1);
  Bytes otherSegment(kSegmentCapacity);
  const Bytes other = qr_test::RandomBytes(brelvo_test::SegmentPayload(19, 1) - 3, 52);
  otherSegment.resize(brelvo_test::WriteSegment(2, 6, 0x33, other.data(), static_cast<std::uint32_t>(other.size()), 19, 1,
                                                otherSegment.data()));
  const SampledModules cleanTruth = EncodedModules(otherSegment, 19, 1);
  LumPicture damagedPicture = SoftPicture(damagedTruth, scale, 0.8, 50, 200, 8);
  AddGlare(damagedPicture, scale, damagedTruth.side, 0.3);
  SymbolRead alone;
  bool damagedRead = false, cleanRead = false;
  const SymbolLook damaged = LookAt(damagedPicture, scale, damagedTruth.side, 0, alone, damagedRead);
  const SymbolLook clean = LookAt(SoftPicture(cleanTruth, scale, 0.8, 50, 200, 8), scale, cleanTruth.side, 1, alone, cleanRead);
  EXPECT_FALSE(damagedRead);
  ASSERT_TRUE(cleanRead);
  EXPECT_TRUE(alone.bytes == other);
  EXPECT_EQ(LooksAlike(damaged.modules, clean.modules), 0);
  SampledModules combined;
  EXPECT_EQ(CombineLooks({&damaged.modules, &clean.modules}, combined), 0);
  EXPECT_TRUE(combined.dark.empty());
  SymbolRead read;
  EXPECT_EQ(ReadCombinedLooks({&damaged, &clean}, {}, read), 0);
  EXPECT_TRUE(ReadLooksTogether({damaged, clean}, {}).empty());

  // Two looks at one symbol whose combination reads other bytes than one of
  // them read alone: the combination is refused, whichever is right.
  SymbolLook first = clean, second = clean;
  second.picture = 2;
  EXPECT_EQ(ReadCombinedLooks({&first, &second}, {}, read), 1);
  EXPECT_TRUE(read.bytes == other);
  second.bytes.back() ^= 1;
  EXPECT_EQ(ReadCombinedLooks({&first, &second}, {}, read), 0);
  second = clean;
  second.parity ^= 1;
  EXPECT_EQ(ReadCombinedLooks({&first, &second}, {}, read), 0);
}

}  // namespace
