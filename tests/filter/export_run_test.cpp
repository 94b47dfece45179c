// The export run end to end: a real JPEG at the temporary path in, and out a
// sheet on the clipboard and the host's command, whose symbols real readers put
// back together byte for byte. Then every way the run can end early, with what
// the user sees and what is left behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "export_fixture.h"
#include "filter/export_run.h"
#include "filter/segment_plan.h"
#include "settings/filter_settings.h"
#include "support/expected_record.h"
#include "test_probes.h"
#include "test_switches.h"

namespace {

using brelvo_test::ExpectedRecord;
using export_test::FileExists;
using export_test::HostCapture;
using export_test::HostWindow;
using export_test::JpegOfLength;

// The JPEG length whose record is recordLength bytes long, or 0 for none.
std::uint32_t JpegLengthFor(std::uint32_t recordLength) {
  for (std::uint32_t digits = 1; digits <= 10; ++digits) {
    if (recordLength < 33 + digits) break;
    const std::uint32_t jpeg = recordLength - 33 - digits;
    if (std::to_string(jpeg).size() == digits) return jpeg;
  }
  return 0;
}

std::uint8_t Parity(const std::vector<std::uint8_t>& record) {
  std::uint8_t parity = 0;
  for (const std::uint8_t byte : record) parity ^= byte;
  return parity;
}

class ExportRunTest : public testing::Test {
 protected:
  void SetUp() override {
    export_test::EmptyTheClipboard();
    AutomationClearMessageBoxes();
    AutomationReleaseAllKeys();
    filterSettings = FilterSettings{};
    ApplyFieldDefaults(filterSettings);
    ASSERT_NE(host_.handle(), nullptr);
    globalBlocks_ = PlatformLiveGlobalBlocks();
    heapBlocks_ = PlatformLiveHeapBlocks();
  }
  void TearDown() override {
    PlatformResetFaults();
    PlatformFailOpenClipboard(false);
    AutomationReleaseAllKeys();
    AutomationClearMessageBoxes();
    export_test::EmptyTheClipboard();
    ExpectNothingHeld();
  }

  // Every way out leaves no block, no bitmap, no context and no open clipboard.
  void ExpectNothingHeld() {
    EXPECT_EQ(PlatformLiveGlobalBlocks(), globalBlocks_);
    EXPECT_EQ(PlatformLiveHeapBlocks(), heapBlocks_);
    EXPECT_EQ(PlatformLiveGdiContexts(), 0);
    EXPECT_EQ(PlatformLiveGdiBitmaps(), OnClipboard());
    EXPECT_EQ(PlatformClipboardIsOpen(), 0);
    EXPECT_EQ(filterState.contentRecord, nullptr);
  }

  static std::int64_t OnClipboard() {
    std::int64_t held = 0;
    if (OpenClipboard(nullptr)) {
      held = GetClipboardData(CF_BITMAP) != nullptr ? 1 : 0;
      CloseClipboard();
    }
    return held;
  }

  // Writes a JPEG whose record is recordLength long; returns its record.
  std::vector<std::uint8_t> PlaceJpegForRecord(std::uint32_t recordLength) {
    const std::vector<std::uint8_t> jpeg = JpegOfLength(JpegLengthFor(recordLength));
    if (jpeg.empty() || !temp_.Write(jpeg)) return {};
    return ExpectedRecord(jpeg);
  }

  // Runs the export and expects the user to see nothing and the host to get
  // nothing, the temporary file gone.
  void ExpectSilentEnd() {
    const DWORD sequence = GetClipboardSequenceNumber();
    ExportRun(host_.handle());
    EXPECT_EQ(capture_.commands, 0);
    EXPECT_TRUE(AutomationMessageBoxes().empty());
    EXPECT_EQ(GetClipboardSequenceNumber(), sequence) << "the clipboard is left as it was";
    EXPECT_FALSE(FileExists(temp_.path()));
    ExpectNothingHeld();
  }

  // Reads every cell of the captured sheet with both readers and the joined
  // sequence with both, against the record.
  void ExpectSheetReadsBack(const std::vector<std::uint8_t>& record, std::int32_t versionIndex,
                            std::int32_t levelIndex) {
    const auto payload = static_cast<std::uint32_t>(symbolPayload(versionIndex, levelIndex));
    const auto count = static_cast<std::uint32_t>((record.size() + payload - 1) / payload);
    const GridShapeResult grid = GridShape(count, versionIndex);
    ASSERT_EQ(capture_.commands, 1);
    ASSERT_EQ(capture_.bitsPerPixel, 32);
    ASSERT_EQ(capture_.width, grid.columns * grid.cell);
    ASSERT_EQ(capture_.height, grid.rows * grid.cell);
    ASSERT_TRUE(capture_.bottomUp);
    const int parity = Parity(record);
    std::vector<brelvo_test::LumImage> cells;
    for (std::uint32_t i = 0; i < count; ++i) {
      SCOPED_TRACE(testing::Message() << "cell " << i);
      const std::uint32_t offset = i * payload;
      const std::vector<std::uint8_t> piece(record.begin() + offset,
                                            record.begin() + std::min<std::size_t>(offset + payload, record.size()));
      cells.push_back(export_test::CellImage(capture_, grid, static_cast<int>(i), 3));
      const auto read = brelvo_test::ReadWithZxing(cells.back(), true);
      ASSERT_EQ(read.size(), 1u) << "zxing-cpp";
      EXPECT_EQ(read[0].sequenceIndex, static_cast<int>(i));
      EXPECT_EQ(read[0].sequenceSize, static_cast<int>(count));
      EXPECT_EQ(read[0].parity, parity);
      EXPECT_EQ(read[0].bytes, piece) << "zxing-cpp";
      const auto zbar = brelvo_test::ReadWithZbar(cells.back());
      ASSERT_EQ(zbar.size(), 1u) << "zbar";
      // zbar puts a spurious 0x00 before a lone piece that is not the first.
      std::vector<std::uint8_t> zbarBytes = zbar[0].bytes;
      if (i > 0 && zbarBytes.size() == piece.size() + 1 && zbarBytes[0] == 0) zbarBytes.erase(zbarBytes.begin());
      EXPECT_EQ(zbarBytes, piece) << "zbar";
    }
    std::vector<std::uint8_t> joined;
    ASSERT_EQ(brelvo_test::ReadMergedWithZxing(cells, true, &joined), 1);
    EXPECT_EQ(joined, record) << "zxing-cpp's merge of the sequence";
    brelvo_test::LumImage whole;
    ASSERT_EQ(brelvo_test::LumFromBgra32(capture_.pixels.data(), capture_.width, capture_.height, capture_.stride, 2,
                                         &whole),
              1);
    const auto zbarWhole = brelvo_test::ReadWithZbar(whole);
    ASSERT_EQ(zbarWhole.size(), 1u) << "zbar joins a complete set in one picture";
    EXPECT_EQ(zbarWhole[0].bytes, record);
  }

  export_test::TempJpegPath temp_;
  HostCapture capture_;
  HostWindow host_{&capture_};
  std::int64_t globalBlocks_ = 0;
  std::int64_t heapBlocks_ = 0;
};

TEST_F(ExportRunTest, TheTypicalExport) {
  const std::vector<std::uint8_t> jpeg = JpegOfLength(3000);
  ASSERT_EQ(jpeg.size(), 3000u);
  ASSERT_TRUE(temp_.Write(jpeg));
  const std::vector<std::uint8_t> record = ExpectedRecord(jpeg);
  ASSERT_EQ(record.size(), 3037u);
  const DWORD before = GetClipboardSequenceNumber();

  ExportRun(host_.handle());

  EXPECT_GT(capture_.clipboardSequence, before) << "the sheet was on the clipboard when the command came";
  EXPECT_EQ(capture_.width, 260);
  EXPECT_EQ(capture_.height, 195);
  EXPECT_EQ(filterState.symbolCount, 12u);
  EXPECT_EQ(filterState.dataCodewords, 274u);
  EXPECT_EQ(filterState.recordLength, 3037u);
  EXPECT_EQ(filterState.parity, Parity(record));
  EXPECT_TRUE(AutomationMessageBoxes().empty());
  EXPECT_FALSE(FileExists(temp_.path()));
  ExpectSheetReadsBack(record, 9, 0);
}

// Versions and levels, each with records of exactly k payloads, one byte more,
// and the 16 payloads that are the most a run takes.
TEST_F(ExportRunTest, EveryVersionAndLevelReadsBackAtTheBoundaries) {
  struct Case {
    std::int32_t version, level;
    std::uint32_t k;  // smallest whole number of payloads a JPEG fits in
  };
  const Case cases[] = {{0, 0, 13}, {8, 0, 1}, {9, 0, 2}, {9, 3, 2}, {24, 2, 1}, {39, 0, 1}, {39, 3, 1}};
  for (const Case& c : cases) {
    const auto payload = static_cast<std::uint32_t>(symbolPayload(c.version, c.level));
    for (const std::uint32_t length : {c.k * payload, c.k * payload + 1, 16 * payload}) {
      SCOPED_TRACE(testing::Message() << "version " << c.version + 1 << " level " << "LMQH"[c.level] << ", record "
                                      << length);
      filterSettings.versionIndex = c.version;
      filterSettings.levelIndex = c.level;
      capture_ = HostCapture{};
      const std::vector<std::uint8_t> record = PlaceJpegForRecord(length);
      ASSERT_EQ(record.size(), length);
      ExportRun(host_.handle());
      EXPECT_FALSE(FileExists(temp_.path()));
      ExpectSheetReadsBack(record, c.version, c.level);
    }
  }
}

TEST_F(ExportRunTest, SeventeenSymbolsEndTheRunSilently) {
  ASSERT_FALSE(PlaceJpegForRecord(16 * 269 + 1).empty());
  ExpectSilentEnd();
}

TEST_F(ExportRunTest, DamagedSettingsEndTheRunSilently) {
  for (const auto& [version, level] : {std::pair{40, 0}, {-1, 0}, {1000000, 0}, {9, 4}, {9, -1}}) {
    SCOPED_TRACE(testing::Message() << version << "," << level);
    filterSettings.versionIndex = version;
    filterSettings.levelIndex = level;
    ASSERT_FALSE(PlaceJpegForRecord(1037).empty());
    ExpectSilentEnd();
  }
}

TEST_F(ExportRunTest, NoTemporaryFileEndsTheRunSilently) { ExpectSilentEnd(); }

// A symbol that fails shows the failure box owned by the host window and
// leaves the clipboard alone; here the workers fail to start one by one.
TEST_F(ExportRunTest, AFailedSymbolShowsTheFailureBox) {
  for (std::uint32_t failing = 1; failing <= 3; ++failing) {
    SCOPED_TRACE(failing);
    ASSERT_FALSE(PlaceJpegForRecord(700).empty());
    const DWORD sequence = GetClipboardSequenceNumber();
    PlatformFailThreadStart(failing);
    ExportRun(host_.handle());
    EXPECT_EQ(PlatformThreadStartFaultTaken(), 1);
    PlatformResetFaults();
    const auto boxes = AutomationMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].owner, host_.handle());
    EXPECT_EQ(boxes[0].text, "なんか失敗");
    EXPECT_EQ(boxes[0].caption, "Brelvo");
    EXPECT_EQ(boxes[0].icon(), MB_ICONERROR);
    EXPECT_EQ(capture_.commands, 0);
    EXPECT_EQ(GetClipboardSequenceNumber(), sequence);
    EXPECT_FALSE(FileExists(temp_.path()));
    ExpectNothingHeld();
    AutomationClearMessageBoxes();
  }
}

TEST_F(ExportRunTest, ShiftShowsTheTimingBoxBeforeTheClipboardChangesAndTheCommand) {
  const std::vector<std::uint8_t> record = PlaceJpegForRecord(1037);
  ASSERT_FALSE(record.empty());
  const DWORD before = GetClipboardSequenceNumber();
  AutomationSetKeyDown(VK_SHIFT, true);
  ExportRun(host_.handle());
  const auto boxes = AutomationMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].owner, nullptr);
  EXPECT_EQ(boxes[0].caption, "time");
  EXPECT_EQ(boxes[0].icon(), MB_ICONERROR);
  unsigned encodingTime = 0;
  ASSERT_EQ(std::sscanf(boxes[0].text.c_str(), "time:%u", &encodingTime), 1) << boxes[0].text;
  EXPECT_EQ(boxes[0].text, "time:" + std::to_string(encodingTime) + " tick:1000");
  EXPECT_EQ(boxes[0].clipboardSequence, before) << "shown before the clipboard changed";
  EXPECT_EQ(capture_.boxesShown, 1u) << "shown before the command";
  ExpectSheetReadsBack(record, 9, 0);
}

TEST_F(ExportRunTest, WithoutShiftThereIsNoTimingBox) {
  const std::vector<std::uint8_t> record = PlaceJpegForRecord(1037);
  AutomationSetKeyDown(VK_CONTROL, true);
  ExportRun(host_.handle());
  EXPECT_TRUE(AutomationMessageBoxes().empty());
  EXPECT_EQ(capture_.commands, 1);
}

// Each allocation of the run fails in turn: the record, the drawing context,
// the sheet, then the symbol bitmaps. Nothing leaks, nothing reaches the host,
// and only a failed symbol shows the failure box.
TEST_F(ExportRunTest, AnAllocationFailingAtEachStepInTurnLeavesNothing) {
  for (std::uint32_t step = 1;; ++step) {
    SCOPED_TRACE(testing::Message() << "allocation " << step);
    ASSERT_LT(step, 64u);
    ASSERT_FALSE(PlaceJpegForRecord(1037).empty());
    const DWORD sequence = GetClipboardSequenceNumber();
    capture_ = HostCapture{};
    PlatformFailAllocation(step);
    ExportRun(host_.handle());
    const bool taken = PlatformAllocationFaultTaken() == 1;
    PlatformResetFaults();
    EXPECT_FALSE(FileExists(temp_.path()));
    if (!taken) {
      EXPECT_EQ(capture_.commands, 1) << "with every allocation granted the run goes through";
      EXPECT_GT(step, 4u) << "the record, context, sheet and at least one symbol come first";
      break;
    }
    EXPECT_EQ(capture_.commands, 0);
    EXPECT_EQ(GetClipboardSequenceNumber(), sequence);
    const auto boxes = AutomationMessageBoxes();
    if (step <= 3) {
      EXPECT_TRUE(boxes.empty()) << "no box before any symbol was encoded";
    } else {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, "なんか失敗");
    }
    AutomationClearMessageBoxes();
    ExpectNothingHeld();
  }
}

TEST_F(ExportRunTest, AnUnavailableClipboardSendsNoCommand) {
  for (const bool heldByAnother : {false, true}) {
    SCOPED_TRACE(heldByAnother ? "held open elsewhere" : "cannot be opened");
    ASSERT_FALSE(PlaceJpegForRecord(1037).empty());
    const DWORD sequence = GetClipboardSequenceNumber();
    {
      const export_test::UnavailableClipboard unavailable(heldByAnother);
      ExportRun(host_.handle());
    }
    EXPECT_EQ(capture_.commands, 0);
    EXPECT_EQ(GetClipboardSequenceNumber(), sequence);
    EXPECT_TRUE(AutomationMessageBoxes().empty());
    EXPECT_FALSE(FileExists(temp_.path()));
    ExpectNothingHeld();
  }
}

}  // namespace
