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
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "settings/settings_fields.h"
#include "support/brelvo_runs.h"

namespace {

using host_test::PrivateDirectory;
using host_test::ProgramRun;

// A run that has not ended by then is stuck; it is ended and fails the test.
constexpr auto kStuckAfter = std::chrono::seconds(120);

int RunTool(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadText(const std::string& path) {
  const std::vector<std::uint8_t> bytes = ReadWholeFile(path);
  return std::string(bytes.begin(), bytes.end());
}

// A folder (of the given name, inside a private directory) holding copies of
// the DLL and the host, as a user puts them beside each other.
class WindowsFolder {
 public:
  explicit WindowsFolder(const std::string& name = "filters") : path_(directory_.file(name)) {
    std::filesystem::create_directory(path_);
    std::filesystem::copy_file(BRELVO_WINDOWS_DLL, file("brelvo.dll"));
    std::filesystem::copy_file(BRELVO_WINDOWS_HOST, file("brelvo-host.exe"));
    std::filesystem::copy_file(BRELVO_SAMPLE_PICTURE, file("sample.png"));
  }
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  bool has(const std::string& name) const { return std::filesystem::exists(file(name)); }

 private:
  PrivateDirectory directory_;
  std::string path_;
};

// The settings of a run: NAME=VALUE, for that run alone.
using Environment = std::vector<std::string>;

// A Japanese locale, made once into this test's own folder: Wine takes the
// ANSI code page from it.
Environment JapaneseLocale() {
  static const bool made =
      RunTool("localedef -i ja_JP -f UTF-8 '" BRELVO_LOCALE_DIR "/ja_JP.UTF-8' >/dev/null 2>&1") == 0;
  EXPECT_TRUE(made) << "localedef could not make ja_JP.UTF-8 (bash scripts/install-deps wine)";
  return {"LOCPATH=" BRELVO_LOCALE_DIR, "LANG=ja_JP.UTF-8", "LC_ALL=ja_JP.UTF-8"};
}

Environment WesternLocale() { return {"LANG=C.UTF-8", "LC_ALL=C.UTF-8"}; }

pid_t StartWine(const std::vector<std::string>& arguments, const WindowsFolder& folder,
                const Environment& environment) {
  const pid_t child = fork();
  if (child == 0) {
    for (const std::string& setting : environment) {
      const std::size_t equals = setting.find('=');
      if (equals == std::string::npos ||
          setenv(setting.substr(0, equals).c_str(), setting.c_str() + equals + 1, 1) != 0) {
        _exit(126);
      }
    }
    std::vector<std::string> copies{"wine", "brelvo-host.exe"};
    copies.insert(copies.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    if (chdir(folder.path().c_str()) != 0) _exit(126);
    if (std::freopen("stdout.txt", "w", stdout) == nullptr || std::freopen("stderr.txt", "w", stderr) == nullptr) {
      _exit(126);
    }
    execvp("wine", argv.data());
    _exit(127);
  }
  return child;
}

ProgramRun FinishWine(pid_t child, const WindowsFolder& folder) {
  ProgramRun run;
  const auto deadline = std::chrono::steady_clock::now() + kStuckAfter;
  int waitStatus = 0;
  pid_t done = 0;
  while (child > 0 && (done = waitpid(child, &waitStatus, WNOHANG)) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &waitStatus, 0);
      ADD_FAILURE() << "brelvo-host.exe was stuck and had to be ended";
      done = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (done == child && WIFEXITED(waitStatus)) run.status = WEXITSTATUS(waitStatus);
  run.out = ReadText(folder.file("stdout.txt"));
  run.err = ReadText(folder.file("stderr.txt"));
  std::filesystem::remove(folder.file("stdout.txt"));
  std::filesystem::remove(folder.file("stderr.txt"));
  return run;
}

ProgramRun RunWindowsHost(const std::vector<std::string>& arguments, const WindowsFolder& folder,
                          const Environment& environment) {
  return FinishWine(StartWine(arguments, folder, environment), folder);
}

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

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // red, green, blue, top row first
};

int LoadRgb(const std::string& path, RgbImage& image) {
  image = RgbImage{};
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), nullptr);
  if (pixbuf == nullptr) return 0;
  image.width = gdk_pixbuf_get_width(pixbuf);
  image.height = gdk_pixbuf_get_height(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const guint8* p = pixels + y * stride + x * channels;
      image.pixels.insert(image.pixels.end(), p, p + 3);
    }
  }
  g_object_unref(pixbuf);
  return 1;
}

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
    WindowsFolder windows("画像 フィルタ");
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
    WindowsFolder windows;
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
    WindowsFolder windows(folderName);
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
    WindowsFolder windows;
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

// Pixels of the screenshot near a colour of the picture.
int CountNear(const RgbImage& image, int red, int green, int blue) {
  int count = 0;
  for (std::size_t i = 0; i + 2 < image.pixels.size(); i += 3) {
    if (std::abs(image.pixels[i] - red) < 40 && std::abs(image.pixels[i + 1] - green) < 40 &&
        std::abs(image.pixels[i + 2] - blue) < 40) {
      ++count;
    }
  }
  return count;
}

// The dialog on the display as a Japanese user sees it, photographed for the
// README (docs/windows-dialog-ja.png comes from here), then closed with Esc.
TEST_F(JapaneseWindows, TheDialogOnTheDisplayIsPhotographedAndEscCancels) {
  const char* display = std::getenv("DISPLAY");
  ASSERT_NE(display, nullptr) << "run under scripts/with-wine";
  UseWindowsVersion(kVersions[1]);
  WindowsFolder windows;
  const pid_t child = StartWine({"sample.png", "-o", "sheet.bmp"}, windows, JapaneseLocale());
  int x = 0, y = 0, width = 0, height = 0;
  bool open = false;
  const auto deadline = std::chrono::steady_clock::now() + kStuckAfter;
  while (!open && std::chrono::steady_clock::now() < deadline) {
    const std::string out = ReadText(windows.file("stdout.txt"));
    const std::size_t at = out.find("the dialog is open at ");
    // The caption line follows the position once the dialog is drawn.
    open = at != std::string::npos && out.find("caption", at) != std::string::npos &&
           std::sscanf(out.c_str() + at, "the dialog is open at %d,%d, %d x %d pixels", &x, &y, &width, &height) == 4;
    if (!open) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (open) {
    const std::string shot = BRELVO_SCREENSHOT_JA;
    std::filesystem::remove(shot);
    std::string command = "/usr/bin/import -display '";
    command.append(display).append("' -window root -crop ").append(std::to_string(width)).append("x");
    command.append(std::to_string(height)).append("+").append(std::to_string(x)).append("+").append(std::to_string(y));
    EXPECT_EQ(RunTool(command.append(" +repage '").append(shot).append("'")), 0);
    RgbImage picture;
    ASSERT_EQ(LoadRgb(shot, picture), 1) << shot;
    EXPECT_EQ(picture.width, width);
    // The house and the sun of the sample picture.
    EXPECT_GT(CountNear(picture, 200, 40, 40), 150);
    EXPECT_GT(CountNear(picture, 255, 220, 40), 150);
    EXPECT_EQ(RunTool("/usr/bin/xdotool key Escape"), 0);
  }
  const ProgramRun run = FinishWine(child, windows);
  ASSERT_TRUE(open) << "the dialog did not open: " << run.out << run.err;
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_NE(run.out.find("every caption is whole"), std::string::npos) << run.out;
  EXPECT_FALSE(windows.has("sheet.bmp"));
  EXPECT_FALSE(windows.has(kSettingsFileName));
}

}  // namespace
