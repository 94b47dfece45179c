// brelvo-read's pieces on their own: joining symbols into sequences and the
// checks on the joined record, the geometry it relies on, the search with no
// library to ask, its command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "cut_record.h"
#include "encoded_sheet.h"
#include "ordinary_symbols.h"
#include "reader/finding/finder_patterns.h"
#include "reader/finding/picture_search.h"
#include "reader/finding/symbol_geometry.h"
#include "reader/joining/record_check.h"
#include "reader/joining/sequence_join.h"
#include "reader/picture/picture_warp.h"
#include "reader/program/read_options.h"
#include "support/expected_record.h"
#include "support/library_jpeg.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Turns each character into one byte with no terminator added, so "hello" gives five bytes.
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

using brelvo_test::ExpectedRecord;

// The smallest JPEG the library decodes: a gray 8 x 8 baseline picture, made once.
Bytes SmallJpeg() {
  // The lambda runs on the first call, and later calls copy the stored bytes. Because the copy is
  // returned by value, a test may erase, overwrite or insert bytes in its own JPEG without
  // changing what the next test gets.
  static const Bytes jpeg = [] {
    brelvo_test::LibraryJpegOptions options;
    options.width = 8;
    options.height = 8;
    const Bytes row = {10, 40, 80, 120, 160, 200, 230, 250};
    Bytes samples;
    // Eight copies of one row give the 64 samples that an 8 x 8 gray picture needs, one byte a
    // pixel.
    for (int y = 0; y < 8; ++y) samples.insert(samples.end(), row.begin(), row.end());
    return brelvo_test::LibraryJpeg(options, samples);
  }();
  return jpeg;
}

// XORs all the bytes, which is the value the symbols of one sequence share. An empty input gives
// 0, and a pair of equal bytes cancels out. Tests that alter a record call this again on the
// altered bytes, so that the parity check passes and another check has to catch the fault.
std::uint8_t Parity(const Bytes& b) {
  std::uint8_t p = 0;
  for (std::uint8_t v : b) p ^= v;
  return p;
}


// Repeated symbols must be harmless when their bytes agree: the first and last arrive twice here,
// out of order at the end of the list, and still one whole sequence comes out.
TEST(SequenceJoin, AWholeSequenceFromSeveralPicturesJoinsAndPassesEveryCheck) {
  const Bytes record = ExpectedRecord(SmallJpeg());
  std::vector<SymbolRead> symbols = Cut(record, 100, Parity(record), 0);
  // A second picture repeats two symbols byte for byte.
  std::vector<SymbolRead> again = Cut(record, 100, Parity(record), 1);
  symbols.push_back(again[0]);
  symbols.push_back(again.back());
  // The empty second argument means there is no zbar-joined data to fill gaps from, so the JPEG
  // must come from the symbols alone.
  const std::vector<JoinedSequence> joined = JoinSequences(symbols, {});
  ASSERT_EQ(joined.size(), 1u);
  EXPECT_TRUE(IsWhole(joined[0])) << joined[0].problem;
  EXPECT_EQ(joined[0].jpeg, SmallJpeg());
  EXPECT_TRUE(joined[0].missing.empty());
}

// Each case damages one property and keeps the others consistent, so the reported problem can be
// tied to that fault. A faulty sequence is still returned, with its problem text set and its JPEG
// left empty.
TEST(SequenceJoin, EachFaultIsNamed) {
  const Bytes record = ExpectedRecord(SmallJpeg());
  const int parity = Parity(record);
  // The problem field is matched as a substring, so a case gives just the telling part of the
  // message.
  struct Case {
    const char* name;
    std::vector<SymbolRead> symbols;
    const char* problem;
  };
  std::vector<Case> cases;
  {
    auto s = Cut(record, 100, parity);
    s.erase(s.begin() + 1);
    // The first erase moves everything after it down by one, so index 2 now holds the fourth
    // symbol: 1 2 3 4 becomes 1 3 4, then 1 3. That is why the message names positions 2 and 4,
    // counted from 1.
    s.erase(s.begin() + 2);
    cases.push_back({"two missing", s, "missing positions 2, 4"});
  }
  {
    auto s = Cut(record, 100, parity);
    SymbolRead copy = s[2];
    // One flipped bit is enough for the two copies of position 3 to conflict. Every position is
    // present, so the conflict alone must keep the sequence from being whole.
    copy.bytes[5] ^= 1;
    s.push_back(copy);
    cases.push_back({"copies disagree", s, "position 3 read with different bytes"});
  }
  {
    // All the symbols carry the same wrong parity, so they still gather into one sequence. The
    // mismatch shows up when that value is compared with the joined bytes.
    auto s = Cut(record, 100, parity ^ 0x40);
    cases.push_back({"wrong parity", s, "parity check failed"});
  }
  {
    // One body byte more than LNG says.
    Bytes longer(record.begin(), record.end() - 2);
    // The closing ;; was dropped above and is put back after the extra byte. The ending therefore
    // stays well formed, and the length is what disagrees.
    longer.push_back(0x00);
    longer.push_back(';');
    longer.push_back(';');
    cases.push_back({"length", Cut(longer, 100, Parity(longer)), "record check failed: the record's LNG: says"});
  }
  {
    // The length 2 matches the body "hi" and the parity is right, so the refusal rests on how the
    // record starts.
    Bytes other = Text("CNTS:TYPE:text/plain;LNG:2;BODY:hi;;");
    cases.push_back({"not a picture", Cut(other, 10, Parity(other)), "record check failed: the record does not start"});
  }
  {
    Bytes jpeg = SmallJpeg();
    // Drops the second half except the last two bytes. The record is then built around the
    // shortened JPEG, so its length and parity agree and the damage is left for the JPEG check to
    // find.
    jpeg.erase(jpeg.begin() + static_cast<std::ptrdiff_t>(jpeg.size() / 2), jpeg.end() - 2);  // cut, EOI kept
    const Bytes cut = ExpectedRecord(jpeg);
    cases.push_back({"cut JPEG", Cut(cut, 100, Parity(cut)), "JPEG check failed"});
  }
  {
    Bytes jpeg = SmallJpeg();
    // Overwrites the second byte of the end-of-image marker. The size is unchanged, and the record
    // around it is consistent.
    jpeg.back() = 0x00;
    const Bytes noEnd = ExpectedRecord(jpeg);
    cases.push_back({"no EOI", Cut(noEnd, 100, Parity(noEnd)), "end-of-image"});
  }
  {
    // The frame header claims 20000 x 20000 pixels.
    Bytes jpeg = SmallJpeg();
    // Starts past the two-byte start-of-image marker. The bound i + 9 < size keeps the furthest
    // write, at i + 8, inside the buffer.
    for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
      if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
        // In a baseline frame header the marker is followed by two length bytes and one precision
        // byte, so height lies at i + 5 and i + 6, and width at i + 7 and i + 8. High byte first,
        // 0x4E20 is 78 * 256 + 32 = 20000.
        jpeg[i + 5] = jpeg[i + 7] = 0x4E;
        jpeg[i + 6] = jpeg[i + 8] = 0x20;
        break;
      }
    }
    const Bytes huge = ExpectedRecord(jpeg);
    cases.push_back({"huge JPEG", Cut(huge, 100, Parity(huge)), "20000 x 20000 pixels, too many"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<JoinedSequence> joined = JoinSequences(c.symbols, {});
    // Stops here when no sequence came back, since the lines below index the first one.
    ASSERT_EQ(joined.size(), 1u);
    EXPECT_FALSE(IsWhole(joined[0]));
    EXPECT_TRUE(joined[0].jpeg.empty());
    EXPECT_NE(joined[0].problem.find(c.problem), std::string::npos) << joined[0].problem;
  }
}

TEST(SequenceJoin, SequencesSharingATotalStayApartByParity) {
  const Bytes a = ExpectedRecord(SmallJpeg());
  Bytes jpeg = SmallJpeg();
  // The segment goes in right after the start-of-image marker. Its length field of 4 counts its
  // own two bytes plus "hi", so the file remains a valid JPEG with the same pixels but different
  // bytes.
  jpeg.insert(jpeg.begin() + 2, {0xFF, 0xFE, 0x00, 0x04, 'h', 'i'});  // a comment: another picture file
  const Bytes b = ExpectedRecord(jpeg);
  // A precondition of the test. The six inserted bytes XOR to 4, but the digits of the record's
  // length change too and could cancel that, so the difference is checked instead of assumed.
  ASSERT_NE(Parity(a), Parity(b));
  std::vector<SymbolRead> symbols = Cut(a, 110, Parity(a));
  for (const SymbolRead& s : Cut(b, 110, Parity(b))) symbols.push_back(s);
  // The other precondition: with unequal totals the sequences could be told apart without looking
  // at parity. A change to the small JPEG or to the cut size of 110 can break this.
  ASSERT_EQ(symbols.front().total, symbols.back().total);
  const std::vector<JoinedSequence> joined = JoinSequences(symbols, {});
  ASSERT_EQ(joined.size(), 2u);
  // The results are expected in the order in which the sequences' symbols were supplied, a before
  // b.
  EXPECT_EQ(joined[0].jpeg, SmallJpeg());
  EXPECT_EQ(joined[1].jpeg, jpeg);
}

TEST(SequenceJoin, AZbarJoinedSetFillsGapsOnlyWhenItAgrees) {
  const Bytes record = ExpectedRecord(SmallJpeg());
  std::vector<SymbolRead> symbols = Cut(record, 100, Parity(record));
  // Removes the second symbol, which the lists below call index 1: missing and fromZbar count from
  // 0, while the problem messages count positions from 1.
  symbols.erase(symbols.begin() + 1);
  const std::vector<JoinedSequence> filled = JoinSequences(symbols, {record});
  ASSERT_EQ(filled.size(), 1u);
  EXPECT_TRUE(IsWhole(filled[0])) << filled[0].problem;
  // A filled position is recorded, so bytes taken from the joined set can be told from bytes read
  // symbol by symbol.
  EXPECT_EQ(filled[0].fromZbar, std::vector<int>{1});

  Bytes other = record;
  // The changed byte lies in a symbol that was read, not in the gap. The bytes for the gap are
  // still right, yet one disagreement must rule out the whole joined set, so nothing is filled.
  other[0] ^= 0x20;  // disagrees with the first symbol read
  const std::vector<JoinedSequence> kept = JoinSequences(symbols, {other});
  EXPECT_EQ(kept[0].missing, std::vector<int>{1});
  EXPECT_TRUE(kept[0].fromZbar.empty());
}

TEST(SequenceJoin, SymbolsWithoutAHeaderMakeNoSequence) {
  // The header fields keep their defaults, which stand for a symbol belonging to no sequence. It
  // has to be skipped, not returned as a sequence of one.
  SymbolRead plain;
  plain.bytes = Text("hello");
  EXPECT_TRUE(JoinSequences({plain}, {}).empty());
}

TEST(SymbolGeometry, PayloadsAndVersionsMatchTheSegmentLayout) {
  struct Case {
    int version;
    char level;
    int payload;
  };
  // Each payload is the data codewords less the segment overhead. A sequence header takes 20 bits
  // and the byte mode 4; the count takes 8 bits up to version 9 and 16 from version 10. Version
  // 1-L holds 19 codewords and spends 32 bits, leaving 15; version 10-L holds 274 and spends 40
  // bits, leaving 269. Versions 9 and 10 are both listed to cover that step.
  const Case cases[] = {{1, 'L', 15}, {9, 'L', 228}, {10, 'L', 269}, {25, 'Q', 713}, {40, 'L', 2951}, {40, 'H', 1271}};
  for (const Case& c : cases) {
    EXPECT_EQ(SymbolPayload(c.version, c.level), c.payload) << c.version << c.level;
    EXPECT_EQ(VersionOfFullPayload(c.level, c.payload), c.version);
  }
  // The lookup needs an exact match: 269 fills version 10-L, and 270 fills no version at that
  // level, so it gives 0 instead of the next larger one.
  EXPECT_EQ(VersionOfFullPayload('L', 270), 0);
  EXPECT_EQ(DataCodewords(41, 'L'), 0);
  EXPECT_EQ(DataCodewords(1, 'X'), 0);
  // The expected value is the smallest number of columns whose square holds all the symbols: 4 fit
  // in 2 x 2, and 5 need 3 columns.
  const int columns[][2] = {{1, 1}, {2, 2}, {4, 2}, {5, 3}, {9, 3}, {10, 4}, {16, 4}};
  for (const auto& c : columns) EXPECT_EQ(GridColumns(c[0]), c[1]) << c[0];
}

TEST(PictureWarp, AFittedMappingTakesEachPointWhereItBelongs) {
  // Five points give ten equations for the eight unknowns of a homography, so this also covers a
  // fit with more points than it strictly needs.
  const PlanePoint from[5] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {5, 5}};
  Homography truth;
  const double m[9] = {1.2, 0.1, 30, -0.2, 0.9, 40, 0.001, 0.002, 1};
  for (int i = 0; i < 9; ++i) truth.m[i] = m[i];
  PlanePoint to[5];
  for (int i = 0; i < 5; ++i) to[i] = MapPoint(truth, from[i]);
  Homography fitted;
  ASSERT_EQ(FitHomography(from, to, 5, fitted), 1);
  // The fit is judged by where it sends a point that took no part in it, since a homography's
  // coefficients are fixed only up to a common factor.
  const PlanePoint probe = MapPoint(fitted, {3, 7}), expected = MapPoint(truth, {3, 7});
  EXPECT_NEAR(probe.x, expected.x, 1e-6);
  EXPECT_NEAR(probe.y, expected.y, 1e-6);
  // Points on one line leave the mapping undetermined, and three points give only six equations.
  // Both must be refused with 0.
  const PlanePoint line[4] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
  EXPECT_EQ(FitHomography(line, line, 4, fitted), 0);
  EXPECT_EQ(FitHomography(from, to, 3, fitted), 0);
}

TEST(PictureWarp, ThresholdingComparesEachPixelWithItsNeighbourhoodMean) {
  LumPicture p;
  p.width = 37;
  p.height = 23;
  // A fixed seed and unsigned arithmetic that wraps at 32 bits give the same noise on every run.
  // The top byte is used because the low bits of such a generator repeat with short periods.
  std::uint32_t state = 7;
  for (int i = 0; i < p.width * p.height; ++i) {
    state = state * 1664525u + 1013904223u;
    p.pixels.push_back(static_cast<std::uint8_t>(state >> 24));
  }
  // Radius 1 gives small windows, clipped at the borders. Radius 40 exceeds both sides of the 37 x
  // 23 picture, so every window is then the whole picture.
  for (int radius : {1, 3, 12, 40}) {
    const LumPicture t = ThresholdPicture(p, radius);
    ASSERT_EQ(t.pixels.size(), p.pixels.size());
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) {
        double sum = 0;
        // Counts the pixels really summed, since the window is clipped at the edges: at a corner
        // with radius 1 it holds 4 pixels, not 9.
        int n = 0;
        for (int yy = std::max(0, y - radius); yy <= std::min(p.height - 1, y + radius); ++yy)
          for (int xx = std::max(0, x - radius); xx <= std::min(p.width - 1, x + radius); ++xx, ++n) sum += p.pixels[static_cast<std::size_t>(yy * p.width + xx)];
        const std::uint8_t v = p.pixels[static_cast<std::size_t>(y * p.width + x)];
        // A pixel turns black when it is more than 8 below the mean of its window, itself
        // included, or darker than 80 outright. With a mean of 150, 141 turns black and 142 stays
        // white, while 79 is black whatever surrounds it.
        const std::uint8_t expected = (v < sum / n - 8 || v < 80) ? 0 : 255;
        ASSERT_EQ(t.pixels[static_cast<std::size_t>(y * p.width + x)], expected) << radius << " at " << x << "," << y;
      }
  }
}

// A symbol's three finder patterns (of version 3, 29 modules a side, unless
// told) on white, at scale pixels per module, turned a quarter turn `turns`
// times; with its timing patterns between them when timed; every dark
// module grown by bleed pixels all round, as blur and a threshold grow them.
LumPicture FinderPicture(int scale, int turns, bool timed = false, int version = 3, int bleed = 0) {
  // Version 3 gives 17 + 12 = 29 modules, and 37 with the four-module quiet zone on both sides, so
  // at scale 3 the picture is 111 pixels square.
  const int kSide = 17 + 4 * version, kQuiet = 4, kFull = kSide + 2 * kQuiet;
  LumPicture p;
  p.width = p.height = kFull * scale;
  p.pixels.assign(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height), 255);
  auto finderDark = [](int r, int c) {
    // Distance from the centre module, counted in square rings. Rings 0 and 1 form the dark 3 x 3
    // core, ring 2 is the light gap and ring 3 the dark border, so a scan through the middle sees
    // runs of 1, 1, 3, 1, 1.
    const int ring = std::max(std::abs(r - 3), std::abs(c - 3));
    return ring != 2;
  };
  for (int r = 0; r < kSide; ++r)
    for (int c = 0; c < kSide; ++c) {
      bool dark = false;
      if (r < 7 && c < 7) dark = finderDark(r, c);
      if (r < 7 && c >= kSide - 7) dark = finderDark(r, c - (kSide - 7));
      if (r >= kSide - 7 && c < 7) dark = finderDark(r - (kSide - 7), c);
      // Row 6 and column 6 alternate between the patterns, leaving out the light module beside
      // each one. At 29 modules they run from 8 to 20, dark at both ends.
      if (timed && ((r == 6 && c >= 8 && c < kSide - 8) || (c == 6 && r >= 8 && r < kSide - 8))) dark = (r + c) % 2 == 0;
      if (!dark) continue;
      int rr = r, cc = c;
      for (int t = 0; t < turns; ++t) {
        // One clockwise quarter turn sends row r, column c to row c, column side - 1 - r. The old
        // row has to be kept because it is overwritten before the column needs it. The top left
        // corner (0, 0) goes to (0, 28), the top right.
        const int old = rr;
        rr = cc;
        cc = kSide - 1 - old;
      }
      for (int y = 0; y < scale; ++y)
        for (int x = 0; x < scale; ++x)
          p.pixels[static_cast<std::size_t>(((rr + kQuiet) * scale + y) * p.width + (cc + kQuiet) * scale + x)] = 0;
    }
  if (bleed == 0) return p;
  // Growth is read from the original and written to a copy. In a single buffer, freshly darkened
  // pixels would spread again and the bleed would exceed the requested width.
  LumPicture grown = p;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      for (int dy = -bleed; dy <= bleed; ++dy)
        for (int dx = -bleed; dx <= bleed; ++dx) {
          const int yy = std::clamp(y + dy, 0, p.height - 1), xx = std::clamp(x + dx, 0, p.width - 1);
          if (p.pixels[static_cast<std::size_t>(yy * p.width + xx)] == 0) grown.pixels[static_cast<std::size_t>(y * p.width + x)] = 0;
        }
  return grown;
}

TEST(FinderPatterns, ThreePatternsMakeOneSymbolWithItsCornersInItsOwnOrder) {
  for (int turns = 0; turns < 4; ++turns) {
    SCOPED_TRACE(turns);
    const int scale = 3;
    const std::vector<FinderPattern> patterns = FindFinderPatterns(FinderPicture(scale, turns));
    ASSERT_EQ(patterns.size(), 3u);
    for (const FinderPattern& f : patterns) EXPECT_NEAR(f.module, scale, 0.5);
    const std::vector<FinderTriple> triples = GroupFinderPatterns(patterns);
    ASSERT_EQ(triples.size(), 1u);
    // Each quarter turn clockwise moves every corner on to the next place.
    const double lo = 4 * scale, hi = (4 + 29) * scale;
    const PlanePoint upright[4] = {{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}};
    for (int i = 0; i < 4; ++i) {
      // Corner 0 is the symbol's own top left, and the list runs clockwise. After one turn it is
      // expected at upright[1], the picture's top right.
      const PlanePoint expected = upright[(i + turns) % 4];
      EXPECT_NEAR(triples[0].corners.corner[i].x, expected.x, 2.0) << "corner " << i;
      EXPECT_NEAR(triples[0].corners.corner[i].y, expected.y, 2.0) << "corner " << i;
    }
  }
}

TEST(FinderPatterns, TriplesWithTimingPatternsBetweenThemComeFirst) {
  for (int turns = 0; turns < 4; ++turns) {
    SCOPED_TRACE(turns);
    for (int scale : {3, 5}) {
      SCOPED_TRACE(scale);
      const LumPicture timed = FinderPicture(scale, turns, true), bare = FinderPicture(scale, turns);
      const std::vector<FinderTriple> withTiming = GroupFinderPatterns(FindFinderPatterns(timed));
      const std::vector<FinderTriple> without = GroupFinderPatterns(FindFinderPatterns(bare));
      ASSERT_EQ(withTiming.size(), 1u);
      ASSERT_EQ(without.size(), 1u);
      EXPECT_GE(TimingEvidence(timed, withTiming[0]), 0.9);
      // Finders alone, as chance puts neighbours' patterns together, show none.
      EXPECT_LE(TimingEvidence(bare, without[0]), 0.1);
    }
  }
  // Ranked against each other on the timed picture, the outline whose arms
  // run through the timing patterns comes before one a module off them.
  const LumPicture timed = FinderPicture(4, 0, true);
  std::vector<FinderTriple> triples = GroupFinderPatterns(FindFinderPatterns(timed));
  ASSERT_EQ(triples.size(), 1u);
  FinderTriple off = triples[0];
  // Four pixels are one module at this scale, so the horizontal arm leaves the timing row and the
  // vertical one falls out of step with its alternation.
  for (FinderPattern& f : off.finder) f.centre.y += 4;
  // The shifted outline goes in first, so the ranking has to reorder the pair for the test to
  // pass.
  std::vector<FinderTriple> ranked = {off, triples[0]};
  RankByTiming(timed, ranked);
  EXPECT_NEAR(ranked[0].finder[0].centre.y, triples[0].finder[0].centre.y, 0.01);
}

TEST(FinderPatterns, TheVersionComesFromModulesMeasuredAcrossThePatternsWhateverTheBleed) {
  struct Case {
    int version, scale, turns, bleed;
  };
  // Grown by a pixel a side, a 4-pixel module measures 30/7 along a scan
  // row: 177 modules would come out as 165, version 37. A 5-pixel one
  // measures 37/7, and an upright version 25 half-way between versions 23
  // and 24: still a symbol.
  const Case cases[] = {{3, 3, 0, 0}, {20, 3, 1, 0}, {40, 4, 0, 1}, {40, 4, 3, 1}, {25, 4, 2, 1}, {25, 5, 0, 1}, {40, 3, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << c.version << ", " << c.scale << " px, bleed " << c.bleed);
    const LumPicture picture = FinderPicture(c.scale, c.turns, false, c.version, c.bleed);
    const std::vector<FinderTriple> triples = GroupFinderPatterns(FindFinderPatterns(picture));
    ASSERT_EQ(triples.size(), 1u);
    if (c.bleed > 0) {
      // Confirms that the bleed really inflates the plain module size, without which the version
      // check would prove little. The bounds are close: 30/7 is about 4.29 against 4.2, and 37/7
      // about 5.29 against 5.25.
      EXPECT_GT(triples[0].module, 1.05 * c.scale);
    }
    EXPECT_EQ(VersionFromFinders(picture, triples[0]), c.version);
  }
  // Without a pattern's outline to measure, no version.
  LumPicture blank = FinderPicture(4, 0);
  const std::vector<FinderTriple> triples = GroupFinderPatterns(FindFinderPatterns(blank));
  ASSERT_EQ(triples.size(), 1u);
  // The triple was found before the picture is wiped, so its positions are plausible but nothing
  // is left there to measure.
  std::fill(blank.pixels.begin(), blank.pixels.end(), 255);
  EXPECT_EQ(VersionFromFinders(blank, triples[0]), 0);
}

TEST(FinderPatterns, TwoPatternsOrAWrongAngleMakeNoSymbol) {
  std::vector<FinderPattern> patterns = FindFinderPatterns(FinderPicture(4, 0));
  ASSERT_EQ(patterns.size(), 3u);
  patterns.pop_back();
  EXPECT_TRUE(GroupFinderPatterns(patterns).empty());
  // Three in a row are no corner.
  const std::vector<FinderPattern> line = {{{10, 10}, 2, 6}, {{70, 10}, 2, 6}, {{130, 10}, 2, 6}};
  EXPECT_TRUE(GroupFinderPatterns(line).empty());
  LumPicture blank;
  blank.width = blank.height = 50;
  blank.pixels.assign(2500, 255);
  EXPECT_TRUE(FindFinderPatterns(blank).empty());
}

TEST(ReadCommandLine, OptionsAndRefusals) {
  // The last field has two uses: the expected output path when ok is 1, and a part of the error
  // message when ok is 0.
  struct Case {
    std::vector<const char*> words;
    int ok;
    const char* outputOrError;
  };
  const Case cases[] = {
      {{"a.png"}, 1, ""},
      {{"a.png", "b.jpg", "-o", "x.jpg", "--json"}, 1, "x.jpg"},
      {{"a.png", "-o", "-"}, 1, "-"},
      {{"--", "-odd.png"}, 1, ""},
      {{}, 0, "no picture given"},
      {{"a.png", "-o"}, 0, "-o needs"},
      {{"a.png", "-o", "x", "-o", "y"}, 0, "twice"},
      {{"a.png", "-o", "-", "--json"}, 0, "standard output"},
      {{"a.png", "--scale"}, 0, "unknown option --scale"},
  };
  for (const Case& c : cases) {
    // The program name fills argv[0], as in a real call, so the empty case still passes one word.
    std::vector<const char*> argv{"brelvo-read"};
    argv.insert(argv.end(), c.words.begin(), c.words.end());
    // A fresh object for each case keeps an output path set by one command line from showing up in
    // the next.
    ReadOptions options;
    std::string error;
    const int ok = ParseReadCommandLine(static_cast<int>(argv.size()), argv.data(), options, error);
    EXPECT_EQ(ok, c.ok) << error;
    if (ok) {
      EXPECT_EQ(options.outputPath, c.outputOrError);
    } else {
      EXPECT_NE(error.find(c.outputOrError), std::string::npos) << error;
    }
  }
  // The folder and only the last extension are dropped, so the inner dot of sheet.one survives. A
  // lone "-" gives no usable name and becomes "picture".
  EXPECT_EQ(DefaultJpegPath("/photos/sheet.one.png"), "sheet.one-read.jpg");
  EXPECT_EQ(DefaultJpegPath("sheet"), "sheet-read.jpg");
  EXPECT_EQ(DefaultJpegPath("-"), "picture-read.jpg");
}

// The reader's library alone, as a build without zxing-cpp and zbar has it:
// sheets of our encoder are found by their finder patterns and grid, read by
// our own decoding and joined back into the JPEG.
TEST(ReaderLibraryAlone, SheetsOfOurEncoderReadWithoutTheLibraries) {
  struct SheetCase {
    std::int32_t versionIndex;
    int level;
  };
  const Bytes jpeg = reader_test::TinyJpeg();
  const Bytes record = ExpectedRecord(jpeg);
  for (const SheetCase c : {SheetCase{0, 0}, SheetCase{2, 1}}) {
    SCOPED_TRACE("version " + std::to_string(c.versionIndex + 1) + ", level " + std::to_string(c.level));
    const brelvo_test::LumImage sheet = reader_test::EncodeSheet(record, c.versionIndex, c.level, reader_test::RecordParity(record));
    // Ends the case when no sheet was made, since everything after it needs pixels.
    ASSERT_GT(sheet.width, 0);
    constexpr int kScale = 4;
    LumPicture picture{sheet.width * kScale, sheet.height * kScale, {}};
    // Enlarges by repetition: integer division maps picture pixels 0 to 3 onto sheet pixel 0, 4 to
    // 7 onto 1, and so on. Pixels are appended row by row, so this loop order is what puts them in
    // the right places.
    for (int y = 0; y < picture.height; ++y)
      for (int x = 0; x < picture.width; ++x)
        picture.pixels.push_back(sheet.pixels[static_cast<std::size_t>(y / kScale * sheet.width + x / kScale)]);
    PictureFindings findings;
    SearchPicture(picture, 0, LibraryReaders{}, findings);
    ASSERT_FALSE(findings.symbols.empty());
    // With an empty LibraryReaders, every symbol has to be credited to our own decoding.
    for (const SymbolRead& symbol : findings.symbols) EXPECT_EQ(symbol.reader, SymbolReader::own);
    const std::vector<JoinedSequence> sequences = JoinSequences(findings.symbols, findings.zbarJoined);
    ASSERT_EQ(sequences.size(), 1u);
    EXPECT_TRUE(sequences[0].missing.empty());
    EXPECT_TRUE(sequences[0].jpeg == jpeg) << sequences[0].problem;
  }
}

}  // namespace

namespace {

// Copies the generated page into the picture type that the finder and the search take. The pixels
// are carried over unchanged, already at the requested scale.
LumPicture PageOf(int symbols, int scale) {
  const brelvo_test::LumImage page = reader_test::OrdinarySymbols(symbols, scale);
  LumPicture picture;
  picture.width = page.width;
  picture.height = page.height;
  picture.pixels = page.pixels;
  return picture;
}

}  // namespace

// A page of ordinary symbols in a square grid of 33-module cells: every
// symbol is outlined where it lies, and a page past what sheets hold is
// neither grouped nor searched.
TEST(FinderPatterns, APageOfSymbolsIsOutlinedSymbolBySymbolUpToTheCap) {
  // The side of 25 modules is version 2, and four light modules on each side make the cell 33.
  // Twenty symbols need 5 columns, since 4 x 4 holds only 16.
  constexpr int kSymbols = 20, kScale = 3, kColumns = 5, kCell = 33, kSide = 25;
  // Starts out true, so the check below passes only if the grouping call itself clears it.
  bool tooMany = true;
  const std::vector<FinderTriple> triples = GroupFinderPatterns(FindFinderPatterns(PageOf(kSymbols, kScale)), &tooMany);
  EXPECT_FALSE(tooMany);
  for (int i = 0; i < kSymbols; ++i) {
    SCOPED_TRACE(i);
    // Symbol 7 sits in column 2, row 1: left is (66 + 4) * 3 = 210, top is (33 + 4) * 3 = 111, and
    // the side is 75 pixels.
    const double left = (i % kColumns * kCell + 4) * kScale, top = (i / kColumns * kCell + 4) * kScale, side = kSide * kScale;
    const PlanePoint corners[4] = {{left, top}, {left + side, top}, {left + side, top + side}, {left, top + side}};
    // Looks for a match among the triples instead of counting them, because patterns of
    // neighbouring symbols can also form squares. Corners are compared in order, each within two
    // modules, or 6 pixels.
    const bool outlined = std::any_of(triples.begin(), triples.end(), [&](const FinderTriple& t) {
      for (int k = 0; k < 4; ++k) {
        if (std::hypot(t.corners.corner[k].x - corners[k].x, t.corners.corner[k].y - corners[k].y) > 2 * kScale) return false;
      }
      return true;
    });
    EXPECT_TRUE(outlined);
  }
  // Fifty in rows and columns outline tens of thousands of squares between them.
  EXPECT_TRUE(GroupFinderPatterns(FindFinderPatterns(PageOf(50, 4)), &tooMany).empty());
  // The empty result alone could mean that nothing was found; the flag tells a page over the cap
  // from a page without symbols.
  EXPECT_TRUE(tooMany);
}

TEST(PictureSearch, APageOfManySymbolsStopsTheSearchAndAFewAreReadAsNoSheets) {
  struct Case {
    int symbols;
    bool stopped;
  };
  // Twenty lies under the cap, fifty is already past it and a thousand far past. A stopped search
  // must set the flag and report no symbols at all, not a partial list.
  for (const Case c : {Case{20, false}, Case{50, true}, Case{1000, true}}) {
    SCOPED_TRACE(c.symbols);
    PictureFindings findings;
    SearchPicture(PageOf(c.symbols, 4), 0, LibraryReaders{}, findings);
    EXPECT_EQ(findings.tooManyOutlines, c.stopped);
    // Our own reading alone reads every one of a few, none with a header.
    EXPECT_EQ(findings.symbols.size(), c.stopped ? 0u : static_cast<std::size_t>(c.symbols));
    // Without headers these symbols join into no sequence, so an ordinary page is not mistaken for
    // a sheet. For the stopped pages the list is empty and this holds trivially.
    EXPECT_TRUE(std::none_of(findings.symbols.begin(), findings.symbols.end(), [](const SymbolRead& s) { return HasHeader(s); }));
  }
}
