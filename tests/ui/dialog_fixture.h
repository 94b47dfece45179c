// One run of the filter around each dialog test: a temporary directory for the
// settings file (absent) and TEMP.jpg, a picture from the test host, the real
// JPEG stage, and the dialog of template 104 driven through automation.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "automation.h"
#include "res/resources.h"
#include "settings/settings_file.h"
#include "state/filter_state.h"
#include "support/scratch_directory.h"
#include "support/test_host.h"
#include "ui/configure_dialog.h"
#include "ui/preview_pane.h"
#include "win32.h"

// The pane of template 104 is 144 by 168 dialog units: 252 by 336 pixels.
constexpr int kPaneWidth = 252;
constexpr int kPaneHeight = 336;

inline std::function<void(HWND)> dialogActions;

inline void RunDialogActions(HWND dialog, void*) {
  if (dialogActions) dialogActions(dialog);
}

class ConfigureDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(directory.ok());
    CopyPath(filterState.settingsPath, directory.file(kSettingsFileName));
    CopyPath(filterState.tempJpegPath, directory.file("TEMP.jpg"));
    filterState.moduleHandle = RegisterBrelvoResources();
    ASSERT_NE(filterState.moduleHandle, nullptr);
    LoadSettings();
    AutomationSetDialogDriver(RunDialogActions, nullptr);
  }

  void TearDown() override {
    AutomationSetDialogDriver(nullptr, nullptr);
    dialogActions = nullptr;
    if (runOpen) EndRun();
    UnregisterBrelvoResources();
    filterState.settingsPath[0] = '\0';
    filterState.tempJpegPath[0] = '\0';
  }

  void OpenPicture(std::int32_t width, std::int32_t height, PixelFunction pixel = BusyPattern) {
    if (runOpen) EndRun();
    ServePicture(width, height, pixel);
    runOpen = BeginRun(&testHost.image, &testHost.callbacks) == 1;
    ASSERT_TRUE(runOpen);
  }

  // Runs the dialog as FilterProc does, with the actions as the user; a test
  // may put a procedure of its own in front of ConfigureDialogProc.
  INT_PTR RunDialog(std::function<void(HWND)> actions, DLGPROC procedure = ConfigureDialogProc) {
    dialogActions = std::move(actions);
    return DialogBoxParamA(filterState.moduleHandle, MAKEINTRESOURCE(IDD_CONFIGURE), nullptr, procedure, 0);
  }

  bool TempJpegExists() const { return std::filesystem::exists(filterState.tempJpegPath); }

  // Rows fetched from the host so far: a compression fetches every row once.
  static std::size_t RowsFetched() { return testHost.calls.size(); }

  static int ScrollPosition(HWND dialog, int id) {
    AutomationScrollBar state{};
    EXPECT_TRUE(AutomationScrollState(dialog, id, &state));
    return state.position;
  }

  static int ScrollMaximum(HWND dialog, int id) {
    AutomationScrollBar state{};
    EXPECT_TRUE(AutomationScrollState(dialog, id, &state));
    return state.maximum;
  }

  ScratchDirectory directory;
  bool runOpen = false;

 private:
  static void CopyPath(char* field, const std::string& path) {
    ASSERT_LT(path.size(), static_cast<std::size_t>(kFilterPathLength));
    std::memcpy(field, path.c_str(), path.size() + 1);
  }
};
