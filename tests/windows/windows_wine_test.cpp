// brelvo.dll under Wine, driven by brelvo-host.exe: the sheets it hands over
// are read back on Linux with zxing-cpp and zbar and must equal, pixel for
// pixel, the sheets that the Linux build makes from the same picture and
// options; the settings file beside the DLL must equal the Linux one; the
// temporary JPEG must be gone; Cancel leaves nothing. The runner gives this
// program a display (DISPLAY), a fresh prefix (WINEPREFIX) and a wineserver.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "settings/settings_fields.h"
#include "support/brelvo_runs.h"
#include "support/sheet_reader.h"
#include "wine_runs.h"

namespace {

using host_test::PrivateDirectory;
using host_test::ProgramRun;
using host_test::SymbolKind;
using wine_test::FinishWine;
using wine_test::JapaneseLocale;
using wine_test::LoadRgb;
using wine_test::ReadText;
using wine_test::RgbImage;
using wine_test::RunWindowsHost;
using wine_test::ScreenRectangle;
using wine_test::StartWine;
using wine_test::WaitForOpenDialog;
using wine_test::WaitForOutput;
using wine_test::WesternLocale;
using wine_test::WindowsFolder;

// The sheet as luminance, every pixel made scale x scale: zbar wants two or
// more pixels per module.
brelvo_test::LumImage Enlarged(const RgbImage& image, int scale) {
  brelvo_test::LumImage out;
  out.width = image.width * scale;
  out.height = image.height * scale;
  out.pixels.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      const std::uint8_t* p = &image.pixels[static_cast<std::size_t>((y / scale) * image.width + x / scale) * 3];
      out.pixels[static_cast<std::size_t>(y * out.width + x)] =
          static_cast<std::uint8_t>((p[0] * 299 + p[1] * 587 + p[2] * 114) / 1000);
    }
  }
  return out;
}

using host_test::Gradient;

enum class PictureKind { sample, gradientBmp, halfTransparentPng, gradientJpeg };

// Puts the picture into the directory under name.
void MakePicture(PictureKind kind, const std::string& path) {
  switch (kind) {
    case PictureKind::sample:
      std::filesystem::copy_file(BRELVO_SAMPLE_PICTURE, path);
      return;
    case PictureKind::gradientBmp:
      host_test::SavePicture(path, 64, 40, Gradient, "bmp");
      return;
    case PictureKind::halfTransparentPng:
      host_test::SavePicture(path, 50, 36, [](int x, int y) {
        return (Gradient(x, y) & 0xFFFFFF00u) | (x < 25 ? 0x80u : 0xFFu);
      });
      return;
    case PictureKind::gradientJpeg:
      host_test::SavePicture(path, 48, 32, Gradient, "jpeg");
      return;
  }
}

struct SheetCase {
  const char* name;
  PictureKind picture;
  const char* pictureName;
  std::vector<std::string> play;  // --accept, or --ui and its script
  const char* sheetName;
  SymbolKind kind;
  int width;  // the picture's size
  int height;
  host_test::JpegFacts jpeg;  // what the options make of the JPEG
  // Whether both hosts lend the filter the same pixels. A JPEG picture is
  // decoded by the imaging component on Windows and by gdk-pixbuf on Linux,
  // and the two differ by a few levels in most pixels; the sheets then differ
  // as well.
  bool samePixels = true;
};

// Data codewords from the QR standard's table.
constexpr SymbolKind kVersion10L{10, 274};
constexpr SymbolKind kVersion12M{12, 290};
constexpr SymbolKind kVersion8Q{8, 110};
constexpr SymbolKind kVersion15L{15, 523};

const SheetCase kSheetCases[] = {
    {"the sample picture, accepted as the dialog opens", PictureKind::sample, "sample.png", {"--accept"},
     "sheet.bmp", kVersion10L, 80, 60, {false, 3, 0x22, false}},
    {"a BMP picture at 4:4:4, quality 60, version 12-M, protected", PictureKind::gradientBmp, "picture.bmp",
     {"--ui", "quality=60 sampling=0 version=12 level=M protect ok"}, "sheet.png", kVersion12M, 64, 40,
     {false, 3, 0x11, true}},
    {"a half-transparent PNG, grayscale and progressive, smoothed, version 8-Q", PictureKind::halfTransparentPng,
     "picture.png", {"--ui", "grayscale progressive smoothing=20 version=8 level=Q ok"}, "sheet.bmp", kVersion8Q,
     50, 36, {true, 1, 0x11, false}},
    {"a JPEG picture at 4:2:2, quality 40, version 15-L", PictureKind::gradientJpeg, "picture.jpg",
     {"--ui", "quality=40 sampling=1 version=15 2x ok"}, "sheet.png", kVersion15L, 48, 32, {false, 3, 0x21, false},
     false},
};

// The Linux build's run of the same case, in a directory of its own.
ProgramRun RunLinuxHost(const SheetCase& c, const PrivateDirectory& directory) {
  const std::string library = directory.CopyFilterLibrary();
  MakePicture(c.picture, directory.file(c.pictureName));
  std::vector<std::string> arguments{c.pictureName, "-o", "sheet.png", "--scale", "1", "--filter", library};
  arguments.insert(arguments.end(), c.play.begin(), c.play.end());
  return host_test::RunBrelvo(arguments, directory);
}

TEST(WindowsDllUnderWine, SheetsReadBackAndEqualTheLinuxSheets) {
  for (const SheetCase& c : kSheetCases) {
    SCOPED_TRACE(c.name);
    WindowsFolder windows;
    MakePicture(c.picture, windows.file(c.pictureName));
    std::vector<std::string> arguments{c.pictureName, "-o", c.sheetName};
    arguments.insert(arguments.end(), c.play.begin(), c.play.end());
    const ProgramRun run = RunWindowsHost(arguments, windows);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("Brelvo: sheet of"), std::string::npos) << run.out;

    RgbImage sheet;
    ASSERT_EQ(LoadRgb(windows.file(c.sheetName), sheet), 1);
    constexpr int kReadScale = 3;
    const host_test::Sheet read = host_test::ReadSheetImage(Enlarged(sheet, kReadScale), c.kind, kReadScale);
    EXPECT_EQ(host_test::DecodedSize(read.jpeg), std::make_pair(c.width, c.height));
    const host_test::JpegFacts facts = host_test::InspectJpeg(read.jpeg);
    EXPECT_EQ(facts.progressive, c.jpeg.progressive);
    EXPECT_EQ(facts.components, c.jpeg.components);
    EXPECT_EQ(facts.firstSampling, c.jpeg.firstSampling);
    EXPECT_EQ(facts.protectComment, c.jpeg.protectComment);
    EXPECT_FALSE(windows.has("TEMP.jpg"));
    const std::vector<std::uint8_t> settings = ReadWholeFile(windows.file(kSettingsFileName));
    EXPECT_EQ(settings.size(), kSettingsFileSize);

    if (!c.samePixels) continue;
    PrivateDirectory linuxSide;
    const ProgramRun linuxRun = RunLinuxHost(c, linuxSide);
    ASSERT_EQ(linuxRun.status, 0) << linuxRun.out << linuxRun.err;
    RgbImage linuxSheet;
    ASSERT_EQ(LoadRgb(linuxSide.file("sheet.png"), linuxSheet), 1);
    EXPECT_EQ(sheet.width, linuxSheet.width);
    EXPECT_EQ(sheet.height, linuxSheet.height);
    EXPECT_TRUE(sheet.pixels == linuxSheet.pixels) << "the sheets differ";
    EXPECT_TRUE(settings == ReadWholeFile(linuxSide.file(kSettingsFileName))) << "the settings files differ";
    EXPECT_FALSE(linuxSide.has("TEMP.jpg"));
  }
}

// Runs that make no sheet: what each leaves beside the DLL.
TEST(WindowsDllUnderWine, RunsWithoutASheetSayWhyAndLeaveNoSheet) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    const char* says;
    bool settingsWritten;  // OK saves the settings before the export
    bool lockIsADirectory = false;  // a directory stands where the lock file goes
  };
  const Case cases[] = {
      {"cancelled after a change", {"sample.png", "-o", "sheet.bmp", "--ui", "quality=30 protect cancel"}, 1,
       "cancelled", false},
      {"more than 16 symbols at version 1-H", {"sample.png", "-o", "sheet.bmp", "--ui", "version=1 level=H ok"}, 1,
       "made no sheet", true},
      {"a picture that is not there", {"missing.png", "-o", "sheet.bmp", "--accept"}, 2, "cannot read", false},
      {"a file that is no picture", {"notes.png", "-o", "sheet.bmp", "--accept"}, 2, "is not a BMP", false},
      {"a sheet format that is not offered", {"sample.png", "-o", "sheet.gif", "--accept"}, 2, ".bmp or .png", false},
      {"an unknown --ui word", {"sample.png", "-o", "sheet.bmp", "--ui", "quality=60 wobble ok"}, 2, "wobble",
       false},
      // Refused, with the filter's box, rather than run unlocked.
      {"a directory in the lock file's place", {"sample.png", "-o", "sheet.bmp", "--accept"}, 2,
       "brelvo.lck: it is a directory, not a lock file", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WindowsFolder windows;
    MakePicture(PictureKind::sample, windows.file("sample.png"));
    std::ofstream(windows.file("notes.png")) << "not a picture\n";
    if (c.lockIsADirectory) std::filesystem::create_directory(windows.file("brelvo.lck"));
    const ProgramRun run = RunWindowsHost(c.arguments, windows);
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    EXPECT_NE((run.out + run.err).find(c.says), std::string::npos) << run.out << run.err;
    EXPECT_FALSE(windows.has("sheet.bmp"));
    EXPECT_FALSE(windows.has("sheet.bmp.part"));
    EXPECT_FALSE(windows.has("TEMP.jpg"));
    EXPECT_EQ(windows.has(kSettingsFileName), c.settingsWritten);
    if (c.settingsWritten) {
      EXPECT_EQ(std::filesystem::file_size(windows.file(kSettingsFileName)), kSettingsFileSize);
    }
  }
}

// What was made, written or closed after writing in a watched folder, as
// inotify reports it: one name a line.
std::string WritesSeen(int watch) {
  std::string seen;
  alignas(inotify_event) char buffer[8192];
  ssize_t length = 0;
  while ((length = read(watch, buffer, sizeof buffer)) > 0) {
    for (ssize_t at = 0; at < length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if ((event->mask & (IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO)) != 0) {
        seen.append(event->len > 0 ? event->name : "?").append("\n");
      }
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return seen;
}

// The folder beside the DLL may be writable by others: what stands there in
// place of the filter's files is never written through, and only a plain disk
// file is read. Under this Wine a Unix link is no reparse point (a link to a
// file reads as the file, so reading through one cannot be refused here), and
// DeleteFileW on a link removes its target rather than the link; what is
// shown is that the temporary JPEG never goes through a link into a file
// outside, and that settings in a pipe are not read.
TEST(WindowsDllUnderWine, WhatStandsInPlaceOfTheFiltersFilesIsNeitherWrittenThroughNorRead) {
  // Options that change the sheet, as the dialog saves them.
  std::vector<std::uint8_t> changedSettings;
  std::vector<std::uint8_t> defaultSheet;
  {
    WindowsFolder windows;
    MakePicture(PictureKind::sample, windows.file("sample.png"));
    const ProgramRun changed = RunWindowsHost({"sample.png", "-o", "sheet.bmp", "--ui", "quality=30 ok"}, windows);
    ASSERT_EQ(changed.status, 0) << changed.out << changed.err;
    changedSettings = ReadWholeFile(windows.file(kSettingsFileName));
    ASSERT_EQ(changedSettings.size(), kSettingsFileSize);
    std::filesystem::remove(windows.file(kSettingsFileName));
    const ProgramRun plain = RunWindowsHost({"sample.png", "-o", "default.bmp", "--accept"}, windows);
    ASSERT_EQ(plain.status, 0) << plain.out << plain.err;
    defaultSheet = ReadWholeFile(windows.file("default.bmp"));
    ASSERT_FALSE(defaultSheet.empty());
    ASSERT_FALSE(ReadWholeFile(windows.file("sheet.bmp")) == defaultSheet) << "the options change nothing";
  }

  enum class Planted { linkToOutsideFile, pipeOfSettings, directory };
  struct Case {
    const char* name;
    const char* fileName;
    Planted planted;
  };
  const Case cases[] = {
      {"a link named TEMP.jpg to a file outside", "TEMP.jpg", Planted::linkToOutsideFile},
      {"a pipe named brelvo.dat holding changed options", kSettingsFileName, Planted::pipeOfSettings},
      {"a directory named brelvo.dat", kSettingsFileName, Planted::directory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WindowsFolder windows;
    PrivateDirectory outside;
    MakePicture(PictureKind::sample, windows.file("sample.png"));
    const std::string outsideFile = outside.file("victim.txt");
    const std::string outsideWords = "not the filter's\n";
    std::ofstream(outsideFile) << outsideWords;
    int pipeEnd = -1;
    switch (c.planted) {
      case Planted::linkToOutsideFile:
        std::filesystem::create_symlink(outsideFile, windows.file(c.fileName));
        break;
      case Planted::pipeOfSettings:
        // Held open for both ends here, so that its bytes wait for a reader
        // and a reader never waits for a writer; room for the whole record.
        ASSERT_EQ(mkfifo(windows.file(c.fileName).c_str(), 0600), 0);
        pipeEnd = open(windows.file(c.fileName).c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(pipeEnd, 0);
        ASSERT_GE(fcntl(pipeEnd, F_SETPIPE_SZ, 2 * static_cast<int>(kSettingsFileSize)), 0);
        ASSERT_EQ(write(pipeEnd, changedSettings.data(), changedSettings.size()),
                  static_cast<ssize_t>(changedSettings.size()));
        break;
      case Planted::directory:
        std::filesystem::create_directory(windows.file(c.fileName));
        break;
    }
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, outside.path().c_str(), IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO),
              0);
    const ProgramRun run = RunWindowsHost({"sample.png", "-o", "sheet.bmp", "--accept"}, windows);
    EXPECT_EQ(WritesSeen(watch), "") << "written outside the folder";
    close(watch);
    if (pipeEnd >= 0) close(pipeEnd);
    // Wine's DeleteFileW takes a link's target away; it is never written.
    if (std::filesystem::exists(outsideFile)) {
      EXPECT_EQ(ReadText(outsideFile), outsideWords);
    }
    if (c.planted == Planted::linkToOutsideFile) {
      // The run ends either way: with a sheet where the system removes the
      // link itself, without one where the name stays taken.
      EXPECT_TRUE(run.status == 0 || run.status == 1) << run.out << run.err;
      EXPECT_EQ(run.status == 0, windows.has("sheet.bmp")) << run.out << run.err;
      continue;
    }
    // The run as with no settings file.
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(ReadWholeFile(windows.file("sheet.bmp")) == defaultSheet) << "options were read from it";
    EXPECT_FALSE(windows.has("TEMP.jpg"));
  }
}

// A person's run: the real dialog on the display, photographed from the X
// server with the sample picture in its preview, then closed with Esc on the
// keyboard, which cancels.
TEST(WindowsDllUnderWine, TheDialogOnTheDisplayShowsThePreviewAndEscCancels) {
  const char* display = std::getenv("DISPLAY");
  ASSERT_NE(display, nullptr) << "run under scripts/with-wine";
  WindowsFolder windows;
  MakePicture(PictureKind::sample, windows.file("sample.png"));
  bool open = false;
  const ProgramRun run =
      wine_test::PhotographTheDialogThenPressEsc(display, windows, BRELVO_SCREENSHOT, {}, " pixels", open);
  ASSERT_TRUE(open) << "the dialog did not open: " << run.out << run.err;
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_NE(run.out.find("handed over no sheet"), std::string::npos) << run.out;
  // Cancel, not OK: no settings were saved, and the temporary JPEG is gone.
  EXPECT_FALSE(windows.has("sheet.bmp"));
  EXPECT_FALSE(windows.has("TEMP.jpg"));
  EXPECT_FALSE(windows.has(kSettingsFileName));
}

// The filter's files beside a DLL in any folder a user can make: one named in a
// script outside the ANSI code page, and one whose DLL path is 259 characters,
// the longest a program loads a library from.
TEST(WindowsDllUnderWine, AnyFolderNameAndTheLongestPathKeepTheFiltersFiles) {
  struct Case {
    const char* name;
    std::string folder;  // under the test directory; empty: made 259 characters long
    bool japaneseLocale;
    const char* codePage;
  };
  const Case cases[] = {
      {"Japanese under code page 1252", "写真のフィルタ", false, "1252"},
      {"Korean under code page 1252", "한글", false, "1252"},
      {"Japanese under code page 932", "画像 フォルダ", true, "932"},
      {"Korean under code page 932", "한글 폴더", true, "932"},
      {"a DLL path of 259 characters", "", false, "1252"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PrivateDirectory base;
    std::string folder = base.file(c.folder);
    if (c.folder.empty()) {
      // Under Wine the folder is Z: and the Linux path with backslashes.
      constexpr std::size_t kWindowsPathLength = 259;
      const std::size_t linuxLength = kWindowsPathLength - 2 - std::string("/brelvo.dll").size();
      folder = base.path();
      while (folder.size() < linuxLength) {
        const std::size_t room = linuxLength - folder.size();
        folder.push_back('/');
        folder.append(room > 101 ? 100 : room == 1 ? 1 : room - 1, 'd');
        if (folder.size() > linuxLength) folder.resize(linuxLength);
      }
      ASSERT_EQ(2 + folder.size() + std::string("/brelvo.dll").size(), kWindowsPathLength);
    }
    std::filesystem::create_directories(folder);
    wine_test::PutWindowsFiles(folder);
    MakePicture(PictureKind::sample, folder + "/sample.png");
    const ProgramRun run = FinishWine(StartWine({"sample.png", "-o", "sheet.bmp", "--ui", "quality=60 ok"}, folder,
                                                c.japaneseLocale ? JapaneseLocale() : WesternLocale()),
                                      folder);
    EXPECT_NE(run.out.find(std::string("the ANSI code page is ") + c.codePage + "\n"), std::string::npos) << run.out;
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(std::filesystem::exists(folder + "/sheet.bmp"));
    EXPECT_EQ(std::filesystem::file_size(folder + "/brelvo.dat"), kSettingsFileSize);
    EXPECT_FALSE(std::filesystem::exists(folder + "/TEMP.jpg"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/brelvo.tmp"));
    // The options came back from the settings file: a second run shows them.
    const ProgramRun again = FinishWine(
        StartWine({"sample.png", "-o", "again.bmp", "--accept"}, folder,
                  c.japaneseLocale ? JapaneseLocale() : WesternLocale()),
        folder);
    ASSERT_EQ(again.status, 0) << again.out << again.err;
    EXPECT_TRUE(ReadWholeFile(folder + "/sheet.bmp") == ReadWholeFile(folder + "/again.bmp")) << "the options were not kept";
  }
}

// The host interface names no calling convention for the row function: a tall
// picture, one call a row, on the host's 1 MB stack, works with either.
TEST(WindowsDllUnderWine, EitherRowConventionTakesATallPictureOnASmallStack) {
  for (const char* convention : {"stdcall", "cdecl"}) {
    SCOPED_TRACE(convention);
    WindowsFolder windows;
    // One flat colour, so that the JPEG of 60000 rows fits in 16 symbols.
    host_test::SavePicture(windows.file("tall.bmp"), 4, 60000, [](int, int) { return 0x5080B0FFu; }, "bmp");
    const ProgramRun run = RunWindowsHost(
        {"tall.bmp", "-o", "sheet.bmp", "--row-function", convention, "--ui", "quality=20 version=40 ok"}, windows);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    RgbImage sheet;
    ASSERT_EQ(LoadRgb(windows.file("sheet.bmp"), sheet), 1);
    EXPECT_GT(sheet.width, 0);
  }
}

// Two host processes with one folder. While the first run's dialog is open, a
// second run waits for the lock: its main window answers every message, and
// the filter's wait window says what it waits for. Cancel there ends that run
// as Cancel does; another waiting run goes on once the first has ended, with
// the options the first one saved.
TEST(WindowsDllUnderWine, ARunWaitingForAnotherKeepsItsWindowAnsweringAndCanBeCancelled) {
  WindowsFolder windows;
  MakePicture(PictureKind::sample, windows.file("sample.png"));
  const pid_t first = StartWine({"sample.png", "-o", "first.bmp", "--ui", "quality=60 ok", "--hold-until", "release"},
                                windows.path(), {}, "first-");
  ScreenRectangle frame;
  const bool open = WaitForOpenDialog(windows.path(), frame, "first-");
  const std::string waitWords = "the filter's wait window \"Brelvo\" says \"Waiting for another run of Brelvo using "
                                "this folder to end: Z:";
  if (open) {
    const ProgramRun cancelled = FinishWine(
        StartWine({"sample.png", "-o", "second.bmp", "--accept", "--cancel-wait", "--ping"}, windows.path(), {},
                  "cancel-"),
        windows.path(), "cancel-");
    EXPECT_EQ(cancelled.status, 1) << cancelled.out << cancelled.err;
    EXPECT_NE(cancelled.out.find(waitWords), std::string::npos) << cancelled.out;
    EXPECT_NE(cancelled.out.find("\" and offers Cancel"), std::string::npos) << cancelled.out;
    EXPECT_NE(cancelled.out.find("the wait for the other run was cancelled"), std::string::npos) << cancelled.out;
    EXPECT_NE(cancelled.out.find("pings: the main window left 0 of"), std::string::npos) << cancelled.out << cancelled.err;
    EXPECT_FALSE(windows.has("second.bmp"));
    EXPECT_FALSE(windows.has("brelvo.dat")) << "a cancelled run saved options";
  }
  const pid_t waiting = open ? StartWine({"sample.png", "-o", "second.bmp", "--accept", "--ping"}, windows.path(), {},
                                         "wait-")
                             : -1;
  const bool waitShown = open && WaitForOutput(windows.path(), "wait-", waitWords);
  EXPECT_FALSE(windows.has("second.bmp")) << "the second run went on while the first held the lock";
  std::ofstream(windows.file("release")) << "go\n";
  const ProgramRun firstRun = FinishWine(first, windows.path(), "first-");
  const ProgramRun waitingRun = FinishWine(waiting, windows.path(), "wait-");
  ASSERT_TRUE(open) << "the first dialog did not open: " << firstRun.out << firstRun.err;
  EXPECT_TRUE(waitShown) << waitingRun.out;
  EXPECT_EQ(firstRun.status, 0) << firstRun.out << firstRun.err;
  EXPECT_EQ(waitingRun.status, 0) << waitingRun.out << waitingRun.err;
  EXPECT_NE(waitingRun.out.find("pings: the main window left 0 of"), std::string::npos) << waitingRun.out << waitingRun.err;
  EXPECT_TRUE(ReadWholeFile(windows.file("first.bmp")) == ReadWholeFile(windows.file("second.bmp")))
      << "the waiting run did not start from the options the first one saved";
  EXPECT_FALSE(windows.has("TEMP.jpg"));
}

// A clipboard tool holds the clipboard open in another process as OK is
// pressed: a short hold is waited out and the sheet arrives; a long one ends
// the run with a box that says so, the clipboard left to its holder. Without
// the wait the short hold lost the sheet without a word.
TEST(WindowsDllUnderWine, ABusyClipboardIsWaitedForAboutASecondThenTheUserIsTold) {
  struct Case {
    const char* holdMs;
    int status;
    bool sheet;
  };
  for (const Case& c : {Case{"300", 0, true}, Case{"3000", 1, false}}) {
    SCOPED_TRACE(std::string("held for ") + c.holdMs + " ms");
    WindowsFolder windows;
    MakePicture(PictureKind::sample, windows.file("sample.png"));
    const pid_t run =
        StartWine({"sample.png", "-o", "sheet.bmp", "--accept", "--hold-until", "go"}, windows.path(), {}, "run-");
    ScreenRectangle frame;
    const bool open = WaitForOpenDialog(windows.path(), frame, "run-");
    const pid_t holder = open ? StartWine({"--hold-clipboard", c.holdMs}, windows.path(), {}, "hold-") : -1;
    const bool holding = open && WaitForOutput(windows.path(), "hold-", "holding the clipboard");
    std::ofstream(windows.file("go")) << "go\n";
    const ProgramRun ran = FinishWine(run, windows.path(), "run-");
    const ProgramRun held = FinishWine(holder, windows.path(), "hold-");
    ASSERT_TRUE(open) << ran.out << ran.err;
    ASSERT_TRUE(holding) << held.out << held.err;
    EXPECT_EQ(held.status, 0) << held.out << held.err;
    EXPECT_EQ(ran.status, c.status) << ran.out << ran.err;
    EXPECT_EQ(windows.has("sheet.bmp"), c.sheet);
    const std::string box = "the filter said \"ほかのプログラムがクリップボードを開いたままのため";
    const std::string english = "Another program kept the clipboard open, so the sheet could not be handed over";
    EXPECT_EQ(ran.out.find(box) != std::string::npos, !c.sheet) << ran.out;
    EXPECT_EQ(ran.out.find(english) != std::string::npos, !c.sheet) << ran.out;
    EXPECT_FALSE(windows.has("TEMP.jpg"));
  }
}

// The filter's folder as its user cannot write it: a read-only mount for
// root, whom no mode stops, else a folder without write permission.
class UnwritableFolder {
 public:
  explicit UnwritableFolder(const std::string& path) : path_(path), root_(geteuid() == 0) {
    if (root_) {
      mounted_ = mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
                 mount(nullptr, path.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
      EXPECT_TRUE(mounted_) << "could not mount " << path << " read-only: " << std::strerror(errno);
    } else {
      EXPECT_EQ(chmod(path.c_str(), 0555), 0);
    }
  }
  ~UnwritableFolder() {
    if (root_) {
      umount2(path_.c_str(), MNT_DETACH);
    } else {
      chmod(path_.c_str(), 0755);
    }
  }
  UnwritableFolder(const UnwritableFolder&) = delete;
  UnwritableFolder& operator=(const UnwritableFolder&) = delete;

 private:
  std::string path_;
  bool root_;
  bool mounted_ = false;
};

// Runs that used to end without a word, each now with a box in Japanese and
// English under the failure box's caption: a folder the filter cannot write
// (OK did nothing), a picture too large to hold (nothing at all happened),
// and a second run from another thread of the same host while the first
// dialog is open (it ran on the first one's state, which it then freed).
TEST(WindowsDllUnderWine, RunsThatCannotExportSaySoWhereTheUserSeesIt) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    bool unwritable;
    int status;
    std::vector<std::string> says;
    bool sheet;
  };
  const Case cases[] = {
      {"a folder the filter cannot write", {"@sample.png", "--accept"}, true, 1,
       {"the filter said \"Brelvo は JPEG ファイル Z:", "TEMP.jpg を書き込めなかったため",
        "Brelvo could not write its JPEG file Z:", "If that folder is not one you may write to, put brelvo.dll"},
       false},
      {"a picture whose buffer is over 2 GiB", {"--lend-plain", "30000x30000", "--accept"}, false, 2,
       {"the filter said \"この画像（30000 × 30000 ピクセル）は Brelvo には大きすぎます",
        "This picture (30000 x 30000 pixels) is too large for Brelvo: the 2575 MB of memory"},
       false},
      {"a picture whose buffer the address space cannot hold", {"--lend-plain", "24000x24000", "--accept"}, false, 2,
       {"This picture (24000 x 24000 pixels) is too large for Brelvo: the 1648 MB of memory"}, false},
      {"a second run from another thread while the dialog is open",
       {"@sample.png", "--accept", "--second-run-at-once"}, false, 0,
       {"the second run: the filter said \"Brelvo はこのプログラムの中でほかの書き出しを実行中です",
        "Brelvo is already exporting in this program. Finish that export, then try again.",
        "the second run ended: no dialog opened, no sheet was written"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WindowsFolder windows;
    PrivateDirectory sheets;
    MakePicture(PictureKind::sample, windows.file("sample.png"));
    // The run starts in the sheet's folder, which it may write; @NAME is a
    // file of the DLL's folder.
    std::vector<std::string> arguments;
    for (const std::string& argument : c.arguments) {
      arguments.push_back(argument[0] == '@' ? windows.file(argument.substr(1)) : argument);
    }
    arguments.insert(arguments.end(), {"-o", sheets.file("sheet.bmp")});
    ProgramRun run;
    {
      std::unique_ptr<UnwritableFolder> unwritable;
      if (c.unwritable) unwritable = std::make_unique<UnwritableFolder>(windows.path());
      run = FinishWine(StartWine(arguments, sheets.path(), {}, "", windows.file("brelvo-host.exe")), sheets.path());
    }
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    for (const std::string& words : c.says) EXPECT_NE(run.out.find(words), std::string::npos) << words << "\n" << run.out;
    EXPECT_EQ(sheets.has("sheet.bmp"), c.sheet);
    EXPECT_FALSE(sheets.has("sheet.bmp.second.bmp"));
    EXPECT_FALSE(windows.has("TEMP.jpg"));
  }
}

// The host reads no picture that brelvo itself would refuse: more than 100
// million pixels is refused from the bitmap's size, before its pixels are
// copied.
TEST(WindowsDllUnderWine, TheHostTakesBrelvosPictureLimits) {
  WindowsFolder windows;
  // A 1-bit BMP of 12000 x 9000 pixels, all black: 108 million pixels.
  constexpr std::uint32_t kWidth = 12000;
  constexpr std::uint32_t kHeight = 9000;
  constexpr std::uint32_t kStride = (kWidth + 31) / 32 * 4;
  constexpr std::uint32_t kOffset = 14 + 40 + 8;
  std::vector<std::uint8_t> file(kOffset + static_cast<std::size_t>(kStride) * kHeight, 0);
  const auto put = [&file](std::size_t at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) file[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  put(2, static_cast<std::uint32_t>(file.size()), 4);
  put(10, kOffset, 4);
  put(14, 40, 4);
  put(18, kWidth, 4);
  put(22, kHeight, 4);
  put(26, 1, 2);
  put(28, 1, 2);
  put(58, 0xFFFFFF, 4);  // colour 1 white; colour 0 stays black
  WriteWholeFile(windows.file("large.bmp"), file);
  const ProgramRun run = RunWindowsHost({"large.bmp", "-o", "sheet.bmp", "--accept"}, windows);
  EXPECT_EQ(run.status, 2) << run.out << run.err;
  EXPECT_NE(run.err.find("the picture is 12000 x 9000 pixels; from 1 to 65500 on each side and 100 million pixels "
                         "in all are taken"),
            std::string::npos)
      << run.err;
  EXPECT_FALSE(windows.has("sheet.bmp"));
}

}  // namespace
