// A picture opened from the file manager: the command of brelvo's desktop
// entry run on it, as the file manager runs it, opens the dialog in a window;
// OK writes the sheet beside the picture and shows it in a window of its own.
// Opened again, it never replaces the earlier sheet.
#include "configure_window_fixture.h"
#include "support/sheet_reader.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using display_test::BackgroundRun;
using display_test::ConfigureWindow;
using display_test::WidgetReport;

// The desktop entry's command for these pictures: its Exec words, the
// program's own path for "brelvo" and the files for %F.
std::vector<std::string> DesktopCommand(const std::vector<std::string>& pictures) {
  std::ifstream entry(BRELVO_DESKTOP_ENTRY);
  std::string line;
  std::vector<std::string> command;
  while (std::getline(entry, line)) {
    if (line.rfind("Exec=", 0) != 0) continue;
    std::istringstream words(line.substr(5));
    std::string word;
    while (words >> word) {
      if (word == "%F") command.insert(command.end(), pictures.begin(), pictures.end());
      else command.push_back(command.empty() && word == "brelvo" ? std::string(BRELVO_PROGRAM) : word);
    }
  }
  return command;
}

using DesktopEntry = ConfigureWindow;

TEST_F(DesktopEntry, APictureOpenedFromTheFileManagerGetsItsSheetBesideItShown) {
  std::filesystem::create_directories(directory.file("album"));
  host_test::SavePicture(directory.file("album/beach.png"), 40, 30, display_test::Detail);
  const std::vector<std::string> command = DesktopCommand({directory.file("album/beach.png")});
  ASSERT_FALSE(command.empty()) << "the desktop entry has no Exec line";
  ASSERT_EQ(command.front(), BRELVO_PROGRAM) << "the desktop entry does not run brelvo";
  // The file manager starts it in the user's home, with the user's own
  // filter folder.
  std::map<std::string, std::string> environment = display_test::GtkEnvironment(server, reportPath());
  environment["HOME"] = directory.path();
  environment["XDG_DATA_HOME"] = directory.file("data");
  BackgroundRun run(command, directory.path(), environment);

  std::string window;
  const WidgetReport dialog = AwaitDialog(run, &window, "beach.png");
  ASSERT_TRUE(dialog.complete) << "the dialog did not open in a window: " << run.err();
  ASSERT_FALSE(window.empty());
  server.Run("xdotool windowfocus --sync " + window);
  server.Key("Return");

  const std::string sheet = directory.file("album/beach-sheet.png");
  const WidgetReport shown = display_test::AwaitWidgetReport(reportPath(), run, [](const WidgetReport& r) {
    return r.picture.width > 0;
  });
  ASSERT_TRUE(shown.complete) << "the sheet was not shown: " << run.err();
  EXPECT_TRUE(std::filesystem::exists(sheet)) << run.err();
  EXPECT_EQ(shown.written, sheet) << "the sheet window does not say where the sheet went";
  const std::string sheetWindow = server.Output("timeout 30 xdotool search --sync --onlyvisible --name '^beach-sheet.png - Brelvo$'");
  ASSERT_FALSE(sheetWindow.empty()) << "no window shows " << sheet;
  server.Run("xdotool windowfocus --sync " + sheetWindow);
  server.Key("Escape");
  EXPECT_EQ(run.Wait(30), 0) << run.err();
  const host_test::Sheet read = host_test::ReadSheet(sheet, host_test::SymbolKind{10, 274}, 4);
  EXPECT_FALSE(read.jpeg.empty()) << "the sheet beside the picture does not read back";

  // The same picture opened again: the earlier sheet stays, the new one takes
  // the next name, and the window says which.
  std::filesystem::remove(reportPath());
  const std::vector<std::uint8_t> first = ReadWholeFile(sheet);
  BackgroundRun again(command, directory.path(), environment);
  ASSERT_TRUE(AwaitDialog(again, &window, "beach.png").complete) << again.err();
  server.Run("xdotool windowfocus --sync " + window);
  server.Key("Return");
  const std::string second = directory.file("album/beach-sheet-2.png");
  const WidgetReport shownAgain = display_test::AwaitWidgetReport(reportPath(), again, [](const WidgetReport& r) {
    return r.picture.width > 0;
  });
  ASSERT_TRUE(shownAgain.complete) << again.err();
  EXPECT_EQ(shownAgain.written, second);
  const std::string secondWindow =
      server.Output("timeout 30 xdotool search --sync --onlyvisible --name '^beach-sheet-2.png - Brelvo$'");
  ASSERT_FALSE(secondWindow.empty());
  server.Run("xdotool windowfocus --sync " + secondWindow);
  server.Key("Escape");
  EXPECT_EQ(again.Wait(30), 0) << again.err();
  EXPECT_TRUE(ReadWholeFile(sheet) == first) << "the earlier sheet was replaced";
  EXPECT_TRUE(std::filesystem::exists(second));
}

}  // namespace
