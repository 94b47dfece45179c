// brelvo.dll the way Japanese users run it: Wine set to Windows XP, 7 and 10,
// a Japanese locale (ANSI code page 932), and a Japanese UI font standing in
// for the template's face as on a Japanese Windows ("MS Shell Dlg" is "MS UI
// Gothic" there; IPA P Gothic replaces that here). The sheets equal the Linux
// build's, every caption of the dialog shows whole in that font (where Wine's
// own stand-in cuts "File Size" to "File"), the filter's failure box says its
// Japanese text whole, and its refusal box names a folder of Japanese name
// whole. The runner gives this program a display, a
// fresh prefix (WINEPREFIX) and a wineserver.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "settings/settings_fields.h"
#include "support/brelvo_runs.h"
#include "wine_runs.h"

namespace {

using host_test::PrivateDirectory;
using host_test::ProgramRun;
using wine_test::Environment;
using wine_test::JapaneseLocale;
using wine_test::LoadRgb;
using wine_test::RgbImage;
using wine_test::RunTool;
using wine_test::RunWindowsHost;
using wine_test::WesternLocale;

// A folder (of the given name, inside a private directory) holding the DLL,
// the host and the sample picture.
class SampleFolder : public wine_test::WindowsFolder {
 public:
  explicit SampleFolder(const std::string& name = "filters") : wine_test::WindowsFolder(name) {
    std::filesystem::copy_file(BRELVO_SAMPLE_PICTURE, file("sample.png"));
  }
};

// The prefix's settings, through Wine's own registry tool.
void SetRegistry(const std::string& key, const std::string& name, const std::string& value) {
  std::string command = "wine reg add '";
  command.append(key).append("' /v '").append(name).append("' /t REG_SZ /d '").append(value);
  ASSERT_EQ(RunTool(command.append("' /f >/dev/null 2>&1")), 0) << key << " " << name;
}

constexpr char kSubstitutes[] = "HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes";
constexpr char kReplacements[] = "HKCU\\Software\\Wine\\Fonts\\Replacements";

// The template's face as a Japanese Windows has it, and the Japanese font
// that stands in for the one missing here; or Wine's own stand-in again.
void UseJapaneseUiFont(bool japanese) {
  SetRegistry(kSubstitutes, "MS Shell Dlg", japanese ? "MS UI Gothic" : "Tahoma");
  if (japanese) {
    SetRegistry(kReplacements, "MS UI Gothic", "IPAPGothic");
  } else {
    RunTool(std::string("wine reg delete '").append(kReplacements).append("' /v 'MS UI Gothic' /f >/dev/null 2>&1"));
  }
}

struct WindowsVersion {
  const char* setting;  // Wine's name for it
  const char* says;     // what the host reads back
};
constexpr WindowsVersion kVersions[] = {
    {"winxp", "Windows 5.1"}, {"win7", "Windows 6.1"}, {"win10", "Windows 10.0"}};

void UseWindowsVersion(const WindowsVersion& version) {
  SetRegistry("HKCU\\Software\\Wine", "Version", version.setting);
}

// The prefix as a Japanese user's: the font, and the version of the test.
class JapaneseWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("WINEPREFIX"), nullptr) << "run under scripts/with-wine";
    UseJapaneseUiFont(true);
  }
};

// The same picture and options on every version, in a folder named in
// Japanese: the sheet and the settings file equal the Linux build's, and the
// dialog's captions all show whole.
TEST_F(JapaneseWindows, SheetsEqualTheLinuxSheetOnWindowsXp7And10) {
  const std::string script = "quality=60 sampling=0 version=12 level=M protect ok";
  PrivateDirectory linuxSide;
  const std::string library = linuxSide.CopyFilterLibrary();
  std::filesystem::copy_file(BRELVO_SAMPLE_PICTURE, linuxSide.file("sample.png"));
  const ProgramRun linuxRun = host_test::RunBrelvo(
      {"sample.png", "-o", "sheet.png", "--scale", "1", "--filter", library, "--ui", script}, linuxSide);
  ASSERT_EQ(linuxRun.status, 0) << linuxRun.out << linuxRun.err;
  RgbImage linuxSheet;
  ASSERT_EQ(LoadRgb(linuxSide.file("sheet.png"), linuxSheet), 1);

  for (const WindowsVersion& version : kVersions) {
    SCOPED_TRACE(version.setting);
    UseWindowsVersion(version);
    SampleFolder windows("画像 フィルタ");
    const ProgramRun run = RunWindowsHost({"sample.png", "-o", "sheet.png", "--ui", script}, windows, JapaneseLocale());
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("the ANSI code page is 932"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(std::string("the system says it is ") + version.says + "\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("every caption is whole"), std::string::npos) << run.out;
    RgbImage sheet;
    ASSERT_EQ(LoadRgb(windows.file("sheet.png"), sheet), 1);
    EXPECT_EQ(sheet.width, linuxSheet.width);
    EXPECT_EQ(sheet.height, linuxSheet.height);
    EXPECT_TRUE(sheet.pixels == linuxSheet.pixels) << "the sheets differ";
    EXPECT_TRUE(ReadWholeFile(windows.file(kSettingsFileName)) == ReadWholeFile(linuxSide.file(kSettingsFileName)))
        << "the settings files differ";
    EXPECT_FALSE(windows.has("TEMP.jpg"));
  }
}

// The caption measure itself, on the fault it is there for: in Wine's own
// stand-in for the template's face "File Size" wraps and shows only "File";
// in the Japanese font every caption is whole.
TEST_F(JapaneseWindows, EveryCaptionIsWholeInTheJapaneseFontWhereWinesOwnCutsFileSize) {
  struct Case {
    const char* name;
    bool japaneseFont;
    Environment locale;
    const char* says;
  };
  const Case cases[] = {
      {"Wine's own font, western locale", false, WesternLocale(), "captions cut short"},
      {"the Japanese font, Japanese locale", true, JapaneseLocale(), "every caption is whole"},
  };
  UseWindowsVersion(kVersions[1]);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseJapaneseUiFont(c.japaneseFont);
    SampleFolder windows;
    const ProgramRun run = RunWindowsHost({"sample.png", "-o", "sheet.bmp", "--accept"}, windows, c.locale);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("\"File Size\" needs") != std::string::npos, !c.japaneseFont) << run.out;
  }
}

// A run the filter refuses shows its box; under code page 932 its text names
// the Japanese folder whole, on every version.
TEST_F(JapaneseWindows, TheRefusalBoxNamesAJapaneseFolderWhole) {
  const std::string folderName = "画像 フィルタ";
  for (const WindowsVersion& version : kVersions) {
    SCOPED_TRACE(version.setting);
    UseWindowsVersion(version);
    SampleFolder windows(folderName);
    std::filesystem::create_directory(windows.file("brelvo.lck"));
    const ProgramRun run = RunWindowsHost({"sample.png", "-o", "sheet.bmp", "--accept"}, windows, JapaneseLocale());
    EXPECT_EQ(run.status, 2) << run.out << run.err;
    const std::size_t said = run.out.find("the filter said \"");
    ASSERT_NE(said, std::string::npos) << run.out;
    const std::string box = run.out.substr(said, run.out.find('\n', said) - said);
    EXPECT_NE(box.find(folderName + "\\brelvo.lck: it is a directory, not a lock file"), std::string::npos) << box;
    EXPECT_FALSE(windows.has("sheet.bmp"));
    EXPECT_FALSE(windows.has(kSettingsFileName));
  }
}

// The filter's failure box, shown when its encoder threads cannot start: the
// host leaves no room in its address space for a thread's stack as it presses
// OK. Its text comes through whole under code page 932 on every version.
TEST_F(JapaneseWindows, TheFailureBoxSaysItsJapaneseTextWhole) {
  for (const WindowsVersion& version : kVersions) {
    SCOPED_TRACE(version.setting);
    UseWindowsVersion(version);
    SampleFolder windows;
    const ProgramRun run =
        RunWindowsHost({"sample.png", "-o", "sheet.bmp", "--accept", "--crowd-address-space"}, windows, JapaneseLocale());
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(run.out.find("Brelvo: the filter said \"なんか失敗\"\n"), std::string::npos) << run.out << run.err;
    EXPECT_FALSE(windows.has("sheet.bmp"));
    EXPECT_FALSE(windows.has("TEMP.jpg"));
    // OK saved the options before the export failed.
    EXPECT_TRUE(windows.has(kSettingsFileName));
  }
}

// The dialog on the display as a Japanese user sees it, photographed for the
// README (docs/windows-dialog-ja.png comes from here), then closed with Esc.
TEST_F(JapaneseWindows, TheDialogOnTheDisplayIsPhotographedAndEscCancels) {
  const char* display = std::getenv("DISPLAY");
  ASSERT_NE(display, nullptr) << "run under scripts/with-wine";
  UseWindowsVersion(kVersions[1]);
  SampleFolder windows;
  bool open = false;
  // The caption line follows the dialog's place once the dialog is drawn.
  const ProgramRun run = wine_test::PhotographTheDialogThenPressEsc(display, windows, BRELVO_SCREENSHOT_JA,
                                                                    JapaneseLocale(), "caption", open);
  ASSERT_TRUE(open) << "the dialog did not open: " << run.out << run.err;
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_NE(run.out.find("every caption is whole"), std::string::npos) << run.out;
  EXPECT_FALSE(windows.has("sheet.bmp"));
  EXPECT_FALSE(windows.has(kSettingsFileName));
}

// The screen's resolution, as a user sets it in the display settings.
void UseDpi(int dpi) {
  const std::string command = "wine reg add 'HKCU\\Control Panel\\Desktop' /v LogPixels /t REG_DWORD /d " +
                              std::to_string(dpi) + " /f >/dev/null 2>&1";
  ASSERT_EQ(RunTool(command), 0) << dpi;
}

// Whether the waiting run says, soon after Esc, that its wait was cancelled;
// a wait that Esc did not end goes on for as long as the other run holds.
bool WaitedOutCancelled(const std::string& directory, const std::string& tag) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    if (wine_test::ReadText(directory + "/" + tag + "stdout.txt").find("the wait for the other run was cancelled") !=
        std::string::npos) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// While another run holds the folder, the filter's wait window speaks the
// user's language (Japanese where the UI is Japanese), shows its words whole
// in the font and at the resolution the user has (it used to cut them at a
// fixed 390 pixels), and takes the focus from the disabled host window, so
// that Esc on the keyboard cancels the wait (it used to do nothing).
TEST_F(JapaneseWindows, TheWaitWindowSpeaksTheUsersLanguageIsWholeAtEveryDpiAndEscCancels) {
  struct Language {
    const char* name;
    Environment locale;
    std::string says;
    std::string cancel;
  };
  const Language languages[] = {
      {"Japanese", JapaneseLocale(), "このフォルダーを使うほかの Brelvo の実行が終わるのを待っています: Z:",
       "and offers Cancel (\"キャンセル\")"},
      {"English", WesternLocale(), "Waiting for another run of Brelvo using this folder to end: Z:",
       "and offers Cancel (\"Cancel\")"},
  };
  UseWindowsVersion(kVersions[1]);
  for (const Language& language : languages) {
    for (const bool japaneseFont : {true, false}) {
      UseJapaneseUiFont(japaneseFont);
      int lastWidth = 0;
      int lastHeight = 0;
      for (const int dpi : {96, 120, 144}) {
        SCOPED_TRACE(std::string(language.name) + (japaneseFont ? ", IPA P Gothic, " : ", Wine's font, ") +
                     std::to_string(dpi) + " dpi");
        UseDpi(dpi);
        SampleFolder windows;
        const pid_t first = wine_test::StartWine(
            {"sample.png", "-o", "first.bmp", "--accept", "--hold-until", "release"}, windows.path(), language.locale,
            "first-");
        wine_test::ScreenRectangle frame;
        const bool open = wine_test::WaitForOpenDialog(windows.path(), frame, "first-");
        const pid_t second = open ? wine_test::StartWine({"sample.png", "-o", "second.bmp", "--accept"},
                                                         windows.path(), language.locale, "second-")
                                  : -1;
        // The line after the window's words says how they fit.
        const bool shown = open && wine_test::WaitForOutput(windows.path(), "second-", "font ");
        bool cancelled = false;
        if (shown) {
          EXPECT_EQ(RunTool("/usr/bin/xdotool key Escape"), 0);
          cancelled = WaitedOutCancelled(windows.path(), "second-");
        }
        std::ofstream(windows.file("release")) << "go\n";
        const ProgramRun waited = wine_test::FinishWine(second, windows.path(), "second-");
        const ProgramRun held = wine_test::FinishWine(first, windows.path(), "first-");
        ASSERT_TRUE(open) << held.out << held.err;
        ASSERT_TRUE(shown) << waited.out << waited.err;
        ASSERT_TRUE(cancelled) << "Esc did not cancel the wait: " << waited.out << waited.err;
        EXPECT_NE(waited.out.find("the filter's wait window \"Brelvo\" says \"" + language.says), std::string::npos)
            << waited.out;
        EXPECT_NE(waited.out.find(language.cancel), std::string::npos) << waited.out;
        EXPECT_NE(waited.out.find("every caption is whole (3 captions"), std::string::npos) << waited.out;
        EXPECT_EQ(waited.status, 1) << waited.out << waited.err;
        EXPECT_NE(waited.out.find("the wait for the other run was cancelled"), std::string::npos) << waited.out;
        EXPECT_EQ(held.status, 0) << "Esc reached the other run's dialog: " << held.out << held.err;
        EXPECT_FALSE(windows.has("second.bmp"));
        // Its size follows the font's, which grows with the resolution.
        int width = 0;
        int height = 0;
        const std::size_t size = waited.out.find("the wait window is ");
        ASSERT_NE(size, std::string::npos) << waited.out;
        ASSERT_EQ(std::sscanf(waited.out.c_str() + size, "the wait window is %d x %d pixels", &width, &height), 2);
        EXPECT_GT(width, lastWidth);
        EXPECT_GT(height, lastHeight);
        lastWidth = width;
        lastHeight = height;
      }
    }
  }
  UseDpi(96);
  UseJapaneseUiFont(true);
}

}  // namespace
