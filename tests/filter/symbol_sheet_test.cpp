// The symbol sheet: its header, the grid the symbols land in, white empty cells
// and quiet zones, the release of every symbol bitmap, and the hand-off.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <random>
#include <vector>

#include "export_fixture.h"
#include "filter/content_record.h"
#include "filter/grid_shape.h"
#include "filter/segment_plan.h"
#include "filter/symbol_sheet.h"
#include "test_probes.h"
#include "test_switches.h"

namespace {

using export_test::HostCapture;
using export_test::HostWindow;
using export_test::SheetPixel;

// Tests share one leak check: whatever a body does with sheets, symbol bitmaps and the clipboard,
// TearDown expects no live GDI object and as many global blocks as at the start. A bitmap on the
// clipboard counts as live, so the clipboard is emptied before the counts are read.
class SheetTest : public testing::Test {
 protected:
  void SetUp() override { export_test::EmptyTheClipboard(); }
  void TearDown() override {
    // Lifted first, because the clipboard has to be opened before it can be emptied.
    PlatformFailOpenClipboard(false);
    export_test::EmptyTheClipboard();
    EXPECT_EQ(PlatformLiveGdiBitmaps(), 0);
    EXPECT_EQ(PlatformLiveGdiContexts(), 0);
    EXPECT_EQ(PlatformLiveGlobalBlocks(), globalBlocks_);
  }
  // Taken when the fixture is constructed, before SetUp and the test body, so blocks that already
  // exist do not count as leaks.
  std::int64_t globalBlocks_ = PlatformLiveGlobalBlocks();
};

// A plan of count symbols at versionIndex, level L, encoded; its record stays alive.
struct EncodedPlan {
  std::vector<std::uint8_t> record;
  SegmentPlan plan{};
  EncodedPlan(std::uint32_t count, std::int32_t versionIndex) {
    const auto payload = static_cast<std::uint32_t>(symbolPayload(versionIndex, 0));
    // All symbols but the last are full and the last is a little over half full, so exactly count
    // are needed. With a payload of 100 and a count of 3 this is 2 * 100 + 50 + 1 = 251 bytes.
    const std::uint32_t length = (count - 1) * payload + payload / 2 + 1;
    record.resize(length + 1);
    // Seeded with the count, so a failing case gets the same bytes on each run.
    std::mt19937 random(count);
    for (std::uint32_t i = 0; i < length; ++i) record[i] = static_cast<std::uint8_t>(random());
    // A closing zero that the length given to the planner leaves out.
    record[length] = 0;
    const ContentRecord view{record.data(), length};
    if (PlanSegments(&view, versionIndex, 0, &plan) == count) EncodeAllSymbols(&plan);
  }
  // A copy of bitmap i as it was before the sheet took it.
  std::vector<std::uint8_t> Copy(std::uint32_t i) const {
    // Only works before DrawSymbols, which frees the block and overwrites its handle in the plan.
    const HGLOBAL block = plan.bitmaps[i];
    const auto* bytes = static_cast<const std::uint8_t*>(GlobalLock(block));
    std::vector<std::uint8_t> copy(bytes, bytes + GlobalSize(block));
    GlobalUnlock(block);
    return copy;
  }
};

// Reads the sheet's section the way a host does.
HostCapture CaptureSheet(const SymbolSheet& sheet) {
  HostCapture capture;
  // The address reported for the section must be the sheet's own pixel pointer, so that what is
  // read here is the memory the sheet refers to.
  EXPECT_EQ(export_test::CaptureSection(sheet.bitmap, &capture), sheet.pixels);
  return capture;
}

TEST_F(SheetTest, CreatedWhiteWithTheHeaderOfTheGrid) {
  struct Case {
    std::uint32_t count;
    std::int32_t version, width, height;
  };
  // A cell is the symbol plus 4 white pixels on each side: 21 + 8 = 29 at index 0, 65 at index 9,
  // 185 at index 39. Five symbols at index 0 take 3 columns by 2 rows, hence 87 by 58; twelve at
  // index 9 take 4 by 3, hence 260 by 195.
  const Case cases[] = {{1, 9, 65, 65}, {3, 0, 58, 58}, {5, 0, 87, 58}, {12, 9, 260, 195}, {16, 39, 740, 740}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    SymbolSheet sheet{};
    ASSERT_EQ(CreateSymbolSheet(GridShape(c.count, c.version), &sheet), 1);
    DIBSECTION section{};
    // The full size comes back only for a DIB section; a plain bitmap would fill just the smaller
    // BITMAP part.
    ASSERT_EQ(GetObjectA(sheet.bitmap, sizeof section, &section), static_cast<int>(sizeof section));
    EXPECT_EQ(section.dsBmih.biWidth, c.width);
    EXPECT_EQ(section.dsBmih.biHeight, c.height) << "positive: rows bottom-up";
    EXPECT_EQ(section.dsBmih.biBitCount, 32);
    EXPECT_EQ(section.dsBmih.biCompression, BI_RGB);
    EXPECT_EQ(section.dsBmih.biXPelsPerMeter, 2000);
    EXPECT_EQ(section.dsBmih.biYPelsPerMeter, 2000);
    // Rows of 32-bit pixels need no padding. The size is asserted before the loop, which reads
    // that many bytes.
    const std::size_t bytes = static_cast<std::size_t>(c.width) * c.height * 4;
    ASSERT_EQ(section.dsBmih.biSizeImage, bytes);
    for (std::size_t i = 0; i < bytes; ++i) ASSERT_EQ(sheet.pixels[i], 0xFF) << i;
    ReleaseSymbolSheet(&sheet);
    EXPECT_EQ(sheet.bitmap, nullptr);
  }
}

TEST_F(SheetTest, NothingIsLeftWhenCreationFails) {
  SymbolSheet sheet{};
  EXPECT_EQ(CreateSymbolSheet(GridShape(0, 9), &sheet), 0);
  // Fails the first allocation, then the second. The fault must be reported as taken, or the 0
  // could have another cause; both handles must be null whichever step failed.
  for (std::uint32_t step = 1; step <= 2; ++step) {
    PlatformFailAllocation(step);
    EXPECT_EQ(CreateSymbolSheet(GridShape(4, 9), &sheet), 0) << step;
    EXPECT_EQ(PlatformAllocationFaultTaken(), 1) << step;
    EXPECT_EQ(sheet.dc, nullptr);
    EXPECT_EQ(sheet.bitmap, nullptr);
  }
  PlatformResetFaults();
}

// Every cell holds its symbol pixel for pixel, in rows from the top; cells
// without a symbol stay white; each bitmap is freed.
TEST_F(SheetTest, SymbolsLandInTheirCellsAndAreFreed) {
  struct Case {
    std::uint32_t count;
    std::int32_t version;
  };
  // Three symbols in a 2 by 2 grid and five in a 3 by 2 grid leave one cell empty each; one and
  // sixteen fill their grids.
  for (const Case& c : {Case{1, 9}, Case{3, 0}, Case{5, 0}, Case{16, 39}}) {
    SCOPED_TRACE(testing::Message() << c.count << " symbols, version index " << c.version);
    EncodedPlan encoded(c.count, c.version);
    ASSERT_EQ(encoded.plan.succeeded, 1);
    std::vector<brelvo_test::LumImage> expected(c.count);
    // The expected pixels are copied out now, since drawing frees the blocks.
    for (std::uint32_t i = 0; i < c.count; ++i) {
      const std::vector<std::uint8_t> block = encoded.Copy(i);
      ASSERT_EQ(brelvo_test::LumFromDib1(block.data(), block.size(), 1, &expected[i]), 1);
    }
    const GridShapeResult grid = GridShape(c.count, c.version);
    SymbolSheet sheet{};
    ASSERT_EQ(CreateSymbolSheet(grid, &sheet), 1);
    ASSERT_EQ(DrawSymbols(&sheet, &encoded.plan), 1);
    for (std::uint32_t i = 0; i < c.count; ++i) EXPECT_EQ(encoded.plan.bitmaps[i], kSymbolBitmapFailure);
    EXPECT_EQ(PlatformLiveGlobalBlocks(), globalBlocks_) << "every symbol bitmap freed";

    const HostCapture picture = CaptureSheet(sheet);
    ASSERT_EQ(picture.width, grid.columns * grid.cell);
    for (int y = 0; y < picture.height; ++y) {
      for (int x = 0; x < picture.width; ++x) {
        // Integer division picks the row, then the column. With 29-pixel cells in 3 columns, x 60
        // and y 30 give 1 * 3 + 2 = 5, the empty cell when the count is 5.
        const auto index = static_cast<std::uint32_t>(y / grid.cell * grid.columns + x / grid.cell);
        const std::uint32_t pixel = SheetPixel(picture, x, y);
        if (index >= c.count) {
          ASSERT_EQ(pixel, 0xFFFFFFFFu) << "empty cell at " << x << "," << y;
          continue;
        }
        const brelvo_test::LumImage& symbol = expected[index];
        const std::uint8_t lum = symbol.pixels[(y % grid.cell) * symbol.width + x % grid.cell];
        // A drawn pixel is compared without its top byte, while an empty cell must keep all four
        // bytes at 0xFF.
        ASSERT_EQ(pixel & 0xFFFFFF, lum == 0 ? 0u : 0xFFFFFFu) << "cell " << index << " at " << x << "," << y;
      }
    }
    // Neighbours are 8 white pixels apart: the last dark column of one finder
    // pattern and the first of the next, along a finder row and column.
    for (int border = grid.cell; border < picture.width; border += grid.cell) {
      // For a border at 29, column 24 is the last dark one of the left symbol, 25 to 32 are white
      // and 33 starts the next symbol. Row 4 is the top row of the finder patterns.
      EXPECT_EQ(SheetPixel(picture, border - 5, 4) & 0xFFFFFF, 0u);
      for (int x = border - 4; x < border + 4; ++x) EXPECT_EQ(SheetPixel(picture, x, 4) & 0xFFFFFF, 0xFFFFFFu);
      // The right-hand cell of the first row may hold no symbol, and then has no dark pixel to
      // find.
      if (c.count > 1 && static_cast<int>(c.count) > border / grid.cell) {
        EXPECT_EQ(SheetPixel(picture, border + 4, 4) & 0xFFFFFF, 0u);
      }
    }
    if (grid.rows > 1) {
      const int border = grid.cell;
      EXPECT_EQ(SheetPixel(picture, 4, border - 5) & 0xFFFFFF, 0u);
      for (int y = border - 4; y < border + 4; ++y) EXPECT_EQ(SheetPixel(picture, 4, y) & 0xFFFFFF, 0xFFFFFFu);
      EXPECT_EQ(SheetPixel(picture, 4, border + 4) & 0xFFFFFF, 0u);
    }
    ReleaseSymbolSheet(&sheet);
  }
}

// A block that is not the whole 1-bit bitmap its header describes is not
// drawn (its cell stays white) and is freed all the same; the others are
// drawn, and the answer says the sheet is not whole.
TEST_F(SheetTest, ABlockThatIsNotAWholeBitmapIsFreedUndrawn) {
  struct Damage {
    const char* what;
    std::size_t cut;     // bytes taken off the block's end
    WORD bitsPerPixel;   // written into the header
  };
  // Cutting 116 bytes removes all 29 rows of 4 bytes. The third case keeps the full length and
  // changes only the bit count.
  for (const Damage& damage : {Damage{"rows cut short", 1, 1}, Damage{"only the header", 116, 1},
                               Damage{"not 1 bit", 0, 8}}) {
    SCOPED_TRACE(damage.what);
    EncodedPlan encoded(2, 0);
    ASSERT_EQ(encoded.plan.succeeded, 1);
    std::vector<std::uint8_t> bytes = encoded.Copy(1);
    // A 40-byte header and two 4-byte colours make 48; a row of 29 bits is padded to 4 bytes, so
    // the block has 164.
    ASSERT_EQ(bytes.size(), 48u + 29u * 4u);
    bytes.resize(bytes.size() - damage.cut);
    std::memcpy(bytes.data() + offsetof(BITMAPINFOHEADER, biBitCount), &damage.bitsPerPixel, sizeof(WORD));
    // The damaged copy takes the original's place in the plan, so DrawSymbols has to free it for
    // the block count to return to its start.
    GlobalFree(encoded.plan.bitmaps[1]);
    const HGLOBAL damaged = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    ASSERT_NE(damaged, nullptr);
    std::memcpy(GlobalLock(damaged), bytes.data(), bytes.size());
    GlobalUnlock(damaged);
    encoded.plan.bitmaps[1] = damaged;

    SymbolSheet sheet{};
    ASSERT_EQ(CreateSymbolSheet(GridShape(2, 0), &sheet), 1);
    EXPECT_EQ(DrawSymbols(&sheet, &encoded.plan), 0);
    EXPECT_EQ(encoded.plan.bitmaps[0], kSymbolBitmapFailure);
    EXPECT_EQ(encoded.plan.bitmaps[1], kSymbolBitmapFailure);
    EXPECT_EQ(PlatformLiveGlobalBlocks(), globalBlocks_) << "both blocks freed";
    const HostCapture picture = CaptureSheet(sheet);
    EXPECT_EQ(SheetPixel(picture, 4, 4) & 0xFFFFFF, 0u) << "symbol 0 drawn: its finder's corner";
    for (int y = 0; y < 29; ++y) {
      for (int x = 29; x < 58; ++x) ASSERT_EQ(SheetPixel(picture, x, y), 0xFFFFFFFFu) << x << "," << y;
    }
    ReleaseSymbolSheet(&sheet);
  }
}

TEST_F(SheetTest, HandOffPutsTheSheetOnTheClipboardBeforeTheCommand) {
  EncodedPlan encoded(2, 0);
  SymbolSheet sheet{};
  ASSERT_EQ(CreateSymbolSheet(GridShape(2, 0), &sheet), 1);
  ASSERT_EQ(DrawSymbols(&sheet, &encoded.plan), 1);
  HostCapture capture;
  HostWindow host(&capture);
  ASSERT_NE(host.handle(), nullptr);
  ASSERT_EQ(HandOffToHost(&sheet, host.handle()), 1);
  EXPECT_EQ(capture.commands, 1);
  EXPECT_EQ(capture.width, 58) << "the command found the sheet on the clipboard";
  EXPECT_EQ(capture.height, 29);
  EXPECT_EQ(capture.bitsPerPixel, 32);
  // An equal number means the clipboard has not changed since the capture.
  EXPECT_EQ(capture.clipboardSequence, GetClipboardSequenceNumber());
  EXPECT_EQ(PlatformLiveGdiContexts(), 0) << "the drawing context ends at the hand-off";
  EXPECT_EQ(PlatformLiveGdiBitmaps(), 1) << "the clipboard holds the bitmap";
  EXPECT_EQ(PlatformClipboardIsOpen(), 0);
  // SetClipboardData passes ownership to the system, so this release must leave the bitmap alone;
  // TearDown's emptying removes it.
  ReleaseSymbolSheet(&sheet);
  EXPECT_EQ(PlatformLiveGdiBitmaps(), 1) << "what the clipboard owns is not the run's to delete";
}

// Without the clipboard the host must not be told to take it: it would take
// whatever the clipboard held before.
TEST_F(SheetTest, NoClipboardNoCommandAndTheSheetIsReleased) {
  for (const bool heldByAnother : {false, true}) {
    SCOPED_TRACE(heldByAnother ? "held open elsewhere" : "cannot be opened");
    // Something of earlier on the clipboard.
    BITMAPINFO info{};
    // A 3 by 3 bitmap stands for the older content.
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 3, 3, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    const HBITMAP earlier = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_EQ(SetClipboardData(CF_BITMAP, earlier), earlier);
    ASSERT_TRUE(CloseClipboard());
    // Read after the older bitmap is in place, so an equal number later proves that the hand-off
    // left the clipboard untouched.
    const DWORD sequence = GetClipboardSequenceNumber();

    EncodedPlan encoded(1, 0);
    SymbolSheet sheet{};
    ASSERT_EQ(CreateSymbolSheet(GridShape(1, 0), &sheet), 1);
    ASSERT_EQ(DrawSymbols(&sheet, &encoded.plan), 1);
    HostCapture capture;
    HostWindow host(&capture);
    {
      // Scoped to the hand-off alone, because the clipboard must be usable again when it is
      // emptied below.
      const export_test::UnavailableClipboard unavailable(heldByAnother);
      EXPECT_EQ(HandOffToHost(&sheet, host.handle()), 0);
    }
    EXPECT_EQ(capture.commands, 0);
    EXPECT_EQ(GetClipboardSequenceNumber(), sequence);
    // Counted before ReleaseSymbolSheet, so the failed hand-off itself must have deleted the
    // sheet's bitmap and context. The release that follows must then tolerate a sheet already let
    // go.
    EXPECT_EQ(PlatformLiveGdiBitmaps(), 1) << "only the earlier bitmap is left";
    EXPECT_EQ(PlatformLiveGdiContexts(), 0);
    ReleaseSymbolSheet(&sheet);
    // Removes this pass's older bitmap, so the next pass again counts just one.
    export_test::EmptyTheClipboard();
  }
}

}  // namespace
