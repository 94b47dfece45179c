// The Configure dialog's option controls, settings editing and ways out, driven
// as a user would through the automation interface.
#include <vector>

#include "ui/dialog_fixture.h"

namespace {

using ConfigureDialog = ConfigureDialogTest;

TEST_F(ConfigureDialog, OpensWithTheDefaultsWhenThereIsNoSettingsFile) {
  OpenPicture(40, 30);
  ASSERT_FALSE(std::filesystem::exists(filterState.settingsPath));
  RunDialog([&](HWND dialog) {
    EXPECT_EQ(AutomationText(dialog, kIdQualityEdit), "80");
    EXPECT_EQ(AutomationText(dialog, kIdSmoothingEdit), "0");
    EXPECT_EQ(AutomationText(dialog, kIdVersionEdit), "10");
    const int radios[][2] = {{kIdSampling444, BST_UNCHECKED}, {kIdSampling422, BST_UNCHECKED},
                             {kIdSampling420, BST_CHECKED},   {kIdProtect, BST_UNCHECKED},
                             {kIdGrayscale, BST_UNCHECKED},   {kIdProgressive, BST_UNCHECKED},
                             {kIdRatio1x, BST_CHECKED},       {kIdRatio2x, BST_UNCHECKED}};
    for (const auto& [id, state] : radios) EXPECT_EQ(AutomationCheckState(dialog, id), state) << id;

    ASSERT_EQ(AutomationListCount(dialog, kIdLevelList), 4);
    EXPECT_EQ(AutomationListSelection(dialog, kIdLevelList), 0);
    EXPECT_EQ(AutomationText(dialog, kIdLevelList), "Level-L(7%)");
    const char* levels[] = {"Level-L(7%)", "Level-M(15%)", "Level-Q(25%)", "Level-H(30%)"};
    for (int i = 0; i < 4; ++i) {
      char text[32] = {};
      SendDlgItemMessageA(dialog, kIdLevelList, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      EXPECT_STREQ(text, levels[i]);
    }

    const struct {
      int id, maximum, position;
    } bars[] = {{kIdQualityBar, 100, 80}, {kIdSmoothingBar, 100, 0}, {kIdVersionBar, 39, 9}};
    for (const auto& bar : bars) {
      AutomationScrollBar state{};
      ASSERT_TRUE(AutomationScrollState(dialog, bar.id, &state));
      EXPECT_EQ(state.minimum, 0);
      EXPECT_EQ(state.maximum, bar.maximum) << bar.id;
      EXPECT_EQ(state.position, bar.position) << bar.id;
    }

    // The first preview was made before the dialog showed, with the focus on OK.
    EXPECT_EQ(AutomationFocusId(dialog), kIdOk);
    EXPECT_EQ(AutomationIsEnabled(dialog, kIdPreviewButton), 1);
    EXPECT_TRUE(TempJpegExists());
    EXPECT_GT(filterState.jpegLength, 0);
    EXPECT_EQ(AutomationText(dialog, kIdFileSize), std::to_string(filterState.jpegLength));
    EXPECT_EQ(RowsFetched(), 30u);
    AutomationPressKey(dialog, AutomationKey::enter);
  });
}

TEST_F(ConfigureDialog, OptionBarsStepByTheirTablesAtBothEnds) {
  OpenPicture(24, 16);
  struct Case {
    int bar;
    int start;  // set first with the thumb
    WORD code;
    int thumb;
    int expected;
  };
  const Case cases[] = {
      {kIdQualityBar, 0, SB_LINELEFT, 0, 0},        {kIdQualityBar, 1, SB_LINELEFT, 0, 0},
      {kIdQualityBar, 100, SB_LINERIGHT, 0, 100},   {kIdQualityBar, 99, SB_LINERIGHT, 0, 100},
      {kIdQualityBar, 3, SB_PAGELEFT, 0, 0},        {kIdQualityBar, 5, SB_PAGELEFT, 0, 0},
      {kIdQualityBar, 6, SB_PAGELEFT, 0, 1},        {kIdQualityBar, 97, SB_PAGERIGHT, 0, 100},
      {kIdQualityBar, 94, SB_PAGERIGHT, 0, 99},     {kIdQualityBar, 95, SB_PAGERIGHT, 0, 100},
      {kIdQualityBar, 50, SB_THUMBTRACK, 70, 70},   {kIdQualityBar, 50, SB_THUMBPOSITION, 0, 0},
      {kIdQualityBar, 50, SB_TOP, 0, 50},           {kIdQualityBar, 50, SB_BOTTOM, 0, 50},
      {kIdQualityBar, 50, SB_ENDSCROLL, 0, 50},     {kIdSmoothingBar, 0, SB_LINELEFT, 0, 0},
      {kIdSmoothingBar, 100, SB_LINERIGHT, 0, 100}, {kIdSmoothingBar, 2, SB_PAGELEFT, 0, 0},
      {kIdSmoothingBar, 97, SB_PAGERIGHT, 0, 100},  {kIdSmoothingBar, 10, SB_THUMBTRACK, 100, 100},
      {kIdVersionBar, 36, SB_PAGERIGHT, 0, 39},     {kIdVersionBar, 30, SB_PAGERIGHT, 0, 35},
      {kIdVersionBar, 34, SB_PAGERIGHT, 0, 39},     {kIdVersionBar, 33, SB_PAGERIGHT, 0, 38},
      {kIdVersionBar, 39, SB_LINERIGHT, 0, 39},     {kIdVersionBar, 0, SB_LINELEFT, 0, 0},
      {kIdVersionBar, 4, SB_PAGELEFT, 0, 0},        {kIdVersionBar, 20, SB_THUMBTRACK, 12, 12},
      {kIdVersionBar, 20, SB_ENDSCROLL, 0, 20},
  };
  RunDialog([&](HWND dialog) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "bar " << c.bar << " from " << c.start << " code " << c.code);
      ASSERT_TRUE(AutomationScroll(dialog, c.bar, SB_THUMBPOSITION, c.start));
      const std::size_t rows = RowsFetched();
      ASSERT_TRUE(AutomationScroll(dialog, c.bar, c.code, c.thumb));

      int stored = 0;
      std::string shown;
      if (c.bar == kIdQualityBar) {
        stored = filterSettings.quality;
        shown = AutomationText(dialog, kIdQualityEdit);
      } else if (c.bar == kIdSmoothingBar) {
        stored = filterSettings.smoothing;
        shown = AutomationText(dialog, kIdSmoothingEdit);
      } else {
        stored = filterSettings.versionIndex;
        shown = AutomationText(dialog, kIdVersionEdit);
      }
      EXPECT_EQ(stored, c.expected);
      EXPECT_EQ(shown, std::to_string(c.bar == kIdVersionBar ? c.expected + 1 : c.expected));
      EXPECT_EQ(ScrollPosition(dialog, c.bar), c.expected);
      // Every notification of the JPEG bars compresses again, even with the
      // value unchanged; the version bar never does.
      EXPECT_EQ(RowsFetched() - rows, c.bar == kIdVersionBar ? 0u : 16u);
    }
    // Neither path moves the focus: picking a level put it on the list.
    ASSERT_TRUE(AutomationPickListEntry(dialog, kIdLevelList, 1));
    AutomationScroll(dialog, kIdQualityBar, SB_LINELEFT, 0);
    AutomationScroll(dialog, kIdVersionBar, SB_LINELEFT, 0);
    EXPECT_EQ(AutomationFocusId(dialog), kIdLevelList);
    AutomationPressKey(dialog, AutomationKey::escape);
  });
}

TEST_F(ConfigureDialog, OptionButtonsRecompressAndLeaveTheFocusOnOk) {
  OpenPicture(24, 16);
  struct Case {
    int id;
    FilterSettings expected;  // only the four option fields are compared
  };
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
      {kIdSampling444, options(0, 0, 0, 0)}, {kIdSampling422, options(1, 0, 0, 0)},
      {kIdProgressive, options(1, 1, 0, 0)}, {kIdGrayscale, options(1, 1, 1, 0)},
      {kIdProtect, options(1, 1, 1, 1)},     {kIdSampling420, options(2, 1, 1, 1)},
      {kIdGrayscale, options(2, 1, 0, 1)},   {kIdPreviewButton, options(2, 1, 0, 1)},
  };
  RunDialog([&](HWND dialog) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.id);
      // The click itself puts the focus on the button first.
      const std::size_t rows = RowsFetched();
      ASSERT_TRUE(AutomationClick(dialog, c.id));
      EXPECT_EQ(filterSettings.sampling, c.expected.sampling);
      EXPECT_EQ(filterSettings.progressive, c.expected.progressive);
      EXPECT_EQ(filterSettings.grayscale, c.expected.grayscale);
      EXPECT_EQ(filterSettings.protect, c.expected.protect);
      EXPECT_EQ(RowsFetched() - rows, 16u);
      EXPECT_EQ(AutomationFocusId(dialog), kIdOk);
      EXPECT_EQ(AutomationIsEnabled(dialog, kIdPreviewButton), 1);
    }
    AutomationPressKey(dialog, AutomationKey::escape);
  });
}

TEST_F(ConfigureDialog, VersionAndLevelChangeTheCapacityButNeverTheFileSize) {
  OpenPicture(64, 48);
  RunDialog([&](HWND dialog) {
    const std::string size = AutomationText(dialog, kIdFileSize);
    const std::size_t rows = RowsFetched();
    std::vector<std::string> capacities{AutomationText(dialog, kIdCapacity)};
    std::vector<std::string> blocks{AutomationText(dialog, kIdBlockCount)};

    ASSERT_TRUE(AutomationScroll(dialog, kIdVersionBar, SB_THUMBTRACK, 0));
    capacities.push_back(AutomationText(dialog, kIdCapacity));
    blocks.push_back(AutomationText(dialog, kIdBlockCount));
    ASSERT_TRUE(AutomationPickListEntry(dialog, kIdLevelList, 3));
    EXPECT_EQ(filterSettings.levelIndex, 3);
    capacities.push_back(AutomationText(dialog, kIdCapacity));
    blocks.push_back(AutomationText(dialog, kIdBlockCount));

    EXPECT_EQ(AutomationText(dialog, kIdFileSize), size);
    EXPECT_EQ(RowsFetched(), rows);
    EXPECT_NE(capacities[0], capacities[1]);
    EXPECT_NE(capacities[1], capacities[2]);
    EXPECT_NE(blocks[0], blocks[1]);  // version 10 to 1 at level L
    EXPECT_EQ(blocks[2], "OVER");     // version 1 at level H holds 5 record bytes
    AutomationPressKey(dialog, AutomationKey::escape);
  });
}

TEST_F(ConfigureDialog, EnterAcceptsAndKeepsTheFileEscCancelsAndDeletesIt) {
  OpenPicture(24, 16);
  bool existedWhileOpen = false;
  EXPECT_EQ(RunDialog([&](HWND dialog) {
              existedWhileOpen = TempJpegExists();
              AutomationPressKey(dialog, AutomationKey::enter);
            }),
            1);
  EXPECT_TRUE(existedWhileOpen);
  EXPECT_TRUE(TempJpegExists());

  EXPECT_EQ(RunDialog([&](HWND dialog) { AutomationPressKey(dialog, AutomationKey::escape); }), 0);
  EXPECT_FALSE(TempJpegExists());

  // A driver that leaves the dialog open cancels it too.
  EXPECT_EQ(RunDialog([](HWND) {}), 0);
  EXPECT_FALSE(TempJpegExists());

  // The buttons themselves do the same.
  EXPECT_EQ(RunDialog([](HWND dialog) { AutomationClick(dialog, kIdOk); }), 1);
  EXPECT_TRUE(TempJpegExists());
  EXPECT_EQ(RunDialog([](HWND dialog) { AutomationClick(dialog, kIdCancel); }), 0);
  EXPECT_FALSE(TempJpegExists());
}

TEST_F(ConfigureDialog, EditsStayInMemoryAfterCancel) {
  OpenPicture(24, 16);
  RunDialog([](HWND dialog) {
    AutomationScroll(dialog, kIdQualityBar, SB_THUMBPOSITION, 33);
    AutomationClick(dialog, kIdProgressive);
    AutomationPressKey(dialog, AutomationKey::escape);
  });
  EXPECT_EQ(filterSettings.quality, 33);
  EXPECT_EQ(filterSettings.progressive, 1);
}

TEST_F(ConfigureDialog, TheRatioOpensAtOneTimesEvenAfterTwoTimesWasUsed) {
  OpenPicture(24, 16);
  RunDialog([](HWND dialog) {
    ASSERT_TRUE(AutomationClick(dialog, kIdRatio2x));
    EXPECT_EQ(AutomationCheckState(dialog, kIdRatio2x), static_cast<int>(BST_CHECKED));
    AutomationPressKey(dialog, AutomationKey::enter);
  });
  RunDialog([](HWND dialog) {
    EXPECT_EQ(AutomationCheckState(dialog, kIdRatio1x), static_cast<int>(BST_CHECKED));
    EXPECT_EQ(AutomationCheckState(dialog, kIdRatio2x), static_cast<int>(BST_UNCHECKED));
    AutomationPressKey(dialog, AutomationKey::enter);
  });
}

TEST_F(ConfigureDialog, ReadOnlyFieldsIgnoreTyping) {
  OpenPicture(24, 16);
  RunDialog([](HWND dialog) {
    for (const int id : {kIdQualityEdit, kIdSmoothingEdit, kIdVersionEdit, kIdFileSize, kIdBlockCount, kIdCapacity}) {
      const std::string before = AutomationText(dialog, id);
      AutomationType(dialog, id, "42");
      EXPECT_EQ(AutomationText(dialog, id), before) << id;
    }
    EXPECT_EQ(filterSettings.quality, 80);
    AutomationPressKey(dialog, AutomationKey::escape);
  });
}

TEST_F(ConfigureDialog, StoredValuesOutOfRangeOpenWithoutHarm) {
  OpenPicture(24, 16);
  // As if read from an altered settings file; the sampling values would name
  // a radio outside the three if added to the first id carelessly.
  for (const std::int32_t sampling : {7, -1, INT32_MAX, INT32_MIN}) {
    SCOPED_TRACE(sampling);
    filterSettings.sampling = sampling;
    filterSettings.levelIndex = 4;
    filterSettings.protect = 2;
    RunDialog([&](HWND dialog) {
      EXPECT_EQ(AutomationListSelection(dialog, kIdLevelList), -1);
      EXPECT_EQ(filterSettings.levelIndex, 4);  // kept until the user picks a level
      for (const int id : {kIdSampling444, kIdSampling422, kIdSampling420, kIdProtect})
        EXPECT_EQ(AutomationCheckState(dialog, id), static_cast<int>(BST_UNCHECKED)) << id;
      EXPECT_EQ(filterSettings.sampling, sampling);  // no radio checked: the value stays
      EXPECT_EQ(filterSettings.protect, 0);          // a clear box reads back as 0
      ASSERT_TRUE(AutomationPickListEntry(dialog, kIdLevelList, 2));
      EXPECT_EQ(filterSettings.levelIndex, 2);
      AutomationPressKey(dialog, AutomationKey::escape);
    });
  }
}

}  // namespace
