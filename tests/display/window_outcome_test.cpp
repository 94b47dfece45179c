// A run whose dialog is a window says what a run that plays the same dialog
// with --ui says: the same summary line or the same single reason, the same
// exit status and the same --json facts, as the host reads the dialog's own
// fields when the user closes it; a run refused before its dialog, as its lock
// cannot be taken, says the refusal and exits 2 whether the box was a window
// or played.
#include "configure_window_fixture.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using display_test::BackgroundRun;
using display_test::ConfigureWindow;
using display_test::WidgetReport;

struct Ending {
  const char* what;
  std::int32_t settings[8];  // quality, sampling, progressive, smoothing, grayscale, version index, level, protect
  const char* key;           // what the user presses in the window
  const char* script;        // the same, played
  int status;
  const char* said;          // part of what both runs say
};

using WindowOutcome = ConfigureWindow;

TEST_F(WindowOutcome, AWindowRunSaysWhatThePlayedRunSays) {
  const Ending endings[] = {
      {"OK", {80, 2, 0, 0, 0, 9, 0, 0}, "Return", "ok", 0, "symbols, version 10-L, JPEG "},
      {"Esc", {80, 2, 0, 0, 0, 9, 0, 0}, "Escape", "cancel", 1, ": the dialog was cancelled; no sheet was written\n"},
      // Version 1-L holds far less than this picture's JPEG: the block count
      // shows OVER.
      {"OK at OVER", {100, 0, 0, 0, 0, 0, 0, 0}, "Return", "ok", 1, "symbols at version 1-L (at most 16)"},
  };
  host_test::SavePicture(directory.file("picture.png"), 40, 30, display_test::Detail);
  for (const Ending& ending : endings) {
    display_test::WriteSettings(directory.file(kSettingsFileName), ending.settings);
    BackgroundRun window = Start({"picture.png", "-o", "sheet.png", "--json"});
    std::string id;
    const WidgetReport report = AwaitDialog(window, &id);
    ASSERT_TRUE(report.complete) << ending.what << ": " << window.err();
    server.Run("xdotool windowfocus --sync " + id);
    server.Key(ending.key);
    const int windowStatus = window.Wait(60);
    const std::string windowSaid = window.err();
    const std::string windowJson = window.out();

    std::filesystem::remove(directory.file("sheet.png"));
    display_test::WriteSettings(directory.file(kSettingsFileName), ending.settings);
    BackgroundRun played = Start({"picture.png", "-o", "sheet.png", "--json", "--ui", ending.script});
    const int playedStatus = played.Wait(60);

    EXPECT_EQ(windowStatus, ending.status) << ending.what << ": " << windowSaid;
    EXPECT_EQ(playedStatus, ending.status) << ending.what << ": " << played.err();
    EXPECT_NE(windowSaid.find(ending.said), std::string::npos) << ending.what << ": " << windowSaid;
    EXPECT_EQ(windowSaid, played.err()) << ending.what;
    EXPECT_EQ(windowJson, played.out()) << ending.what;
    // One line, the reason never broken.
    EXPECT_EQ(std::count(windowSaid.begin(), windowSaid.end(), '\n'), 1) << ending.what << ": " << windowSaid;
    std::filesystem::remove(directory.file("sheet.png"));
  }
}

// The refusal box stands where the dialog would: the user answers it in its
// window, and the run ends as a played run ends, with the box's words and
// exit status 2 (bad input), not as a run that merely made no sheet.
TEST_F(WindowOutcome, ARunRefusedForItsLockSaysWhatThePlayedRunSays) {
  host_test::SavePicture(directory.file("picture.png"), 40, 30, display_test::Detail);
  const std::string lock = directory.file("brelvo.lck");
  ASSERT_TRUE(std::filesystem::create_directory(lock));
  BackgroundRun window = Start({"picture.png", "-o", "sheet.png", "--json"});
  const std::string id = server.Output("timeout 60 xdotool search --sync --onlyvisible --name '^Brelvo$'");
  ASSERT_FALSE(id.empty()) << "no refusal box in a window: " << window.err();
  server.Run("xdotool windowfocus --sync " + id);
  server.Key("Return");
  const int windowStatus = window.Wait(60);
  const std::string windowSaid = window.err();
  const std::string windowJson = window.out();

  BackgroundRun played = Start({"picture.png", "-o", "sheet.png", "--json", "--ui", "ok"});
  const int playedStatus = played.Wait(60);

  EXPECT_EQ(windowStatus, 2) << windowSaid;
  EXPECT_EQ(playedStatus, 2) << played.err();
  EXPECT_NE(windowSaid.find("brelvo: Brelvo cannot take the lock " + lock + ": it is a directory"), std::string::npos)
      << windowSaid;
  EXPECT_EQ(windowSaid, played.err());
  EXPECT_EQ(windowJson, played.out());
  EXPECT_EQ(std::count(windowSaid.begin(), windowSaid.end(), '\n'), 1) << windowSaid;
  EXPECT_FALSE(directory.has("sheet.png"));
  EXPECT_FALSE(directory.has(kSettingsFileName)) << "nothing saved";
}

}  // namespace
