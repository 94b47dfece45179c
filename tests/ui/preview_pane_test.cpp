// The preview pane and the size feedback fields, driven as a user would, with
// the pane's pixels compared with the preview buffer itself.
#include <cstdint>
#include <string>

#include "ui/dialog_fixture.h"

namespace {

using PreviewPane = ConfigureDialogTest;

// Picture pixel (x, y), y from the top, from the bottom-up buffer, as 0xRRGGBB.
std::uint32_t ImagePixel(int x, int y) {
  // The buffer holds the bottom row first: in a picture 30 rows high, y 0 is read from row 29 and
  // y 29 from row 0.
  const std::size_t row = static_cast<std::size_t>(filterState.imageHeight - 1 - y);
  const std::uint8_t* pixel =
      filterState.imageBuffer + row * ImageBufferStride(filterState.imageWidth) + static_cast<std::size_t>(x) * 3;
  // The bytes lie blue, green, red; the shifts put red on top, the same order in which PanePixel
  // and FaceColour give their values.
  return (static_cast<std::uint32_t>(pixel[2]) << 16) | (static_cast<std::uint32_t>(pixel[1]) << 8) | pixel[0];
}

// A COLORREF keeps red in its lowest byte, so the value is rebuilt as 0xRRGGBB. Compared as it
// stands, a face colour with unequal red and blue would never match the pane.
std::uint32_t FaceColour() {
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  return (static_cast<std::uint32_t>(GetRValue(face)) << 16) | (static_cast<std::uint32_t>(GetGValue(face)) << 8) |
         GetBValue(face);
}

// The checks record a failure without stopping, and the surface is returned all the same, so a
// caller has to look at its pixels pointer before reading, as PaneShows does.
AutomationSurface Pane(HWND dialog) {
  AutomationSurface surface{};
  EXPECT_TRUE(AutomationReadSurface(dialog, IDC_PREVIEW_PANE, &surface));
  EXPECT_EQ(surface.width, kPaneWidth);
  EXPECT_EQ(surface.height, kPaneHeight);
  return surface;
}

// Surface rows follow one another from the top without padding: in a pane 252 wide, point (1, 1)
// is element 253. The mask drops the top byte, which is no part of the 0xRRGGBB values compared
// here.
std::uint32_t PanePixel(const AutomationSurface& pane, int x, int y) {
  return pane.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(pane.width) + static_cast<std::size_t>(x)] &
         0xFFFFFF;
}

// The pane shows, from its point (left, top), the picture from (hpos, vpos)
// magnified `ratio` times, over `width` by `height` pane pixels, and the face
// colour everywhere else when `faceAround`.
::testing::AssertionResult PaneShows(HWND dialog, int left, int top, int width, int height, int ratio, int hpos,
                                     int vpos, bool faceAround) {
  const AutomationSurface pane = Pane(dialog);
  if (pane.pixels == nullptr) return ::testing::AssertionFailure() << "no surface";
  for (int y = 0; y < pane.height; ++y)
    for (int x = 0; x < pane.width; ++x) {
      // The right and bottom edges are exclusive: with left 106 and width 40, columns 106 to 145
      // belong to the picture and 146 is margin again.
      const bool inside = x >= left && x < left + width && y >= top && y < top + height;
      if (!inside && !faceAround) continue;
      // The integer division gives each picture pixel a square of ratio by ratio pane pixels. With
      // left 86 and ratio 2, columns 86 and 87 both expect picture column hpos, and column 88
      // expects hpos + 1.
      const std::uint32_t expected =
          inside ? ImagePixel(hpos + (x - left) / ratio, vpos + (y - top) / ratio) : FaceColour();
      if (PanePixel(pane, x, y) != expected)
        return ::testing::AssertionFailure() << "pane pixel (" << x << ", " << y << ") is " << std::hex
                                             << PanePixel(pane, x, y) << ", expected " << expected;
    }
  return ::testing::AssertionSuccess();
}

TEST_F(PreviewPane, FeedbackFiguresFollowTheLengthAndTheSymbolOptions) {
  OpenPicture(24, 16);
  struct Case {
    int versionIndex;
    int levelIndex;
    std::int32_t length;
    const char* capacity;
    const char* blocks;
  };
  // The figures fit 16 symbols and a framing of 37 bytes at a four-digit length. Version index 9
  // at level 0 carries 269 bytes a symbol: 16 * 269 - 37 = 4267 in all, 269 - 37 = 232 in one.
  // 3000 + 37 bytes need 12 symbols, 4267 + 37 exactly 16, and one byte more a 17th, hence OVER.
  // At length 0 the framing is 34, which takes 3 symbols of 15 bytes.
  const Case cases[] = {
      {9, 0, 3000, "MAX:4267 (Single Module:232)", "12"},
      {9, 0, 4267, "MAX:4267 (Single Module:232)", "16"},
      {9, 0, 4268, "MAX:4267 (Single Module:232)", "OVER"},
      {0, 3, 100, "MAX:44 (Single Module:-31)", "OVER"},
      // Version 9 carries its data capacity of 232 less 4, version 10 its 274 less 5.
      {8, 0, 3000, "MAX:3611 (Single Module:191)", "14"},
      // The length gains a digit and the framing a byte.
      {9, 0, 999, "MAX:4268 (Single Module:233)", "4"},
      {9, 0, 1000, "MAX:4267 (Single Module:232)", "4"},
      {0, 0, 0, "MAX:206 (Single Module:-19)", "3"},
  };
  RunDialog([&](HWND dialog) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "version index " << c.versionIndex << ", level " << c.levelIndex
                                      << ", length " << c.length);
      ASSERT_TRUE(AutomationPickListEntry(dialog, IDC_LEVEL_LIST, c.levelIndex));
      // The test's hand on the length; the version bar's redraw shows it.
      filterState.jpegLength = c.length;
      // The scroll comes last so that its redraw sees the new level and the new length together.
      // The first three cases stay at version index 9, so a scroll to the position already held
      // has to redraw too.
      ASSERT_TRUE(AutomationScroll(dialog, IDC_VERSION_BAR, SB_THUMBPOSITION, c.versionIndex));
      EXPECT_EQ(AutomationText(dialog, IDC_FILE_SIZE), std::to_string(c.length));
      EXPECT_EQ(AutomationText(dialog, IDC_CAPACITY), c.capacity);
      EXPECT_EQ(AutomationText(dialog, IDC_BLOCK_COUNT), c.blocks);
    }
    // The state keeps the count behind the text; 3 is what the last case left there.
    EXPECT_EQ(filterState.symbolCount, 3u);
    AutomationPressKey(dialog, AutomationKey::escape);
  });
}

// The fields follow the options and the JPEG, not the painting: a repaint of
// the pane from the system draws the picture again and leaves the fields and
// the symbol count as the last change left them.
TEST_F(PreviewPane, ARepaintOfThePaneOnlyDraws) {
  OpenPicture(40, 30);
  RunDialog([&](HWND dialog) {
    const std::string fileSize = AutomationText(dialog, IDC_FILE_SIZE);
    const std::string capacity = AutomationText(dialog, IDC_CAPACITY);
    const std::string blocks = AutomationText(dialog, IDC_BLOCK_COUNT);
    const std::uint32_t symbols = filterState.symbolCount;
    const std::int32_t length = filterState.jpegLength;
    filterState.jpegLength = 9999;
    filterState.symbolCount = 77;
    SendDlgItemMessageA(dialog, IDC_PREVIEW_PANE, WM_ENABLE, TRUE, 0);
    EXPECT_TRUE(PaneShows(dialog, 106, 153, 40, 30, 1, 0, 0, true));
    EXPECT_EQ(AutomationText(dialog, IDC_FILE_SIZE), fileSize);
    EXPECT_EQ(AutomationText(dialog, IDC_CAPACITY), capacity);
    EXPECT_EQ(AutomationText(dialog, IDC_BLOCK_COUNT), blocks);
    EXPECT_EQ(filterState.symbolCount, 77u);
    // The next change of an option brings them up to date.
    filterState.jpegLength = length;
    ASSERT_TRUE(AutomationPickListEntry(dialog, IDC_LEVEL_LIST, 1));
    EXPECT_EQ(AutomationText(dialog, IDC_FILE_SIZE), fileSize);
    EXPECT_NE(filterState.symbolCount, 77u);
    EXPECT_NE(symbols, 0u);
    AutomationPressKey(dialog, AutomationKey::escape);
  });
}

TEST_F(PreviewPane, TheFileSizeIsTheRealJpegsLength) {
  OpenPicture(96, 64);
  RunDialog([&](HWND dialog) {
    // Opening the dialog has already compressed the picture once, so the length and the file on
    // disk exist before the first action.
    const std::int32_t atDefault = filterState.jpegLength;
    EXPECT_EQ(static_cast<std::uintmax_t>(atDefault), std::filesystem::file_size(filterState.tempJpegPath));
    EXPECT_EQ(AutomationText(dialog, IDC_FILE_SIZE), std::to_string(atDefault));
    // Moving the quality bar has to compress again at once: the new length is read straight after
    // it, with no press of the Preview button.
    ASSERT_TRUE(AutomationScroll(dialog, IDC_QUALITY_BAR, SB_THUMBPOSITION, 100));
    EXPECT_GT(filterState.jpegLength, atDefault);
    EXPECT_EQ(AutomationText(dialog, IDC_FILE_SIZE), std::to_string(filterState.jpegLength));
    AutomationPressKey(dialog, AutomationKey::escape);
  });
}

TEST_F(PreviewPane, SymbolsThatCarryNothingShowOverAndAreNeverADivisor) {
  OpenPicture(24, 16);
  struct Case {
    int versionIndex;
    int levelIndex;
  };
  // Only an altered settings file holds these.
  const Case cases[] = {{40, 0}, {9, 4}, {1000, 7}, {-1, 0}, {INT32_MAX, INT32_MIN}};
  // Each case needs a dialog of its own, because the indices go in through the settings before it
  // opens and not through its controls, which could not be set to such values.
  for (const Case& c : cases) {
    filterSettings.versionIndex = c.versionIndex;
    filterSettings.levelIndex = c.levelIndex;
    // A count that no case can produce: the 0 expected after the dialog then proves that the count
    // was written and not left over.
    filterState.symbolCount = 99;
    RunDialog([&](HWND dialog) {
      EXPECT_EQ(AutomationText(dialog, IDC_BLOCK_COUNT), "OVER") << c.versionIndex << "/" << c.levelIndex;
      // The number shown is the index plus one in 32 bits.
      EXPECT_EQ(AutomationText(dialog, IDC_VERSION_EDIT),
                std::to_string(static_cast<std::int32_t>(static_cast<std::uint32_t>(c.versionIndex) + 1u)));
      // rfind with position 0 matches at the start of the text or not at all, so this is a prefix
      // test. Without capacity just the framing is left to subtract, which makes the maximum
      // negative.
      EXPECT_EQ(AutomationText(dialog, IDC_CAPACITY).rfind("MAX:-", 0), 0u) << AutomationText(dialog, IDC_CAPACITY);
      AutomationPressKey(dialog, AutomationKey::escape);
    });
    EXPECT_EQ(filterState.symbolCount, 0u);
  }
}

TEST_F(PreviewPane, ASmallPictureIsCentredAtBothRatiosAndTheRatioChangeClears) {
  OpenPicture(40, 30);
  RunDialog([&](HWND dialog) {
    // Margins of (252 - 40) / 2 and (336 - 30) / 2; the first drawing cleared the pane.
    EXPECT_TRUE(PaneShows(dialog, 106, 153, 40, 30, 1, 0, 0, true));
    // A picture smaller than the pane leaves nothing to pan, so the maximum is 0 and not the
    // negative difference 40 - 252.
    EXPECT_EQ(ScrollMaximum(dialog, IDC_HORIZONTAL_PAN), 0);
    EXPECT_EQ(ScrollMaximum(dialog, IDC_VERTICAL_PAN), 0);

    ASSERT_TRUE(AutomationClick(dialog, IDC_RATIO_2X));
    // At 2x the picture covers 80 by 60 pane pixels, which leaves margins of (252 - 80) / 2 = 86
    // and (336 - 60) / 2 = 138.
    EXPECT_TRUE(PaneShows(dialog, 86, 138, 80, 60, 2, 0, 0, true));

    // Back to 1x: nothing of the larger drawing remains.
    ASSERT_TRUE(AutomationClick(dialog, IDC_RATIO_1X));
    // The 2x drawing reached 20 columns and 15 rows further out on each side; without a clear
    // those pixels would still show picture colours where the face colour is expected.
    EXPECT_TRUE(PaneShows(dialog, 106, 153, 40, 30, 1, 0, 0, true));
    AutomationPressKey(dialog, AutomationKey::escape);
  });
}

// Paints a mark into the pane's top-left corner before each drawing while
// `markPane` is set, so that a test sees whether the drawing cleared the pane.
bool markPane = false;
// The right and bottom edges of a RECT are exclusive, so the mark covers pixels 0 to 2 each way;
// the test samples its middle, (1, 1).
const RECT kMark{0, 0, 3, 3};

std::uint32_t MarkColour() {
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
  return (static_cast<std::uint32_t>(GetRValue(shadow)) << 16) | (static_cast<std::uint32_t>(GetGValue(shadow)) << 8) |
         GetBValue(shadow);
}

// Stands in front of ConfigureDialogProc and passes every message on, so the dialog works as
// usual. The mark goes into the same device context just before the real drawing, which either
// paints over it or leaves it.
INT_PTR MarkingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DRAWITEM && markPane) {
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    // FillRect accepts a system colour index plus one in place of a brush handle, so there is no
    // brush to create or delete.
    FillRect(item->hDC, &kMark, reinterpret_cast<HBRUSH>(static_cast<std::intptr_t>(COLOR_BTNSHADOW + 1)));
  }
  return ConfigureDialogProc(dialog, message, wParam, lParam);
}

TEST_F(PreviewPane, ThePaneIsClearedOnlyWhenTheRatioChanges) {
  OpenPicture(40, 30);  // the corner lies in the margin at both ratios
  markPane = true;
  struct Step {
    int id;       // clicked
    bool marked;  // the mark is still there after the drawing
  };
  // The dialog opens at 1x, so the first click changes nothing and the mark stays. 2x clears, 2x
  // again does not, and 1x clears once more. The Preview button draws again at an unchanged ratio
  // and so keeps the mark.
  const Step steps[] = {
      {IDC_RATIO_1X, true},  {IDC_RATIO_2X, false}, {IDC_RATIO_2X, true},
      {IDC_RATIO_1X, false}, {IDC_PREVIEW_BUTTON, true},
  };
  RunDialog(
      [&](HWND dialog) {
        // With equal system colours a cleared corner and a marked one would look the same, and the
        // steps would prove nothing.
        ASSERT_NE(MarkColour(), FaceColour());
        for (const Step& step : steps) {
          SCOPED_TRACE(step.id);
          // Both counters are read before the click. The draw count shows that a drawing took
          // place; without it a mark that stays could also mean that nothing was drawn.
          const unsigned drawings = Pane(dialog).drawCount;
          const std::size_t rows = RowsFetched();
          ASSERT_TRUE(AutomationClick(dialog, step.id));
          const AutomationSurface pane = Pane(dialog);
          EXPECT_GT(pane.drawCount, drawings);
          // A ratio only redraws; the Preview button compresses the 30 rows again.
          EXPECT_EQ(RowsFetched() - rows, step.id == IDC_PREVIEW_BUTTON ? 30u : 0u);
          EXPECT_EQ(PanePixel(pane, 1, 1), step.marked ? MarkColour() : FaceColour());
        }
        AutomationPressKey(dialog, AutomationKey::escape);
      },
      MarkingProc);
  // The flag is a global and outlives the test, so it is put back for a later user of MarkingProc.
  markPane = false;
}

TEST_F(PreviewPane, ALargePictureFillsThePaneAndPansToItsMaxima) {
  OpenPicture(300, 400);
  RunDialog([&](HWND dialog) {
    // A maximum is the picture size less the picture pixels the pane can show, so the last
    // position puts the picture's edge on the pane's edge: 48 across and 64 down.
    EXPECT_EQ(ScrollMaximum(dialog, IDC_HORIZONTAL_PAN), 300 - 252);
    EXPECT_EQ(ScrollMaximum(dialog, IDC_VERTICAL_PAN), 400 - 336);
    // vpos 0 shows the top rows.
    EXPECT_TRUE(PaneShows(dialog, 0, 0, kPaneWidth, kPaneHeight, 1, 0, 0, false));

    // The bars at their far ends show the bottom-right corner.
    ASSERT_TRUE(AutomationScroll(dialog, IDC_VERTICAL_PAN, SB_THUMBPOSITION, 64));
    // SB_THUMBTRACK, sent while the thumb is still being dragged, has to move the picture just as
    // the final SB_THUMBPOSITION does.
    ASSERT_TRUE(AutomationScroll(dialog, IDC_HORIZONTAL_PAN, SB_THUMBTRACK, 48));
    EXPECT_TRUE(PaneShows(dialog, 0, 0, kPaneWidth, kPaneHeight, 1, 48, 64, false));

    // At 2x the pane shows half as many picture pixels; the positions are kept.
    ASSERT_TRUE(AutomationClick(dialog, IDC_RATIO_2X));
    // The pane covers 252 / 2 = 126 by 336 / 2 = 168 picture pixels now, so the maxima grow to 174
    // and 232.
    EXPECT_EQ(ScrollMaximum(dialog, IDC_HORIZONTAL_PAN), 300 - 126);
    EXPECT_EQ(ScrollMaximum(dialog, IDC_VERTICAL_PAN), 400 - 168);
    EXPECT_EQ(ScrollPosition(dialog, IDC_HORIZONTAL_PAN), 48);
    EXPECT_TRUE(PaneShows(dialog, 0, 0, kPaneWidth, kPaneHeight, 2, 48, 64, false));

    ASSERT_TRUE(AutomationScroll(dialog, IDC_HORIZONTAL_PAN, SB_THUMBPOSITION, 174));
    ASSERT_TRUE(AutomationScroll(dialog, IDC_VERTICAL_PAN, SB_THUMBPOSITION, 232));
    EXPECT_TRUE(PaneShows(dialog, 0, 0, kPaneWidth, kPaneHeight, 2, 174, 232, false));

    // Back at 1x the positions beyond the new maxima are pulled back.
    ASSERT_TRUE(AutomationClick(dialog, IDC_RATIO_1X));
    // 174 and 232 were valid at 2x but exceed the 1x maxima of 48 and 64. Left alone, they would
    // make the drawing read beyond the picture's edge.
    EXPECT_EQ(ScrollPosition(dialog, IDC_HORIZONTAL_PAN), 48);
    EXPECT_EQ(ScrollPosition(dialog, IDC_VERTICAL_PAN), 64);
    EXPECT_TRUE(PaneShows(dialog, 0, 0, kPaneWidth, kPaneHeight, 1, 48, 64, false));
    AutomationPressKey(dialog, AutomationKey::escape);
  });
}

TEST_F(PreviewPane, PanBarsStepOnePixelAndStopAtTheirEnds) {
  OpenPicture(300, 400);
  struct Case {
    int bar;
    int start;
    WORD code;
    int thumb;
    int expected;
  };
  // Line and page codes both step by one: a page left from 10 gives 9. A step at either end stays
  // there, and only the two thumb codes use the thumb value. SB_LEFT, SB_BOTTOM and SB_ENDSCROLL
  // leave the position as it was.
  const Case cases[] = {
      {IDC_HORIZONTAL_PAN, 0, SB_LINELEFT, 0, 0},     {IDC_HORIZONTAL_PAN, 0, SB_PAGELEFT, 0, 0},
      {IDC_HORIZONTAL_PAN, 10, SB_PAGELEFT, 0, 9},    {IDC_HORIZONTAL_PAN, 10, SB_PAGERIGHT, 0, 11},
      {IDC_HORIZONTAL_PAN, 48, SB_LINERIGHT, 0, 48},  {IDC_HORIZONTAL_PAN, 48, SB_PAGERIGHT, 0, 48},
      {IDC_HORIZONTAL_PAN, 47, SB_LINERIGHT, 0, 48},  {IDC_HORIZONTAL_PAN, 20, SB_THUMBTRACK, 30, 30},
      {IDC_HORIZONTAL_PAN, 20, SB_LEFT, 0, 20},       {IDC_HORIZONTAL_PAN, 20, SB_ENDSCROLL, 0, 20},
      {IDC_VERTICAL_PAN, 0, SB_LINEUP, 0, 0},         {IDC_VERTICAL_PAN, 1, SB_PAGEUP, 0, 0},
      {IDC_VERTICAL_PAN, 64, SB_LINEDOWN, 0, 64},     {IDC_VERTICAL_PAN, 63, SB_PAGEDOWN, 0, 64},
      {IDC_VERTICAL_PAN, 5, SB_THUMBPOSITION, 64, 64}, {IDC_VERTICAL_PAN, 5, SB_BOTTOM, 0, 5},
  };
  RunDialog([&](HWND dialog) {
    const std::size_t rows = RowsFetched();
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "bar " << c.bar << " from " << c.start << " code " << c.code);
      // The start is set anew for each case, so no case depends on where the one before it ended.
      ASSERT_TRUE(AutomationScroll(dialog, c.bar, SB_THUMBPOSITION, c.start));
      ASSERT_TRUE(AutomationScroll(dialog, c.bar, c.code, c.thumb));
      EXPECT_EQ(ScrollPosition(dialog, c.bar), c.expected);
      // Both positions are read back because the bar not under test keeps its last value: the
      // vertical cases run with the horizontal bar still at 20.
      const int hpos = ScrollPosition(dialog, IDC_HORIZONTAL_PAN);
      const int vpos = ScrollPosition(dialog, IDC_VERTICAL_PAN);
      EXPECT_TRUE(PaneShows(dialog, 0, 0, kPaneWidth, kPaneHeight, 1, hpos, vpos, false));
    }
    EXPECT_EQ(RowsFetched(), rows);  // panning never compresses
    AutomationPressKey(dialog, AutomationKey::escape);
  });
}

// A picture whose columns tell themselves apart over its whole width.
HostPixel NumberedColumns(std::int32_t x, std::int32_t y) {
  // One byte would repeat every 256 columns, so the column number is split over two: column 256
  // gives 0 and 1, column 0 gives 0 and 0. The third byte tells the two rows apart, as 0 and 100.
  return HostPixel{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(x >> 8), static_cast<std::uint8_t>(y * 100)};
}

TEST_F(PreviewPane, ThumbPositionsAbove32767AreTakenUnsigned) {
  OpenPicture(40000, 2, NumberedColumns);  // at 1x: horizontal maximum 40000 - 252
  RunDialog([&](HWND dialog) {
    EXPECT_EQ(ScrollMaximum(dialog, IDC_HORIZONTAL_PAN), 40000 - kPaneWidth);
    // 32767 is the largest signed 16-bit value. Read as signed, 32768 would become -32768 and the
    // maximum 39748 would become -25788, and both would end at position 0.
    for (const int thumb : {32767, 32768, 39748}) {
      ASSERT_TRUE(AutomationScroll(dialog, IDC_HORIZONTAL_PAN, SB_THUMBTRACK, thumb));
      EXPECT_EQ(ScrollPosition(dialog, IDC_HORIZONTAL_PAN), thumb);
      // Two rows are centred at (336 - 2) / 2 = 167, while the width fills the pane from column 0.
      EXPECT_TRUE(PaneShows(dialog, 0, 167, kPaneWidth, 2, 1, thumb, 0, false)) << thumb;
    }
    AutomationPressKey(dialog, AutomationKey::escape);
  });
}

TEST_F(PreviewPane, DraggingAtTwoTimesPansHalfTheMovementTruncated) {
  OpenPicture(300, 400);
  RunDialog([&](HWND dialog) {
    // LoadCursorA returns the same shared handle for the same resource on each call, so the cursor
    // shown later can be compared by handle.
    const HCURSOR grab = LoadCursorA(filterState.moduleHandle, MAKEINTRESOURCE(IDR_GRAB_CURSOR));
    ASSERT_NE(grab, nullptr);
    POINT hotSpot{};
    ASSERT_TRUE(AutomationCursorHotSpot(grab, &hotSpot));
    EXPECT_EQ(hotSpot.x, 16);
    EXPECT_EQ(hotSpot.y, 14);

    ASSERT_TRUE(AutomationClick(dialog, IDC_RATIO_2X));
    // Starting at 100 leaves room on both sides of the maxima 174 and 232, so the small steps
    // below are not cut off by an end.
    AutomationScroll(dialog, IDC_HORIZONTAL_PAN, SB_THUMBPOSITION, 100);
    AutomationScroll(dialog, IDC_VERTICAL_PAN, SB_THUMBPOSITION, 100);

    POINT at{};
    ASSERT_TRUE(AutomationControlCentre(dialog, IDC_PREVIEW_PANE, &at));
    AutomationMoveMouse(at);
    EXPECT_EQ(AutomationCursor(), grab);
    ASSERT_TRUE(AutomationPressButton(AutomationButton::left));
    // With the capture the dialog goes on receiving mouse moves outside its window, which the last
    // steps need.
    EXPECT_TRUE(AutomationHasCapture(dialog));

    struct Step {
      int dx, dy;    // cursor movement since the last message
      int hpos, vpos;  // positions after it
    };
    // The picture follows the cursor, so the positions move against it by half the step. Up 7 adds
    // 3 and down 5 takes 2 off. Were the anchor kept after a one-pixel move, the two moves of 1 to
    // the left would add up to 103. The long step left asks for 101 + 150 and ends at 174.
    const Step steps[] = {
        {-4, 0, 102, 100},  // 4 pixels left: 2 picture pixels on
        {-1, 0, 102, 100},  // 1 pixel pans nothing, and the anchor moves on
        {-1, 0, 102, 100},
        {3, 0, 101, 100},   // -3 / 2 truncates toward zero to -1
        {0, -7, 101, 103},
        {0, 5, 101, 101},
        {-300, -370, 174, 232},  // stops at the maxima
        {600, 700, 0, 0},        // and at 0, also outside the pane
    };
    for (const Step& step : steps) {
      // The cursor is placed by absolute points, so the steps add up in at, which ends well
      // outside the pane.
      at.x += step.dx;
      at.y += step.dy;
      ASSERT_TRUE(AutomationMoveMouse(at));
      EXPECT_EQ(ScrollPosition(dialog, IDC_HORIZONTAL_PAN), step.hpos) << step.dx << "," << step.dy;
      EXPECT_EQ(ScrollPosition(dialog, IDC_VERTICAL_PAN), step.vpos) << step.dx << "," << step.dy;
    }
    EXPECT_TRUE(PaneShows(dialog, 0, 0, kPaneWidth, kPaneHeight, 2, 0, 0, false));

    ASSERT_TRUE(AutomationReleaseButton(AutomationButton::left));
    EXPECT_FALSE(AutomationHasCapture(dialog));
    // Without the button, moves pan nothing; off the pane the arrow returns.
    ASSERT_TRUE(AutomationControlCentre(dialog, IDC_PREVIEW_PANE, &at));
    AutomationMoveMouse(at);
    AutomationMoveMouse(POINT{at.x - 20, at.y - 20});
    EXPECT_EQ(ScrollPosition(dialog, IDC_HORIZONTAL_PAN), 0);
    RECT pane{};
    GetWindowRect(GetDlgItem(dialog, IDC_PREVIEW_PANE), &pane);
    // Three pixels left of the pane but still level with it, so the point lies on the dialog's own
    // background.
    const POINT background{pane.left - 3, pane.bottom - 3};
    AutomationMoveMouse(background);
    EXPECT_EQ(AutomationCursor(), LoadCursorA(nullptr, IDC_ARROW));

    // A press beside the pane starts no drag.
    AutomationPressButton(AutomationButton::left);
    EXPECT_FALSE(AutomationHasCapture(dialog));
    AutomationMoveMouse(POINT{background.x - 40, background.y - 40});
    AutomationReleaseButton(AutomationButton::left);
    EXPECT_EQ(ScrollPosition(dialog, IDC_HORIZONTAL_PAN), 0);
    EXPECT_EQ(ScrollPosition(dialog, IDC_VERTICAL_PAN), 0);
    AutomationPressKey(dialog, AutomationKey::escape);
  });
}

TEST_F(PreviewPane, ADragThatOutlivesItsDialogDoesNotPanTheNextOne) {
  OpenPicture(300, 400);
  // Kept outside both actions so that the second dialog gets its moves at the point where the
  // first one was pressed.
  POINT at{};
  RunDialog([&](HWND dialog) {
    ASSERT_TRUE(AutomationControlCentre(dialog, IDC_PREVIEW_PANE, &at));
    AutomationMoveMouse(at);
    ASSERT_TRUE(AutomationPressButton(AutomationButton::left));
    ASSERT_TRUE(AutomationHasCapture(dialog));
    AutomationPressKey(dialog, AutomationKey::enter);  // ends the dialog with the button held
  });
  AutomationReleaseButton(AutomationButton::left);  // over no dialog

  RunDialog([&](HWND dialog) {
    AutomationMoveMouse(at);
    // A drag left over from the first dialog would pan to the right and down here, and the
    // positions have room for that from 0.
    AutomationMoveMouse(POINT{at.x - 30, at.y - 40});
    EXPECT_EQ(ScrollPosition(dialog, IDC_HORIZONTAL_PAN), 0);
    EXPECT_EQ(ScrollPosition(dialog, IDC_VERTICAL_PAN), 0);
    EXPECT_FALSE(AutomationHasCapture(dialog));
    AutomationPressKey(dialog, AutomationKey::escape);
  });
}

TEST_F(PreviewPane, TheWheelStepsByTenAndStopsExactlyAtTheEnds) {
  OpenPicture(300, 400);  // at 1x: horizontal maximum 48, vertical 64
  struct Step {
    int delta;
    bool shift;
    int hpos, vpos;
  };
  // Only the sign of the delta counts: -240 and -1 step by 10 like -120, and 0 does nothing. The
  // step from 60 stops at 64, and the way back starts from there, to 54 and not 50. Shift turns
  // the same steps to the horizontal bar, which ends at 48 and at 0.
  const Step steps[] = {
      {-120, false, 0, 10}, {-240, false, 0, 20}, {-1, false, 0, 30},  {-120, false, 0, 40},
      {-120, false, 0, 50}, {-120, false, 0, 60}, {-120, false, 0, 64}, {-120, false, 0, 64},
      {120, false, 0, 54},  {0, false, 0, 54},    {120, false, 0, 44},  {-120, true, 10, 44},
      {-120, true, 20, 44}, {-120, true, 30, 44}, {-120, true, 40, 44}, {-120, true, 48, 44},
      {120, true, 38, 44},  {120, true, 28, 44},  {120, true, 18, 44},  {120, true, 8, 44},
      {120, true, 0, 44},   {120, true, 0, 44},
  };
  RunDialog([&](HWND dialog) {
    for (const Step& step : steps) {
      ASSERT_TRUE(AutomationTurnWheel(step.delta, step.shift));
      EXPECT_EQ(ScrollPosition(dialog, IDC_HORIZONTAL_PAN), step.hpos) << step.delta << (step.shift ? " shift" : "");
      EXPECT_EQ(ScrollPosition(dialog, IDC_VERTICAL_PAN), step.vpos) << step.delta << (step.shift ? " shift" : "");
    }
    EXPECT_TRUE(PaneShows(dialog, 0, 0, kPaneWidth, kPaneHeight, 1, 0, 44, false));
    AutomationPressKey(dialog, AutomationKey::escape);
  });
}

TEST_F(PreviewPane, TheOtherButtonsToggleTheRatioAndRecompute) {
  OpenPicture(40, 30);
  RunDialog([&](HWND dialog) {
    RECT pane{};
    GetWindowRect(GetDlgItem(dialog, IDC_PREVIEW_PANE), &pane);
    // This point lies in the margin around the small picture, so the buttons must work on the
    // whole pane and not just over the picture.
    AutomationMoveMouse(POINT{pane.left + 5, pane.top + 5});

    AutomationPressButton(AutomationButton::middle);
    AutomationReleaseButton(AutomationButton::middle);
    EXPECT_EQ(AutomationCheckState(dialog, IDC_RATIO_2X), static_cast<int>(BST_CHECKED));
    EXPECT_TRUE(PaneShows(dialog, 86, 138, 80, 60, 2, 0, 0, true));
    AutomationPressButton(AutomationButton::middle);
    AutomationReleaseButton(AutomationButton::middle);
    EXPECT_EQ(AutomationCheckState(dialog, IDC_RATIO_1X), static_cast<int>(BST_CHECKED));
    EXPECT_TRUE(PaneShows(dialog, 106, 153, 40, 30, 1, 0, 0, true));

    // Focus has to be away from OK first, or the check after the right button would pass without
    // the button having moved it.
    ASSERT_TRUE(AutomationPickListEntry(dialog, IDC_LEVEL_LIST, 1));  // the focus goes to the list
    // Counted after the pick, so that just the rows fetched by the right button are measured: 30
    // for one compression.
    const std::size_t rows = RowsFetched();
    AutomationPressButton(AutomationButton::right);
    AutomationReleaseButton(AutomationButton::right);
    EXPECT_EQ(RowsFetched() - rows, 30u);
    EXPECT_EQ(AutomationFocusId(dialog), IDOK);
    AutomationPressKey(dialog, AutomationKey::escape);
  });
}

}  // namespace
