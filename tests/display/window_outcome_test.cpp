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

#include "res/resource_ids.h"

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

// OK at OVER in a window: the reason the played run gives comes in a message
// box on the screen, where a user who opened the picture from the file
// manager looks; answered, the dialog comes again with the options chosen,
// and nothing is written.
TEST_F(WindowOutcome, OkThatBringsNoSheetSaysWhyInABoxAndOffersTheDialogAgain) {
  host_test::SavePicture(directory.file("picture.png"), 40, 30, display_test::Detail);
  // Version 1-L holds far less than this picture's JPEG: the block count
  // shows OVER.
  const std::int32_t over[8] = {100, 0, 0, 0, 0, 0, 0, 0};
  display_test::WriteSettings(directory.file(kSettingsFileName), over);
  BackgroundRun played = Start({"picture.png", "-o", "sheet.png", "--ui", "ok"});
  ASSERT_EQ(played.Wait(60), 1) << played.err();
  const std::string reason = played.err().substr(played.err().find(": ") + 2);
  ASSERT_NE(reason.find("symbols at version 1-L (at most 16): lower the quality or raise the version"),
            std::string::npos)
      << reason;

  display_test::WriteSettings(directory.file(kSettingsFileName), over);
  BackgroundRun window = Start({"picture.png", "-o", "sheet.png"});
  std::string id;
  ASSERT_TRUE(AwaitDialog(window, &id).complete) << window.err();
  server.Run("xdotool windowfocus --sync " + id);
  server.Key("Return");
  const WidgetReport box = display_test::AwaitWidgetReport(reportPath(), window, [](const WidgetReport& r) {
    return !r.box.empty();
  });
  ASSERT_TRUE(box.complete) << "no box said why: " << window.err();
  EXPECT_EQ(box.box + "\n", reason);
  const std::string boxWindow = server.Output("xdotool search --sync --onlyvisible --name '^Brelvo$'");
  ASSERT_FALSE(boxWindow.empty());
  EXPECT_FALSE(directory.has("sheet.png"));
  server.Run("xdotool windowfocus --sync " + boxWindow);
  server.Key("Return");

  // The dialog again, at the options chosen.
  const WidgetReport again = AwaitDialog(window, &id);
  ASSERT_TRUE(again.complete) << "the dialog was not offered again: " << window.err();
  EXPECT_EQ(again.texts.at(IDC_VERSION_EDIT), "1");
  EXPECT_EQ(again.texts.at(IDC_BLOCK_COUNT), "OVER");
  server.Run("xdotool windowfocus --sync " + id);
  server.Key("Escape");
  EXPECT_EQ(window.Wait(60), 1) << window.err();
  EXPECT_NE(window.err().find(reason), std::string::npos) << window.err();
  EXPECT_NE(window.err().find("the dialog was cancelled; no sheet was written"), std::string::npos) << window.err();
  EXPECT_FALSE(directory.has("sheet.png"));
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
  // The box names the folder as the user knows it, not as the run reaches it.
  const WidgetReport box = display_test::AwaitWidgetReport(reportPath(), window, [](const WidgetReport& r) {
    return !r.box.empty();
  });
  ASSERT_TRUE(box.complete) << window.err();
  EXPECT_NE(box.box.find("Brelvo cannot take the lock " + lock + ": it is a directory"), std::string::npos)
      << box.box;
  EXPECT_EQ(box.box.find("/proc/self/fd"), std::string::npos) << box.box;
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
