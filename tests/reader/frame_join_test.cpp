// The camera's frames joined as they come: what each frame adds, under the
// rules that join photos, and the frames of a sheet seen in parts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "cut_record.h"
#include "encoded_sheet.h"
#include "reader/joining/frame_join.h"
#include "support/expected_record.h"

namespace {

using Bytes = std::vector<std::uint8_t>;


std::vector<SymbolRead> Pick(const std::vector<SymbolRead>& symbols, std::initializer_list<int> positions) {
  std::vector<SymbolRead> picked;
  for (int p : positions) picked.push_back(symbols[static_cast<std::size_t>(p)]);
  return picked;
}

TEST(FrameJoin, EachFrameAddsWhatIsMissingUntilTheSequenceIsWholeAndChecked) {
  const Bytes jpeg = reader_test::TinyJpeg();
  const Bytes record = brelvo_test::ExpectedRecord(jpeg);
  const std::vector<SymbolRead> symbols = Cut(record, 40, reader_test::RecordParity(record));
  ASSERT_GE(symbols.size(), 4u);
  const int total = static_cast<int>(symbols.size());
  FrameJoin join;
  EXPECT_EQ(AddToJoin(join, Pick(symbols, {0, 2})), 2);
  ASSERT_EQ(join.sequences.size(), 1u);
  EXPECT_EQ(join.sequences[0].found, (std::vector<int>{0, 2}));
  EXPECT_FALSE(IsWhole(join.sequences[0]));
  // A position seen again with the same bytes adds nothing.
  EXPECT_EQ(AddToJoin(join, Pick(symbols, {2, 0})), 0);
  std::vector<SymbolRead> rest;
  for (int i = 1; i < total; ++i)
    if (i != 2) rest.push_back(symbols[static_cast<std::size_t>(i)]);
  EXPECT_EQ(AddToJoin(join, rest), total - 2);
  ASSERT_EQ(join.sequences.size(), 1u);
  EXPECT_TRUE(join.sequences[0].missing.empty());
  EXPECT_TRUE(join.sequences[0].jpeg == jpeg) << join.sequences[0].problem;
  EXPECT_EQ(join.kept.size(), symbols.size());
}

TEST(FrameJoin, FaultsAreNamedAndSheetsStayApart) {
  const Bytes jpeg = reader_test::TinyJpeg();
  const Bytes record = brelvo_test::ExpectedRecord(jpeg);
  const int parity = reader_test::RecordParity(record);
  const std::vector<SymbolRead> symbols = Cut(record, 40, parity);
  struct FaultCase {
    const char* name;
    int copyPosition;      // a copy of this position with one byte changed; -1 none
    bool wrongParity;      // every header says another parity
    const char* problem;   // how the join names it
  };
  for (const FaultCase c : {FaultCase{"a copy that differs", 1, false, "position 2 read with different bytes"},
                            FaultCase{"a parity that the bytes do not give", -1, true, "parity check failed"}}) {
    SCOPED_TRACE(c.name);
    FrameJoin join;
    std::vector<SymbolRead> frame = symbols;
    if (c.wrongParity)
      for (SymbolRead& s : frame) s.parity = parity ^ 0x5A;
    ASSERT_EQ(AddToJoin(join, frame), static_cast<int>(symbols.size()));
    if (c.copyPosition >= 0) {
      SymbolRead copy = symbols[static_cast<std::size_t>(c.copyPosition)];
      copy.bytes[3] ^= 1;
      EXPECT_EQ(AddToJoin(join, {copy}), 1);
    }
    ASSERT_EQ(join.sequences.size(), 1u);
    EXPECT_FALSE(IsWhole(join.sequences[0]));
    EXPECT_TRUE(join.sequences[0].jpeg.empty());
    EXPECT_NE(join.sequences[0].problem.find(c.problem), std::string::npos) << join.sequences[0].problem;
  }
  // Two sheets of one total but other parities: two sequences, each whole.
  std::vector<SymbolRead> second = Cut(record, 40, parity ^ 0x33);
  FrameJoin join;
  AddToJoin(join, Pick(symbols, {0}));
  AddToJoin(join, Pick(second, {0}));
  ASSERT_EQ(join.sequences.size(), 2u);
  EXPECT_EQ(join.sequences[0].parity, parity);
  EXPECT_EQ(join.sequences[1].parity, parity ^ 0x33);
  EXPECT_EQ(join.sequences[0].found, (std::vector<int>{0}));
  EXPECT_EQ(join.sequences[1].found, (std::vector<int>{0}));
}

// The sheet at kScale pixels per module, of it only the columns from left to right (fractions).
LumPicture SheetPart(const brelvo_test::LumImage& sheet, double left, double right) {
  constexpr int kScale = 4;
  const int x0 = static_cast<int>(left * sheet.width), x1 = static_cast<int>(right * sheet.width);
  LumPicture picture{(x1 - x0 + 16) * kScale, (sheet.height + 16) * kScale, {}};
  picture.pixels.assign(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height), 255);
  for (int y = 0; y < sheet.height * kScale; ++y)
    for (int x = 0; x < (x1 - x0) * kScale; ++x)
      picture.pixels[static_cast<std::size_t>((y + 8 * kScale) * picture.width + x + 8 * kScale)] =
          sheet.pixels[static_cast<std::size_t>(y / kScale * sheet.width + x0 + x / kScale)];
  return picture;
}

TEST(FrameJoin, FramesOfASheetSeenInPartsJoinIntoItsJpeg) {
  const Bytes jpeg = reader_test::TinyJpeg();
  const Bytes record = brelvo_test::ExpectedRecord(jpeg);
  const brelvo_test::LumImage sheet = reader_test::EncodeSheet(record, 2, 1, reader_test::RecordParity(record));
  ASSERT_GT(sheet.width, 0);
  FrameJoin join;
  // The first two columns, then the same again: the second adds nothing and reads
  // first where the first frame showed its symbols.
  const LumPicture left = SheetPart(sheet, 0, 0.7);
  const FrameOutcome first = ReadFrame(left, LibraryReaders{}, join);
  ASSERT_GT(first.added, 0);
  ASSERT_EQ(join.sequences.size(), 1u);
  EXPECT_FALSE(join.sequences[0].missing.empty());
  const FrameOutcome again = ReadFrame(left, LibraryReaders{}, join);
  EXPECT_EQ(again.added, 0);
  ASSERT_FALSE(again.seen.empty());
  EXPECT_EQ(again.seen.front().pass, SearchPass::formerPlace);
  // One symbol read places the sheet; the others it showed before are
  // placed by the grid, not read again.
  EXPECT_EQ(again.read, 1);
  EXPECT_EQ(again.seen.size(), first.seen.size());
  // The last column brings the rest.
  const FrameOutcome right = ReadFrame(SheetPart(sheet, 0.62, 1), LibraryReaders{}, join);
  EXPECT_GT(right.added, 0);
  ASSERT_EQ(join.sequences.size(), 1u);
  EXPECT_TRUE(join.sequences[0].missing.empty());
  EXPECT_TRUE(join.sequences[0].jpeg == jpeg) << join.sequences[0].problem;
  EXPECT_EQ(join.frames, 3);
  // A frame with nothing in it changes nothing.
  LumPicture blank{640, 480, std::vector<std::uint8_t>(640 * 480, 200)};
  EXPECT_EQ(ReadFrame(blank, LibraryReaders{}, join).added, 0);
  EXPECT_EQ(ReadFrame(LumPicture{}, LibraryReaders{}, join).added, 0);
  EXPECT_TRUE(IsWhole(join.sequences[0]));
}

// Two sheets side by side in one frame: after the first is whole the frames
// are still searched, and the second, whose headers give another parity than
// its bytes, is kept apart and named.
TEST(FrameJoin, ASecondSheetBesideAWholeOneIsReadApart) {
  const Bytes jpeg = reader_test::TinyJpeg();
  const Bytes record = brelvo_test::ExpectedRecord(jpeg);
  const std::uint8_t parity = reader_test::RecordParity(record);
  const brelvo_test::LumImage good = reader_test::EncodeSheet(record, 2, 1, parity);
  const brelvo_test::LumImage wrong = reader_test::EncodeSheet(record, 2, 1, static_cast<std::uint8_t>(parity ^ 0x21));
  ASSERT_GT(good.width, 0);
  ASSERT_EQ(wrong.width, good.width);
  brelvo_test::LumImage both{good.width * 2 + 10, good.height, {}};
  both.pixels.assign(static_cast<std::size_t>(both.width) * static_cast<std::size_t>(both.height), 255);
  for (int y = 0; y < good.height; ++y)
    for (int x = 0; x < good.width; ++x) {
      both.pixels[static_cast<std::size_t>(y * both.width + x)] = good.pixels[static_cast<std::size_t>(y * good.width + x)];
      both.pixels[static_cast<std::size_t>(y * both.width + good.width + 10 + x)] = wrong.pixels[static_cast<std::size_t>(y * good.width + x)];
    }
  FrameJoin join;
  // The whole sheet read first, alone, then the two side by side.
  ReadFrame(SheetPart(good, 0, 1), LibraryReaders{}, join);
  ASSERT_EQ(join.sequences.size(), 1u);
  ASSERT_TRUE(IsWhole(join.sequences[0]));
  // A sheet beside whole ones is looked for in one frame of four.
  const LumPicture pair = SheetPart(both, 0, 1);
  int added = 0;
  for (int k = 0; k < 4; ++k) added += ReadFrame(pair, LibraryReaders{}, join).added;
  EXPECT_GT(added, 0);
  ASSERT_EQ(join.sequences.size(), 2u);
  EXPECT_TRUE(join.sequences[0].jpeg == jpeg);
  EXPECT_EQ(join.sequences[1].parity, parity ^ 0x21);
  EXPECT_TRUE(join.sequences[1].missing.empty());
  EXPECT_EQ(join.sequences[1].parityCheck, CheckState::failed);
}

}  // namespace
