// The Configure dialog's option controls, settings editing and ways out, driven
// as a user would through the automation interface.
#include <functional>
#include <string>
#include <vector>

#include "test_switches.h"
#include "ui/dialog_fixture.h"

namespace {

using ConfigureDialog = ConfigureDialogTest;

// Pins the values the dialog starts from when nothing was stored, and the state it has reached by
// the time the driver gets control.
TEST_F(ConfigureDialog, OpensWithTheDefaultsWhenThereIsNoSettingsFile) {
  OpenPicture(40, 30);
  // Stops the test here if a file exists, since its values would then be compared instead of the
  // defaults.
  ASSERT_FALSE(std::filesystem::exists(filterState.settingsPath));
  RunDialog([&](HWND dialog) {
    EXPECT_EQ(AutomationText(dialog, IDC_QUALITY_EDIT), "80");
    EXPECT_EQ(AutomationText(dialog, IDC_SMOOTHING_EDIT), "0");
    EXPECT_EQ(AutomationText(dialog, IDC_VERSION_EDIT), "10");
    // The unchecked buttons are listed too, so that a second checked radio in the sampling or
    // ratio group fails.
    const int radios[][2] = {{IDC_SAMPLING_444, BST_UNCHECKED}, {IDC_SAMPLING_422, BST_UNCHECKED},
                             {IDC_SAMPLING_420, BST_CHECKED},   {IDC_PROTECT, BST_UNCHECKED},
                             {IDC_GRAYSCALE, BST_UNCHECKED},   {IDC_PROGRESSIVE, BST_UNCHECKED},
                             {IDC_RATIO_1X, BST_CHECKED},       {IDC_RATIO_2X, BST_UNCHECKED}};
    for (const auto& [id, state] : radios) EXPECT_EQ(AutomationCheckState(dialog, id), state) << id;

    // Asserted before the loop below asks for entries 0 to 3 by index.
    ASSERT_EQ(AutomationListCount(dialog, IDC_LEVEL_LIST), 4);
    EXPECT_EQ(AutomationListSelection(dialog, IDC_LEVEL_LIST), 0);
    EXPECT_EQ(AutomationText(dialog, IDC_LEVEL_LIST), "Level-L(7%)");
    const char* levels[] = {"Level-L(7%)", "Level-M(15%)", "Level-Q(25%)", "Level-H(30%)"};
    for (int i = 0; i < 4; ++i) {
      // Cleared for each entry, so that a message that fails cannot pass on the text of the one
      // before. The longest entry needs 13 bytes with its terminator.
      char text[32] = {};
      SendDlgItemMessageA(dialog, IDC_LEVEL_LIST, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      EXPECT_STREQ(text, levels[i]);
    }

    // The version bar runs over indices 0 to 39 for versions 1 to 40, so its position 9 belongs to
    // the 10 in the edit field.
    const struct {
      int id, maximum, position;
    } bars[] = {{IDC_QUALITY_BAR, 100, 80}, {IDC_SMOOTHING_BAR, 100, 0}, {IDC_VERSION_BAR, 39, 9}};
    for (const auto& bar : bars) {
      AutomationScrollBar state{};
      ASSERT_TRUE(AutomationScrollState(dialog, bar.id, &state));
      EXPECT_EQ(state.minimum, 0);
      EXPECT_EQ(state.maximum, bar.maximum) << bar.id;
      EXPECT_EQ(state.position, bar.position) << bar.id;
    }

    // The first preview was made before the dialog showed, with the focus on OK.
    EXPECT_EQ(AutomationFocusId(dialog), IDOK);
    EXPECT_EQ(AutomationIsEnabled(dialog, IDC_PREVIEW_BUTTON), 1);
    EXPECT_TRUE(TempJpegExists());
    EXPECT_GT(filterState.jpegLength, 0);
    EXPECT_EQ(AutomationText(dialog, IDC_FILE_SIZE), std::to_string(filterState.jpegLength));
    // One compression fetches each of the 30 picture rows once, so this count means that exactly
    // one ran before the driver.
    EXPECT_EQ(RowsFetched(), 30u);
    AutomationPressKey(dialog, AutomationKey::enter);
  });
}

// Each case puts a bar at a start value, sends one scroll code and then compares four results: the
// stored setting, the text field, the thumb position and the rows fetched.
TEST_F(ConfigureDialog, OptionBarsStepByTheirTablesAtBothEnds) {
  OpenPicture(24, 16);
  struct Case {
    int bar;
    int start;  // set first with the thumb
    WORD code;
    // Has a meaning for SB_THUMBTRACK and SB_THUMBPOSITION; the cases with other codes pass 0.
    int thumb;
    int expected;
  };
  // A line step is 1 and a page step 5, both held within the bar's range: quality 6 goes a page
  // left to 1 but 3 stops at 0, and version index 34 goes a page right to 39, as does 36. The
  // thumb codes take the given value, while SB_TOP, SB_BOTTOM and SB_ENDSCROLL leave the value
  // alone.
  const Case cases[] = {
      {IDC_QUALITY_BAR, 0, SB_LINELEFT, 0, 0},        {IDC_QUALITY_BAR, 1, SB_LINELEFT, 0, 0},
      {IDC_QUALITY_BAR, 100, SB_LINERIGHT, 0, 100},   {IDC_QUALITY_BAR, 99, SB_LINERIGHT, 0, 100},
      {IDC_QUALITY_BAR, 3, SB_PAGELEFT, 0, 0},        {IDC_QUALITY_BAR, 5, SB_PAGELEFT, 0, 0},
      {IDC_QUALITY_BAR, 6, SB_PAGELEFT, 0, 1},        {IDC_QUALITY_BAR, 97, SB_PAGERIGHT, 0, 100},
      {IDC_QUALITY_BAR, 94, SB_PAGERIGHT, 0, 99},     {IDC_QUALITY_BAR, 95, SB_PAGERIGHT, 0, 100},
      {IDC_QUALITY_BAR, 50, SB_THUMBTRACK, 70, 70},   {IDC_QUALITY_BAR, 50, SB_THUMBPOSITION, 0, 0},
      {IDC_QUALITY_BAR, 50, SB_TOP, 0, 50},           {IDC_QUALITY_BAR, 50, SB_BOTTOM, 0, 50},
      {IDC_QUALITY_BAR, 50, SB_ENDSCROLL, 0, 50},     {IDC_SMOOTHING_BAR, 0, SB_LINELEFT, 0, 0},
      {IDC_SMOOTHING_BAR, 100, SB_LINERIGHT, 0, 100}, {IDC_SMOOTHING_BAR, 2, SB_PAGELEFT, 0, 0},
      {IDC_SMOOTHING_BAR, 97, SB_PAGERIGHT, 0, 100},  {IDC_SMOOTHING_BAR, 10, SB_THUMBTRACK, 100, 100},
      {IDC_VERSION_BAR, 36, SB_PAGERIGHT, 0, 39},     {IDC_VERSION_BAR, 30, SB_PAGERIGHT, 0, 35},
      {IDC_VERSION_BAR, 34, SB_PAGERIGHT, 0, 39},     {IDC_VERSION_BAR, 33, SB_PAGERIGHT, 0, 38},
      {IDC_VERSION_BAR, 39, SB_LINERIGHT, 0, 39},     {IDC_VERSION_BAR, 0, SB_LINELEFT, 0, 0},
      {IDC_VERSION_BAR, 4, SB_PAGELEFT, 0, 0},        {IDC_VERSION_BAR, 20, SB_THUMBTRACK, 12, 12},
      {IDC_VERSION_BAR, 20, SB_ENDSCROLL, 0, 20},
  };
  RunDialog([&](HWND dialog) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "bar " << c.bar << " from " << c.start << " code " << c.code);
      ASSERT_TRUE(AutomationScroll(dialog, c.bar, SB_THUMBPOSITION, c.start));
      // Counted after the start value is set, because that scroll can compress by itself and its
      // rows would be added to those of the code under test.
      const std::size_t rows = RowsFetched();
      ASSERT_TRUE(AutomationScroll(dialog, c.bar, c.code, c.thumb));

      int stored = 0;
      std::string shown;
      if (c.bar == IDC_QUALITY_BAR) {
        stored = filterSettings.quality;
        shown = AutomationText(dialog, IDC_QUALITY_EDIT);
      } else if (c.bar == IDC_SMOOTHING_BAR) {
        stored = filterSettings.smoothing;
        shown = AutomationText(dialog, IDC_SMOOTHING_EDIT);
      } else {
        stored = filterSettings.versionIndex;
        shown = AutomationText(dialog, IDC_VERSION_EDIT);
      }
      EXPECT_EQ(stored, c.expected);
      // The version field shows the version, one more than the index: a page right from index 33
      // stores 38 and shows 39.
      EXPECT_EQ(shown, std::to_string(c.bar == IDC_VERSION_BAR ? c.expected + 1 : c.expected));
      EXPECT_EQ(ScrollPosition(dialog, c.bar), c.expected);
      // A notification of the JPEG bars compresses again exactly when it
      // changed the value; the version bar never does.
      const bool recompresses = c.bar != IDC_VERSION_BAR && c.expected != c.start;
      // The picture is 16 rows high, so 16 means one whole compression. Quality 6 going a page
      // left to 1 costs 16 rows; quality 0 going a line left stays at 0 and costs none.
      EXPECT_EQ(RowsFetched() - rows, recompresses ? 16u : 0u);
    }
    // Neither path moves the focus: picking a level put it on the list.
    ASSERT_TRUE(AutomationPickListEntry(dialog, IDC_LEVEL_LIST, 1));
    // The cases leave quality at 50 and the version index at 20, so both steps change a value.
    // That covers the path that compresses and the one that does not.
    AutomationScroll(dialog, IDC_QUALITY_BAR, SB_LINELEFT, 0);
    AutomationScroll(dialog, IDC_VERSION_BAR, SB_LINELEFT, 0);
    EXPECT_EQ(AutomationFocusId(dialog), IDC_LEVEL_LIST);
    AutomationPressKey(dialog, AutomationKey::escape);
  });
}

// Clicks the option buttons in a chain and checks after each one the settings, the single
// compression it caused and where the focus went.
TEST_F(ConfigureDialog, OptionButtonsRecompressAndLeaveTheFocusOnOk) {
  OpenPicture(24, 16);
  struct Case {
    int id;
    FilterSettings expected;  // only the four option fields are compared
  };
  // Sampling is 0 for 4:4:4, 1 for 4:2:2 and 2 for 4:2:0; the other three are 0 or 1. The fields
  // not set here stay zero and are not compared.
  auto options = [](int sampling, int progressive, int grayscale, int protect) {
    FilterSettings settings{};
    settings.sampling = sampling;
    settings.progressive = progressive;
    settings.grayscale = grayscale;
    settings.protect = protect;
    return settings;
  };
  // Clicked one after the other, each on the state the previous left.
  const Case cases[] = {
      {IDC_SAMPLING_444, options(0, 0, 0, 0)}, {IDC_SAMPLING_422, options(1, 0, 0, 0)},
      {IDC_PROGRESSIVE, options(1, 1, 0, 0)}, {IDC_GRAYSCALE, options(1, 1, 1, 0)},
      {IDC_PROTECT, options(1, 1, 1, 1)},     {IDC_SAMPLING_420, options(2, 1, 1, 1)},
      {IDC_GRAYSCALE, options(2, 1, 0, 1)},   {IDC_PREVIEW_BUTTON, options(2, 1, 0, 1)},
  };
  RunDialog([&](HWND dialog) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.id);
      // The click itself puts the focus on the button first.
      const std::size_t rows = RowsFetched();
      ASSERT_TRUE(AutomationClick(dialog, c.id));
      // The four fields are compared after each click, so a click that also changes a neighbouring
      // option fails at that step. The second click on grayscale takes it back to 0 while the
      // other three keep their values.
      EXPECT_EQ(filterSettings.sampling, c.expected.sampling);
      EXPECT_EQ(filterSettings.progressive, c.expected.progressive);
      EXPECT_EQ(filterSettings.grayscale, c.expected.grayscale);
      EXPECT_EQ(filterSettings.protect, c.expected.protect);
      // Seven of the clicks change an option and so owe a compression of 16 rows. The last one, on
      // Preview, changes nothing and owes the same.
      EXPECT_EQ(RowsFetched() - rows, 16u);
      // With the focus back on OK, a following Enter accepts the dialog instead of pressing the
      // clicked button again.
      EXPECT_EQ(AutomationFocusId(dialog), IDOK);
      EXPECT_EQ(AutomationIsEnabled(dialog, IDC_PREVIEW_BUTTON), 1);
    }
    AutomationPressKey(dialog, AutomationKey::escape);
  });
}

// Only a change of a JPEG option makes a new file: a notification that leaves
// them all as the last compression had them redraws alone, the Preview button
// compresses always, and after a compression that did not go through the next
// notification tries again, changed or not.
TEST_F(ConfigureDialog, OnlyAChangedJpegOptionOrThePreviewButtonRecompresses) {
  OpenPicture(24, 16);
  struct Step {
    const char* what;
    std::function<void(HWND)> act;
    // Rows this step alone must fetch: 16 for one compression of the picture, 0 for none.
    std::size_t rows;
    bool failed = false;  // the compression did not go through
  };
  // The returned function copies its arguments, since it runs long after this call has ended. An
  // ASSERT that fails inside it leaves that function but not the loop over the steps, so the
  // checks after it still run.
  const auto scroll = [](int bar, WORD code, int thumb) {
    return [=](HWND dialog) { ASSERT_TRUE(AutomationScroll(dialog, bar, code, thumb)); };
  };
  const auto click = [](int id) { return [=](HWND dialog) { ASSERT_TRUE(AutomationClick(dialog, id)); }; };
  // The order matters, as each count depends on what the steps before it compressed. Dragging to
  // 60 makes a file, so letting go at 60 costs nothing; grayscale on and off again costs two
  // compressions, because each click differs from the file made just before.
  const Step steps[] = {
      {"quality dragged to 60", scroll(IDC_QUALITY_BAR, SB_THUMBTRACK, 60), 16},
      {"thumb let go at 60", scroll(IDC_QUALITY_BAR, SB_THUMBPOSITION, 60), 0},
      {"end of scroll", scroll(IDC_QUALITY_BAR, SB_ENDSCROLL, 0), 0},
      {"smoothing at 0 one step left", scroll(IDC_SMOOTHING_BAR, SB_LINELEFT, 0), 0},
      {"smoothing one step right", scroll(IDC_SMOOTHING_BAR, SB_LINERIGHT, 0), 16},
      {"smoothing end of scroll", scroll(IDC_SMOOTHING_BAR, SB_ENDSCROLL, 0), 0},
      {"the checked sampling radio again", click(IDC_SAMPLING_420), 0},
      {"another sampling radio", click(IDC_SAMPLING_444), 16},
      {"grayscale on", click(IDC_GRAYSCALE), 16},
      {"grayscale off", click(IDC_GRAYSCALE), 16},
      {"version bar", scroll(IDC_VERSION_BAR, SB_LINERIGHT, 0), 0},
      {"Preview, nothing changed", click(IDC_PREVIEW_BUTTON), 16},
      {"Preview again", click(IDC_PREVIEW_BUTTON), 16},
      // The row buffer is refused: no row is fetched, and the pair is not
      // remembered as made.
      {"quality to 61 without memory",
       [](HWND dialog) {
         // The fault is armed right before the scroll and reset right after it, so later steps
         // allocate normally. The check between them proves that the refusal really happened;
         // without it, 0 rows could also mean that the scroll was ignored. The next step then
         // brings no new value, yet must fetch 16 rows, because 61 has not been compressed so far.
         PlatformFailAllocation(1);
         ASSERT_TRUE(AutomationScroll(dialog, IDC_QUALITY_BAR, SB_THUMBTRACK, 61));
         EXPECT_EQ(PlatformAllocationFaultTaken(), 1);
         PlatformResetFaults();
       },
       0, true},
      {"end of scroll after the failure", scroll(IDC_QUALITY_BAR, SB_ENDSCROLL, 0), 16},
      {"end of scroll once more", scroll(IDC_QUALITY_BAR, SB_ENDSCROLL, 0), 0},
  };
  RunDialog([&](HWND dialog) {
    for (const Step& step : steps) {
      SCOPED_TRACE(step.what);
      const std::size_t rows = RowsFetched();
      const std::string size = AutomationText(dialog, IDC_FILE_SIZE);
      step.act(dialog);
      EXPECT_EQ(RowsFetched() - rows, step.rows);
      // Skipped or not, the fields describe the file of the current options;
      // after a failed compression there is none, and they say 0 bytes.
      EXPECT_EQ(AutomationText(dialog, IDC_FILE_SIZE), std::to_string(filterState.jpegLength));
      if (step.failed) {
        EXPECT_EQ(filterState.jpegLength, 0);
      } else {
        // Ties the length in memory to the file on disk. With the check above, the field, the
        // state and the file have to agree after each step that succeeds, including those that
        // skip the compression.
        EXPECT_EQ(filterState.jpegLength,
                  static_cast<std::int32_t>(std::filesystem::file_size(filterState.tempJpegPath)));
      }
    }
    AutomationPressKey(dialog, AutomationKey::escape);
  });
}

// Version and level decide how the record is split over symbols, not how the JPEG is made, so the
// capacity fields must follow them while the file stays as it is.
TEST_F(ConfigureDialog, VersionAndLevelChangeTheCapacityButNeverTheFileSize) {
  OpenPicture(64, 48);
  RunDialog([&](HWND dialog) {
    const std::string size = AutomationText(dialog, IDC_FILE_SIZE);
    const std::size_t rows = RowsFetched();
    // Entry 0 is taken at version 10 and level L, entry 1 at version 1 and level L, entry 2 at
    // version 1 and level H.
    std::vector<std::string> capacities{AutomationText(dialog, IDC_CAPACITY)};
    std::vector<std::string> blocks{AutomationText(dialog, IDC_BLOCK_COUNT)};

    ASSERT_TRUE(AutomationScroll(dialog, IDC_VERSION_BAR, SB_THUMBTRACK, 0));
    capacities.push_back(AutomationText(dialog, IDC_CAPACITY));
    blocks.push_back(AutomationText(dialog, IDC_BLOCK_COUNT));
    ASSERT_TRUE(AutomationPickListEntry(dialog, IDC_LEVEL_LIST, 3));
    EXPECT_EQ(filterSettings.levelIndex, 3);
    capacities.push_back(AutomationText(dialog, IDC_CAPACITY));
    blocks.push_back(AutomationText(dialog, IDC_BLOCK_COUNT));

    EXPECT_EQ(AutomationText(dialog, IDC_FILE_SIZE), size);
    // An equal size could also come from compressing again with the same options; the unchanged
    // row count rules that out.
    EXPECT_EQ(RowsFetched(), rows);
    EXPECT_NE(capacities[0], capacities[1]);
    EXPECT_NE(capacities[1], capacities[2]);
    EXPECT_NE(blocks[0], blocks[1]);  // version 10 to 1 at level L
    // Version 1 at level H has 9 data codewords, and the 4 header bytes leave 5. A Structured
    // Append set ends at 16 symbols, so it holds 80 bytes at most, too few for the frame and a
    // JPEG.
    EXPECT_EQ(blocks[2], "OVER");     // version 1 at level H holds 5 record bytes
    AutomationPressKey(dialog, AutomationKey::escape);
  });
}

// RunDialog gives 1 when the dialog was accepted and 0 when it was cancelled. Each way out is
// checked for that result and for what becomes of the temporary JPEG.
TEST_F(ConfigureDialog, EnterAcceptsAndKeepsTheFileEscCancelsAndDeletesIt) {
  OpenPicture(24, 16);
  bool existedWhileOpen = false;
  EXPECT_EQ(RunDialog([&](HWND dialog) {
              // Noted inside the driver, because a look after closing could not tell a file made
              // while the dialog was open from one written on accepting.
              existedWhileOpen = TempJpegExists();
              AutomationPressKey(dialog, AutomationKey::enter);
            }),
            1);
  EXPECT_TRUE(existedWhileOpen);
  EXPECT_TRUE(TempJpegExists());

  // The accepted run before this one left its file behind, so its absence afterwards means that
  // cancelling deleted it.
  EXPECT_EQ(RunDialog([&](HWND dialog) { AutomationPressKey(dialog, AutomationKey::escape); }), 0);
  EXPECT_FALSE(TempJpegExists());

  // A driver that leaves the dialog open cancels it too.
  EXPECT_EQ(RunDialog([](HWND) {}), 0);
  EXPECT_FALSE(TempJpegExists());

  // The buttons themselves do the same.
  EXPECT_EQ(RunDialog([](HWND dialog) { AutomationClick(dialog, IDOK); }), 1);
  EXPECT_TRUE(TempJpegExists());
  EXPECT_EQ(RunDialog([](HWND dialog) { AutomationClick(dialog, IDCANCEL); }), 0);
  EXPECT_FALSE(TempJpegExists());
}

// Cancelling discards the temporary file but does not roll the settings back: the values edited in
// the dialog stay in filterSettings.
TEST_F(ConfigureDialog, EditsStayInMemoryAfterCancel) {
  OpenPicture(24, 16);
  RunDialog([](HWND dialog) {
    // 33 differs from the default 80, and the click turns progressive on from its cleared default,
    // so a rollback of either would show below.
    AutomationScroll(dialog, IDC_QUALITY_BAR, SB_THUMBPOSITION, 33);
    AutomationClick(dialog, IDC_PROGRESSIVE);
    AutomationPressKey(dialog, AutomationKey::escape);
  });
  EXPECT_EQ(filterSettings.quality, 33);
  EXPECT_EQ(filterSettings.progressive, 1);
}

// The ratio is a choice for one opening of the dialog. The first run ends with Enter, so not even
// accepting carries 2x over to the next.
TEST_F(ConfigureDialog, TheRatioOpensAtOneTimesEvenAfterTwoTimesWasUsed) {
  OpenPicture(24, 16);
  RunDialog([](HWND dialog) {
    ASSERT_TRUE(AutomationClick(dialog, IDC_RATIO_2X));
    // Makes sure that the click took effect; otherwise the second dialog would show 1x without
    // proving anything.
    EXPECT_EQ(AutomationCheckState(dialog, IDC_RATIO_2X), static_cast<int>(BST_CHECKED));
    AutomationPressKey(dialog, AutomationKey::enter);
  });
  RunDialog([](HWND dialog) {
    EXPECT_EQ(AutomationCheckState(dialog, IDC_RATIO_1X), static_cast<int>(BST_CHECKED));
    EXPECT_EQ(AutomationCheckState(dialog, IDC_RATIO_2X), static_cast<int>(BST_UNCHECKED));
    AutomationPressKey(dialog, AutomationKey::enter);
  });
}

TEST_F(ConfigureDialog, ReadOnlyFieldsIgnoreTyping) {
  OpenPicture(24, 16);
  RunDialog([](HWND dialog) {
    for (const int id : {IDC_QUALITY_EDIT, IDC_SMOOTHING_EDIT, IDC_VERSION_EDIT, IDC_FILE_SIZE, IDC_BLOCK_COUNT, IDC_CAPACITY}) {
      // Read just before typing, so the comparison also works for the size, block and capacity
      // fields, whose contents depend on the compressed picture.
      const std::string before = AutomationText(dialog, id);
      AutomationType(dialog, id, "42");
      EXPECT_EQ(AutomationText(dialog, id), before) << id;
    }
    // The edit field could keep its text while the typed 42 still reached the setting, so the
    // stored value is checked as well.
    EXPECT_EQ(filterSettings.quality, 80);
    AutomationPressKey(dialog, AutomationKey::escape);
  });
}

TEST_F(ConfigureDialog, StoredValuesOutOfRangeOpenWithoutHarm) {
  OpenPicture(24, 16);
  // As if read from an altered settings file; the sampling values would name
  // a radio outside the three if added to the first id carelessly.
  for (const std::int32_t sampling : {7, -1, INT32_MAX, INT32_MIN}) {
    // Added to the first radio's id, 7 and -1 would name some other control, while INT32_MAX would
    // overflow a signed int.
    SCOPED_TRACE(sampling);
    // Set anew in each round, because the dialog of the round before left the level at 2 and
    // protect at 0.
    filterSettings.sampling = sampling;
    // The list has entries 0 to 3, so 4 is the first index past its end.
    filterSettings.levelIndex = 4;
    filterSettings.protect = 2;
    RunDialog([&](HWND dialog) {
      // -1 is the combo box's answer for no selection.
      EXPECT_EQ(AutomationListSelection(dialog, IDC_LEVEL_LIST), -1);
      EXPECT_EQ(filterSettings.levelIndex, 4);  // kept until the user picks a level
      for (const int id : {IDC_SAMPLING_444, IDC_SAMPLING_422, IDC_SAMPLING_420, IDC_PROTECT})
        EXPECT_EQ(AutomationCheckState(dialog, id), static_cast<int>(BST_UNCHECKED)) << id;
      EXPECT_EQ(filterSettings.sampling, sampling);  // no radio checked: the value stays
      // Protect can be read from its box, which opened clear for the value 2. Sampling has no
      // checked radio to take a value from, which is why the two end differently.
      EXPECT_EQ(filterSettings.protect, 0);          // a clear box reads back as 0
      // Picking an entry is what replaces the bad level: from here on it is a valid index again.
      ASSERT_TRUE(AutomationPickListEntry(dialog, IDC_LEVEL_LIST, 2));
      EXPECT_EQ(filterSettings.levelIndex, 2);
      AutomationPressKey(dialog, AutomationKey::escape);
    });
  }
}

}  // namespace
