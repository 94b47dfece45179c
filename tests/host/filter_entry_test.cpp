// The filter's two exports as a host sees them: the library loaded with dlopen
// from a private directory, the dialog played through the automation interface.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "automation.h"
#include "host/files/filter_library.h"
#include "interface/host_interface.h"
#include "settings/settings_fields.h"
#include "support/brelvo_runs.h"
#include "test_switches.h"
#include "win32.h"

namespace {

using host_test::PrivateDirectory;

// What the test's host window saw when the filter sent its command.
struct CommandSeen {
  int commands = 0;
  bool bitmapOnClipboard = false;
  std::vector<std::uint8_t> settingsAtCommand;
  std::string settingsPath;
};

CommandSeen* commandSeen = nullptr;

LRESULT TestHostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && LOWORD(wParam) == kHostCommandTakeSheet && commandSeen != nullptr) {
    ++commandSeen->commands;
    commandSeen->settingsAtCommand = ReadWholeFile(commandSeen->settingsPath);
    if (OpenClipboard(window) != FALSE) {
      commandSeen->bitmapOnClipboard = GetClipboardData(CF_BITMAP) != nullptr;
      CloseClipboard();
    }
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// Closes the dialog with the given button and counts the dialogs it saw.
struct ButtonDriver {
  int button;
  int dialogs = 0;
};

void PressButton(HWND dialog, void* context) {
  ButtonDriver& driver = *static_cast<ButtonDriver*>(context);
  ++driver.dialogs;
  AutomationClick(dialog, driver.button);
}

// A 4 by 3 picture of one colour.
std::int32_t CALLBACK FetchFlatRow(std::int32_t /*y*/, std::int32_t first, std::int32_t last, std::uint8_t* row,
                                   std::int32_t /*reserved*/) {
  for (std::int32_t x = first; x <= last; ++x) {
    row[x * 3] = 40;
    row[x * 3 + 1] = 120;
    row[x * 3 + 2] = 200;
  }
  return 1;
}

class FilterEntry : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_EQ(LoadFilterLibrary(directory.CopyFilterLibrary(), library, error), 1) << error;
    seen.settingsPath = directory.file(kSettingsFileName);
    commandSeen = &seen;
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = TestHostProc;
    windowClass.lpszClassName = "FilterEntryTestHost";
    RegisterClassA(&windowClass);  // already there after the first test
    window = CreateWindowExA(0, "FilterEntryTestHost", "host", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_NE(window, nullptr);
  }
  void TearDown() override {
    AutomationSetDialogDriver(nullptr, nullptr);
    // Release a sheet the run left on the clipboard.
    if (OpenClipboard(nullptr) != FALSE) {
      EmptyClipboard();
      CloseClipboard();
    }
    commandSeen = nullptr;
    DestroyWindow(window);
    UnloadFilterLibrary(library);
  }

  std::int32_t RunWith(int button) {
    driver.button = button;
    AutomationSetDialogDriver(PressButton, &driver);
    return library.proc(window, &image, 0, &callbacks);
  }

  PrivateDirectory directory;
  FilterLibrary library;
  CommandSeen seen;
  HWND window = nullptr;
  ButtonDriver driver{IDOK};
  HostImage image{4, 3};
  HostCallbacks callbacks{FetchFlatRow};
};

TEST_F(FilterEntry, TitleIsBrelvoWhateverTheFirstArgument) {
  for (const std::int32_t first : {0, 1, -1, 104, INT_MIN, INT_MAX}) {
    std::array<char, 32> buffer;
    buffer.fill('\x5A');
    std::int32_t firstOut = 77;
    std::int32_t secondOut = 77;
    EXPECT_EQ(library.getTitle(first, buffer.data(), &firstOut, &secondOut), 1) << first;
    EXPECT_STREQ(buffer.data(), "Brelvo") << first;
    for (std::size_t i = 20; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], '\x5A') << "beyond the 20 bytes, at " << i;
    EXPECT_EQ(firstOut, 0);
    EXPECT_EQ(secondOut, 10);
  }
}

TEST_F(FilterEntry, OkExportsTheSheetAndReturnsZero) {
  EXPECT_EQ(RunWith(IDOK), 0);
  EXPECT_EQ(driver.dialogs, 1);
  EXPECT_EQ(seen.commands, 1);
  EXPECT_TRUE(seen.bitmapOnClipboard);
  // The settings file and the temporary JPEG belong beside the library.
  EXPECT_EQ(seen.settingsAtCommand.size(), kSettingsFileSize);
  EXPECT_FALSE(directory.has("TEMP.jpg"));
}

TEST_F(FilterEntry, OkWithUnchangedOptionsRewritesTheSettingsFileBeforeTheExport) {
  // The defaults, a marked reserved area, and 100 bytes too many: a rewrite
  // shows as the file's proper length with the same record in it.
  std::vector<std::uint8_t> file(kSettingsFileSize + 100, 0);
  const std::int32_t fields[8] = {80, 2, 0, 0, 0, 9, 0, 0};
  std::memcpy(file.data(), fields, sizeof fields);
  for (std::size_t i = 33; i < kSettingsFileSize; i += 97) file[i] = static_cast<std::uint8_t>(i);
  WriteWholeFile(directory.file(kSettingsFileName), file);

  EXPECT_EQ(RunWith(IDOK), 0);
  ASSERT_EQ(seen.commands, 1);
  file.resize(kSettingsFileSize);
  EXPECT_TRUE(seen.settingsAtCommand == file) << "at the command the file held " << seen.settingsAtCommand.size()
                                              << " bytes";
}

TEST_F(FilterEntry, CancelReturnsZeroAndLeavesFilesAndClipboardAlone) {
  // Something of the user's on the clipboard before the run.
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = 2;
  info.bmiHeader.biHeight = 2;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP mine = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(mine, nullptr);
  ASSERT_NE(OpenClipboard(window), FALSE);
  EmptyClipboard();
  ASSERT_NE(SetClipboardData(CF_BITMAP, mine), nullptr);
  CloseClipboard();

  EXPECT_EQ(RunWith(IDCANCEL), 0);
  EXPECT_EQ(driver.dialogs, 1);
  EXPECT_EQ(seen.commands, 0);
  EXPECT_FALSE(directory.has("TEMP.jpg"));
  EXPECT_FALSE(directory.has(kSettingsFileName));
  ASSERT_NE(OpenClipboard(window), FALSE);
  EXPECT_EQ(GetClipboardData(CF_BITMAP), mine);
  EmptyClipboard();
  CloseClipboard();
}

TEST_F(FilterEntry, ARunWithoutAUsablePictureEndsBeforeTheDialog) {
  HostImage empty{0, 3};
  HostImage negative{4, -3};
  HostCallbacks noFetch{nullptr};
  struct Case {
    HostImage* image;
    HostCallbacks* callbacks;
  };
  const std::array<Case, 5> cases = {{{nullptr, &callbacks}, {&image, nullptr}, {&image, &noFetch}, {&empty, &callbacks},
                                      {&negative, &callbacks}}};
  AutomationSetDialogDriver(PressButton, &driver);
  for (const Case& c : cases) {
    EXPECT_EQ(library.proc(window, c.image, 0, c.callbacks), 0);
  }
  EXPECT_EQ(driver.dialogs, 0);
  EXPECT_EQ(seen.commands, 0);
  EXPECT_FALSE(directory.has(kSettingsFileName));
}

TEST_F(FilterEntry, NoPreviewBufferEndsTheRunBeforeTheDialog) {
  AutomationSetDialogDriver(PressButton, &driver);
  const std::int64_t heapBlocks = PlatformLiveHeapBlocks();
  PlatformFailAllocation(1);
  EXPECT_EQ(library.proc(window, &image, 0, &callbacks), 0);
  EXPECT_EQ(PlatformAllocationFaultTaken(), 1);
  PlatformResetFaults();
  EXPECT_EQ(driver.dialogs, 0);
  EXPECT_EQ(PlatformLiveHeapBlocks(), heapBlocks);
  EXPECT_FALSE(directory.has(kSettingsFileName));
}

TEST_F(FilterEntry, ADialogThatCannotBeBuiltNeitherSavesNorExports) {
  // A temporary JPEG left beside the library by an earlier process: a dialog
  // that never opened made no new one, so this one must not go out.
  WriteWholeFile(directory.file("TEMP.jpg"), {0xFF, 0xD8, 0xFF, 0xD9});
  AutomationSetDialogDriver(PressButton, &driver);
  // The first allocation is the preview buffer; the ones after it build the
  // dialog, which fails whole (-1) when one of them is refused.
  int unbuilt = 0;
  for (std::uint32_t k = 2; k < 20; ++k) {
    driver.dialogs = 0;
    PlatformFailAllocation(k);
    EXPECT_EQ(library.proc(window, &image, 0, &callbacks), 0) << k;
    PlatformResetFaults();
    if (driver.dialogs != 0) break;
    ++unbuilt;
    EXPECT_EQ(seen.commands, 0) << "allocation " << k;
    EXPECT_FALSE(directory.has(kSettingsFileName)) << "allocation " << k;
  }
  EXPECT_GT(unbuilt, 0) << "no refused allocation kept the dialog from opening";
}

TEST_F(FilterEntry, EveryFailedAllocationEndsTheRunCleanly) {
  // Fail the first, second, ... allocation of a whole run until a run goes by
  // without reaching the failure: each must return 0, release every block and
  // leave no temporary JPEG behind. (A failed compression may be made good by
  // a later one, so some of these runs still deliver a sheet.)
  for (std::uint32_t k = 1; k < 1000; ++k) {
    const std::int64_t globalBlocks = PlatformLiveGlobalBlocks();
    const std::int64_t heapBlocks = PlatformLiveHeapBlocks();
    seen.commands = 0;
    PlatformFailAllocation(k);
    EXPECT_EQ(RunWith(IDOK), 0) << k;
    const bool taken = PlatformAllocationFaultTaken() != 0;
    PlatformResetFaults();
    EXPECT_EQ(PlatformLiveGlobalBlocks(), globalBlocks) << "allocation " << k;
    EXPECT_EQ(PlatformLiveHeapBlocks(), heapBlocks) << "allocation " << k;
    EXPECT_FALSE(directory.has("TEMP.jpg")) << "allocation " << k;
    if (!taken) {
      EXPECT_EQ(seen.commands, 1) << "the run without a failure delivers the sheet";
      EXPECT_GT(k, 2u) << "a run allocates at least the preview buffer and a symbol";
      return;
    }
  }
  ADD_FAILURE() << "the runs never got past the failing allocation";
}

}  // namespace
