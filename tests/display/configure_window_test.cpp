// The Configure dialog in a real window: brelvo on a private X server, driven
// with real X input (the quality bar's thumb, "2x", a drag and a wheel turn on
// the pane, a level picked from the list, Enter). Then the settings file and
// the sheet must be what those actions give, the pane on the screen must show
// the preview picture pixel for pixel, and every control must lie at its
// template rectangle in the dialog font's base units.
// The platform's declarations come before GLib's TRUE and FALSE macros.
#include "res/resources.h"
#include "win32.h"

#include <gtest/gtest.h>
#include <jpeglib.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstring>

#include "configure_window_fixture.h"
#include "settings/settings_fields.h"
#include "support/sheet_reader.h"
#include "x_cursor.h"

namespace {

using display_test::BackgroundRun;
using display_test::ConfigureWindow;
using display_test::Detail;
using display_test::kPictureHeight;
using display_test::kPictureWidth;
using display_test::MeasuredBaseUnits;
using display_test::Scale;
using display_test::ScreenRect;
using display_test::WidgetReport;
using display_test::WriteSettings;

// Data codewords of the symbols used here, from the QR standard's table.
constexpr host_test::SymbolKind kVersion10L{10, 274};
constexpr host_test::SymbolKind kVersion40M{40, 2334};

// The JPEG decoded as the preview decodes it: RGB, the library's defaults.
std::vector<std::uint8_t> DecodeRgb(const std::vector<std::uint8_t>& jpeg, int* width, int* height) {
  jpeg_decompress_struct library{};
  jpeg_error_mgr errors{};
  library.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&library);
  jpeg_mem_src(&library, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&library, TRUE);
  library.out_color_space = JCS_RGB;
  jpeg_start_decompress(&library);
  *width = static_cast<int>(library.output_width);
  *height = static_cast<int>(library.output_height);
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(*width) * static_cast<std::size_t>(*height) * 3);
  while (library.output_scanline < library.output_height) {
    JSAMPROW row = rgb.data() + static_cast<std::size_t>(library.output_scanline) * static_cast<std::size_t>(*width) * 3;
    jpeg_read_scanlines(&library, &row, 1);
  }
  jpeg_finish_decompress(&library);
  jpeg_destroy_decompress(&library);
  return rgb;
}

// The pointer's shape on the X server now, against a cursor resource: its size,
// hot spot and every pixel (a set mask bit is transparent).
void ExpectCursorShown(const std::string& display, const CursorTemplate& cursor) {
  display_test::PointerShape shape;
  ASSERT_EQ(display_test::ReadPointerShape(display, &shape), 1);
  EXPECT_EQ(shape.width, cursor.width);
  EXPECT_EQ(shape.height, cursor.height);
  EXPECT_EQ(shape.hotX, cursor.hotSpotX);
  EXPECT_EQ(shape.hotY, cursor.hotSpotY);
  if (shape.width != cursor.width || shape.height != cursor.height) return;
  int wrong = 0;
  for (int y = 0; y < cursor.height; ++y) {
    for (int x = 0; x < cursor.width; ++x) {
      const int pair = cursor.pixels[y * (cursor.width / 2) + x / 2];
      const int index = x % 2 == 0 ? pair >> 4 : pair & 0x0F;
      const bool through = (cursor.mask[y * (cursor.width / 8) + x / 8] >> (7 - x % 8)) & 1;
      const std::uint32_t expected = through ? 0 : 0xFF000000u | cursor.palette[index];
      if (shape.argb[static_cast<std::size_t>(y * shape.width + x)] != expected) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0) << "cursor pixels differ";
}


// The sheet window's picture on the screen against the sheet's own pixels,
// each of them scale by scale screen pixels; says the first few that differ.
void ExpectShownSheet(GdkPixbuf* shot, const WidgetReport& report, GdkPixbuf* sheet, int scale) {
  int wrong = 0;
  for (int y = 0; y < report.picture.height; ++y)
    for (int x = 0; x < report.picture.width; ++x)
      if (display_test::PixelAt(shot, report.picture.x + x, report.picture.y + y) !=
              display_test::PixelAt(sheet, x / scale, y / scale) &&
          wrong++ < 5)
        ADD_FAILURE() << "sheet window pixel " << x << "," << y;
  EXPECT_EQ(wrong, 0);
}

TEST_F(ConfigureWindow, RealInputTunesTheDialogAndTheSheetCarriesWhatThePaneShowed) {
  host_test::SavePicture(directory.file("picture.png"), kPictureWidth, kPictureHeight, Detail);
  WriteSettings(directory.file(kSettingsFileName), {80, 2, 0, 0, 0, 39, 0, 0});
  BackgroundRun run = Start({"picture.png", "-o", "sheet.png", "-q"});
  const std::string reportPath = directory.file("report.txt");
  WidgetReport report = display_test::AwaitWidgetReport(reportPath, run, [](const WidgetReport& r) {
    return r.controls.size() == kConfigureDialogItemCount;
  });
  ASSERT_TRUE(report.complete) << run.err();
  const std::string window = server.Output("xdotool search --sync --onlyvisible --name '^Configure - picture.png - Brelvo$'");
  ASSERT_FALSE(window.empty());
  server.Run("xdotool windowfocus --sync " + window);

  // Every control at its template rectangle, in base units of the font drawn.
  const DialogTemplate& layout = configureDialogTemplate;
  const auto [baseX, baseY] = MeasuredBaseUnits(layout.fontName, layout.pointSize);
  EXPECT_EQ(report.client.width, Scale(layout.cx, baseX, 4));
  EXPECT_EQ(report.client.height, Scale(layout.cy, baseY, 8));
  for (int i = 0; i < layout.itemCount; ++i) {
    const DialogItemTemplate& item = layout.items[i];
    const ScreenRect& shown = report.controls[static_cast<std::size_t>(i)].second;
    EXPECT_EQ(report.controls[static_cast<std::size_t>(i)].first, item.id) << i;
    EXPECT_EQ(shown.x, report.client.x + Scale(item.x, baseX, 4)) << "control " << i << " " << item.caption;
    EXPECT_EQ(shown.y, report.client.y + Scale(item.y, baseY, 8)) << "control " << i << " " << item.caption;
    // A static text may reach into the empty space to its right (the texts
    // test checks that it stays there).
    const bool staticText = std::strcmp(item.className, "STATIC") == 0 && (item.style & SS_TYPEMASK) != SS_OWNERDRAW;
    if (staticText) EXPECT_GE(shown.width, Scale(item.cx, baseX, 4)) << "control " << i << " " << item.caption;
    else EXPECT_EQ(shown.width, Scale(item.cx, baseX, 4)) << "control " << i << " " << item.caption;
    // A closed drop-down list is one line of the font high; its template
    // height includes the list.
    const bool list = std::strcmp(item.className, "COMBOBOX") == 0;
    EXPECT_EQ(shown.height, list ? 24 : Scale(item.cy, baseY, 8)) << "control " << i << " " << item.caption;
  }

  // Drag the quality thumb 60 pixels to the left: GTK moves the thumb with the
  // pointer, and the value follows the thumb's place along its travel.
  const ScreenRect qualityBar = *report.control(IDC_QUALITY_BAR);
  const display_test::BarGeometry thumb = report.bars[IDC_QUALITY_BAR];
  const int travel = thumb.troughLength - (thumb.sliderEnd - thumb.sliderStart);
  ASSERT_GT(travel, 100);
  const int dragged = -60;
  const int quality =
      static_cast<int>(std::lround((thumb.sliderStart - thumb.troughStart + dragged) * 100.0 / travel));
  const int grabX = qualityBar.x + (thumb.sliderStart + thumb.sliderEnd) / 2;
  server.MoveTo(grabX, qualityBar.centreY());
  server.Press();
  server.MoveTo(grabX + dragged / 2, qualityBar.centreY());
  server.MoveTo(grabX + dragged, qualityBar.centreY());
  server.Release();

  // 2x, then drag the pane 60 pixels left and 10 up (30 and 5 image pixels at
  // 2x), then one wheel notch towards the user: 10 rows further down.
  const ScreenRect twice = *report.control(IDC_RATIO_2X);
  server.Click(twice.x + 8, twice.centreY());
  const ScreenRect pane = *report.control(IDC_PREVIEW_PANE);
  server.MoveTo(pane.centreX(), pane.centreY());
  server.Press();
  server.MoveTo(pane.centreX() - 60, pane.centreY() - 10);
  server.Release();
  server.Run("xdotool click 5");
  display_test::Pause(400);
  constexpr int kHpos = 30;
  constexpr int kVpos = 15;
  // Over the pane the pointer is the closed hand.
  ExpectCursorShown(server.name(), grabCursor);

  // Level M: open the list and take the entry below the current one.
  const ScreenRect levels = *report.control(IDC_LEVEL_LIST);
  server.Click(levels.centreX(), levels.centreY());
  server.Key("Down");
  server.Key("Return");
  // Shown, once all of that is taken in: the quality, 2x, level M.
  report = display_test::AwaitWidgetReport(reportPath, run, [quality](const WidgetReport& r) {
    const auto text = r.texts.find(IDC_QUALITY_EDIT);
    const auto list = r.lists.find(IDC_LEVEL_LIST);
    return text != r.texts.end() && text->second == std::to_string(quality) && list != r.lists.end() &&
           list->second == 1;
  });
  ASSERT_TRUE(report.complete) << "the dialog does not show quality " << quality << " and level M";
  EXPECT_EQ(report.checks[IDC_RATIO_2X], 1);
  EXPECT_EQ(report.checks[IDC_RATIO_1X], 0);
  display_test::Pause(300);

  // The pane shows the preview picture, the JPEG as now compressed, decoded,
  // from (hpos, vpos) on: half the pane's size in image pixels stretched over
  // it to the nearest pixel, so each is 2 x 2 screen pixels (of an odd pane
  // height one row gets a third).
  const std::vector<std::uint8_t> jpeg = ReadWholeFile(directory.file("TEMP.jpg"));
  ASSERT_FALSE(jpeg.empty());
  int width = 0;
  int height = 0;
  const std::vector<std::uint8_t> preview = DecodeRgb(jpeg, &width, &height);
  ASSERT_EQ(width, kPictureWidth);
  ASSERT_EQ(height, kPictureHeight);
  GdkPixbuf* shot = server.Screenshot(directory.file("screen.png"));
  ASSERT_NE(shot, nullptr);
  int wrong = 0;
  for (int y = 0; y < pane.height; ++y) {
    for (int x = 0; x < pane.width; ++x) {
      const int row = kVpos + y * (pane.height / 2) / pane.height;
      const int column = kHpos + x * (pane.width / 2) / pane.width;
      const std::size_t at = (static_cast<std::size_t>(row) * kPictureWidth + static_cast<std::size_t>(column)) * 3;
      const std::uint32_t expected = static_cast<std::uint32_t>(preview[at]) << 16 |
                                     static_cast<std::uint32_t>(preview[at + 1]) << 8 | preview[at + 2];
      const std::uint32_t seen = display_test::PixelAt(shot, pane.x + x, pane.y + y);
      if (seen != expected && wrong++ < 5)
        ADD_FAILURE() << "pane pixel " << x << "," << y << " is " << std::hex << seen << ", not " << expected;
    }
  }
  EXPECT_EQ(wrong, 0);
  g_object_unref(shot);

  // Enter: OK is the default button.
  server.Key("Return");
  ASSERT_EQ(run.Wait(60), 0) << run.out() << run.err();
  // With -q the summary stays unsaid: anything on standard error is a complaint.
  EXPECT_EQ(run.err(), "") << "GTK or the program complained";

  // The settings are those the actions chose.
  const std::vector<std::uint8_t> settings = ReadWholeFile(directory.file(kSettingsFileName));
  ASSERT_EQ(settings.size(), kSettingsFileSize);
  std::int32_t fields[8];
  std::memcpy(fields, settings.data(), sizeof fields);
  const std::int32_t expected[8] = {quality, 2, 0, 0, 0, 39, 1, 0};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(fields[i], expected[i]) << "settings field " << i;

  // The sheet: version 40 level M symbols carrying the very JPEG the pane showed.
  const host_test::Sheet sheet = host_test::ReadSheet(directory.file("sheet.png"), kVersion40M, 4);
  EXPECT_TRUE(sheet.jpeg == jpeg) << "the sheet carries " << sheet.jpeg.size() << " bytes, the preview had "
                                  << jpeg.size();
}

// Every value from the keyboard alone: Tab in reading order (the JPEG options
// top to bottom, then the QR options, then the buttons on the right), a radio
// group one stop with the arrows inside it, the bars answering the arrows,
// Page Up and Down, Home and End, and the focus staying where Space left it.
TEST_F(ConfigureWindow, TheKeyboardReachesAndChangesEveryValue) {
  host_test::SavePicture(directory.file("picture.png"), 40, 30, Detail);
  BackgroundRun run = Start({"picture.png", "-o", "sheet.png", "-q"});
  std::string window;
  const WidgetReport opened = AwaitDialog(run, &window);
  ASSERT_TRUE(opened.complete) << run.err();
  server.Run("xdotool windowfocus --sync " + window);
  const auto orderOf = [&opened](int id) {
    for (std::size_t i = 0; i < opened.controls.size(); ++i)
      if (opened.controls[i].first == id) return static_cast<int>(i);
    return -1;
  };
  struct Step {
    const char* keys;
    int focus;              // the control with the focus afterwards
    int shown = 0;          // a box that then shows text
    const char* text = "";
  };
  const Step steps[] = {
      {"Tab", IDCANCEL},
      {"Tab", IDC_SAMPLING_420},  // the group's checked radio
      {"Up", IDC_SAMPLING_422},
      {"Down Down", IDC_SAMPLING_444},  // round the group
      {"Tab", IDC_PROGRESSIVE},
      {"space", IDC_PROGRESSIVE},
      {"Tab Tab Tab Tab", IDC_QUALITY_BAR},
      {"Right Right", IDC_QUALITY_BAR, IDC_QUALITY_EDIT, "82"},
      {"Next", IDC_QUALITY_BAR, IDC_QUALITY_EDIT, "87"},
      {"Tab Tab", IDC_SMOOTHING_BAR},
      {"End", IDC_SMOOTHING_BAR, IDC_SMOOTHING_EDIT, "100"},
      {"Prior", IDC_SMOOTHING_BAR, IDC_SMOOTHING_EDIT, "95"},
      {"Tab", IDC_VERSION_BAR},
      {"shift+Tab", IDC_SMOOTHING_BAR},
      {"Home", IDC_SMOOTHING_BAR, IDC_SMOOTHING_EDIT, "0"},
      {"Tab", IDC_VERSION_BAR},
      {"End Left", IDC_VERSION_BAR, IDC_VERSION_EDIT, "39"},
      {"Tab", IDC_LEVEL_LIST},
      {"Tab Tab Tab Tab", IDC_PREVIEW_BUTTON},
      {"Tab", IDC_RATIO_1X},
      {"Down", IDC_RATIO_2X},
      {"Tab", IDOK},
  };
  for (const Step& step : steps) {
    server.Key(step.keys);
    const int focus = orderOf(step.focus);
    const WidgetReport now = display_test::AwaitWidgetReport(reportPath(), run, [&](const WidgetReport& r) {
      if (r.focus != focus) return false;
      if (step.shown == 0) return true;
      const auto text = r.texts.find(step.shown);
      return text != r.texts.end() && text->second == step.text;
    });
    const WidgetReport last = display_test::ReadWidgetReport(reportPath());
    ASSERT_TRUE(now.complete) << "after " << step.keys << ": focus on control #" << last.focus << ", not #" << focus
                              << (step.shown != 0 ? ", box shows " + last.texts.at(step.shown) : std::string());
  }
  EXPECT_EQ(display_test::ReadWidgetReport(reportPath()).checks.at(IDC_RATIO_2X), 1);
  server.Key("Return");
  ASSERT_EQ(run.Wait(60), 0) << run.out() << run.err();
  EXPECT_EQ(run.err(), "");
  const std::vector<std::uint8_t> settings = ReadWholeFile(directory.file(kSettingsFileName));
  ASSERT_EQ(settings.size(), kSettingsFileSize);
  std::int32_t fields[8];
  std::memcpy(fields, settings.data(), sizeof fields);
  // quality, sampling, progressive, smoothing, grayscale, version index, level, protect
  const std::int32_t expected[8] = {87, 0, 1, 0, 0, 38, 0, 0};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(fields[i], expected[i]) << "settings field " << i;
  const host_test::Sheet sheet = host_test::ReadSheet(directory.file("sheet.png"), host_test::SymbolKind{39, 2812}, 4);
  EXPECT_EQ(host_test::InspectJpeg(sheet.jpeg).progressive, true);
}

// Mnemonics: Alt and the first free letter of a caption reach its control; a
// button is clicked (Grayscale), a bar takes the focus (Quality, its value
// box's caption), OK accepts.
TEST_F(ConfigureWindow, AltAndACaptionsLetterReachItsControl) {
  host_test::SavePicture(directory.file("picture.png"), 40, 30, Detail);
  BackgroundRun run = Start({"picture.png", "-o", "sheet.png", "-q"});
  std::string window;
  const WidgetReport opened = AwaitDialog(run, &window);
  ASSERT_TRUE(opened.complete) << run.err();
  server.Run("xdotool windowfocus --sync " + window);
  int bar = -1;
  for (std::size_t i = 0; i < opened.controls.size(); ++i)
    if (opened.controls[i].first == IDC_QUALITY_BAR) bar = static_cast<int>(i);
  server.Key("alt+g");
  server.Key("alt+q");
  const WidgetReport reached = display_test::AwaitWidgetReport(reportPath(), run, [bar](const WidgetReport& r) {
    return r.focus == bar && r.checks.at(IDC_GRAYSCALE) == 1;
  });
  ASSERT_TRUE(reached.complete) << "Alt+G and Alt+Q did not reach Grayscale and the quality bar";
  server.Key("Right");
  server.Key("alt+o");
  ASSERT_EQ(run.Wait(60), 0) << run.err();
  const std::vector<std::uint8_t> settings = ReadWholeFile(directory.file(kSettingsFileName));
  ASSERT_EQ(settings.size(), kSettingsFileSize);
  std::int32_t fields[8];
  std::memcpy(fields, settings.data(), sizeof fields);
  EXPECT_EQ(fields[0], 81) << "quality";
  EXPECT_EQ(fields[4], 1) << "grayscale";
}

TEST_F(ConfigureWindow, EscCancelsAndLeavesNothingBehind) {
  host_test::SavePicture(directory.file("picture.png"), 40, 30, Detail);
  BackgroundRun run = Start({"picture.png", "-o", "sheet.png"});
  const WidgetReport report = display_test::AwaitWidgetReport(directory.file("report.txt"), run, [](const WidgetReport& r) {
    return r.controls.size() == kConfigureDialogItemCount;
  });
  ASSERT_TRUE(report.complete) << run.err();
  EXPECT_TRUE(directory.has("TEMP.jpg"));
  const std::string window = server.Output("xdotool search --sync --onlyvisible --name '^Configure - picture.png - Brelvo$'");
  ASSERT_FALSE(window.empty());
  server.Run("xdotool windowfocus --sync " + window);
  server.Key("Escape");
  EXPECT_EQ(run.Wait(30), 1) << run.out() << run.err();
  // Every message goes to standard error; standard output stays empty.
  EXPECT_NE(run.err().find("no sheet was written"), std::string::npos) << run.err();
  EXPECT_EQ(run.out(), "");
  EXPECT_FALSE(directory.has("TEMP.jpg"));
  EXPECT_FALSE(directory.has("sheet.png"));
  EXPECT_FALSE(directory.has(kSettingsFileName));
}

TEST_F(ConfigureWindow, ShowPutsTheSheetOnTheScreenEveryModuleASharpSquare) {
  host_test::SavePicture(directory.file("picture.png"), 40, 30, Detail);
  BackgroundRun run = Start({"picture.png", "-o", "sheet.png", "-q", "--scale", "1", "--accept", "--show"});
  const WidgetReport report = display_test::AwaitWidgetReport(directory.file("report.txt"), run, [](const WidgetReport& r) {
    return r.picture.width > 0;
  });
  ASSERT_TRUE(report.complete) << run.err();
  GdkPixbuf* sheet = gdk_pixbuf_new_from_file(directory.file("sheet.png").c_str(), nullptr);
  ASSERT_NE(sheet, nullptr);
  const int width = gdk_pixbuf_get_width(sheet);
  const int height = gdk_pixbuf_get_height(sheet);
  // A module is a sheet pixel here (--scale 1): scaled by a whole number, at
  // least two, and the whole window on the 1280 x 1024 screen.
  const int scale = static_cast<int>(report.pictureScale);
  EXPECT_EQ(report.pictureScale, scale);
  ASSERT_GE(scale, 2);
  EXPECT_EQ(report.picture.width, width * scale);
  EXPECT_EQ(report.picture.height, height * scale);
  // A small sheet is shown whole.
  EXPECT_GE(report.picture.x, report.view.x);
  EXPECT_GE(report.picture.y, report.view.y);
  EXPECT_LE(report.picture.x + report.picture.width, report.view.x + report.view.width);
  EXPECT_LE(report.picture.y + report.picture.height, report.view.y + report.view.height);
  EXPECT_GE(report.view.x, 0);
  EXPECT_LE(report.view.y + report.view.height, 1024);
  GdkPixbuf* shot = server.Screenshot(directory.file("screen.png"));
  ASSERT_NE(shot, nullptr);
  ExpectShownSheet(shot, report, sheet, scale);
  g_object_unref(shot);
  g_object_unref(sheet);

  // It stays until it is closed.
  EXPECT_TRUE(run.running());
  const std::string window = server.Output("xdotool search --sync --onlyvisible --name '^sheet.png - Brelvo$'");
  ASSERT_FALSE(window.empty());
  server.Run("xdotool windowfocus --sync " + window);
  server.Key("Escape");
  EXPECT_EQ(run.Wait(30), 0) << run.out() << run.err();
  EXPECT_EQ(run.err(), "");
}

// --show puts up the pixels the run made, never the file read back by its
// name (which another user may have replaced by then, or which may be a FIFO
// that the reading would wait on for good): here the sheet goes into a FIFO
// that another process drains.
TEST_F(ConfigureWindow, ShowPutsUpTheRunsOwnPixelsWhereverTheSheetWent) {
  host_test::SavePicture(directory.file("picture.png"), 40, 30, Detail);
  BackgroundRun clean = Start({"picture.png", "-o", "own.png", "-q", "--scale", "1", "--accept"});
  ASSERT_EQ(clean.Wait(30), 0) << clean.err();
  GdkPixbuf* own = gdk_pixbuf_new_from_file(directory.file("own.png").c_str(), nullptr);
  ASSERT_NE(own, nullptr);
  ASSERT_EQ(mkfifo(directory.file("sheet.fifo").c_str(), 0600), 0);
  const pid_t reader = fork();
  if (reader == 0) {
    const int in = open(directory.file("sheet.fifo").c_str(), O_RDONLY);
    const int out = open(directory.file("got.png").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    char buffer[65536];
    for (ssize_t got; in >= 0 && out >= 0 && (got = read(in, buffer, sizeof buffer)) > 0;) {
      if (write(out, buffer, static_cast<std::size_t>(got)) != got) _exit(1);
    }
    _exit(0);
  }
  ASSERT_GT(reader, 0);
  BackgroundRun run = Start({"picture.png", "-o", "sheet.fifo", "-q", "--scale", "1", "--accept", "--show"});
  const WidgetReport report = display_test::AwaitWidgetReport(directory.file("report.txt"), run, [](const WidgetReport& r) {
    return r.picture.width > 0;
  });
  if (!report.complete) kill(reader, SIGKILL);
  waitpid(reader, nullptr, 0);
  ASSERT_TRUE(report.complete) << run.err();
  EXPECT_TRUE(ReadWholeFile(directory.file("got.png")) == ReadWholeFile(directory.file("own.png")));
  const int scale = report.pictureScale;
  ASSERT_GE(scale, 1);
  EXPECT_EQ(report.picture.width, gdk_pixbuf_get_width(own) * scale);
  GdkPixbuf* shot = server.Screenshot(directory.file("screen.png"));
  ASSERT_NE(shot, nullptr);
  ExpectShownSheet(shot, report, own, scale);
  g_object_unref(shot);
  g_object_unref(own);
  const std::string window = server.Output("xdotool search --sync --onlyvisible --name '^sheet.fifo - Brelvo$'");
  ASSERT_FALSE(window.empty());
  server.Run("xdotool windowfocus --sync " + window);
  server.Key("Escape");
  EXPECT_EQ(run.Wait(30), 0) << run.out() << run.err();
}

// A run that must wait for another run's lock says so in a window of its own,
// with Cancel, not only on standard error: one started from the desktop would
// otherwise stand still unseen. The window goes once the lock is free.
TEST_F(ConfigureWindow, ARunWaitingForAnotherRunsLockSaysSoInAWindow) {
  host_test::SavePicture(directory.file("picture.png"), 40, 30, Detail);
  const int lock = open(directory.file("brelvo.lck").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(flock(lock, LOCK_EX), 0);

  BackgroundRun cancelled = Start({"picture.png", "-o", "sheet.png"});
  std::string notice = server.Output("xdotool search --sync --onlyvisible --name '^Brelvo$'");
  ASSERT_FALSE(notice.empty());
  server.Run("xdotool windowfocus --sync " + notice);
  server.Key("Escape");
  EXPECT_EQ(cancelled.Wait(30), 1) << cancelled.err();
  EXPECT_FALSE(directory.has("sheet.png"));

  BackgroundRun run = Start({"picture.png", "-o", "sheet.png"});
  notice = server.Output("xdotool search --sync --onlyvisible --name '^Brelvo$'");
  ASSERT_FALSE(notice.empty());
  close(lock);
  const WidgetReport report = display_test::AwaitWidgetReport(directory.file("report.txt"), run, [](const WidgetReport& r) {
    return r.controls.size() == kConfigureDialogItemCount;
  });
  ASSERT_TRUE(report.complete) << run.err();
  EXPECT_EQ(server.Output("xdotool search --onlyvisible --name '^Brelvo$'"), "") << "the notice went with the wait";
  const std::string window = server.Output("xdotool search --sync --onlyvisible --name '^Configure - picture.png - Brelvo$'");
  ASSERT_FALSE(window.empty());
  server.Run("xdotool windowfocus --sync " + window);
  server.Key("Return");
  EXPECT_EQ(run.Wait(60), 0) << run.err();
  EXPECT_TRUE(directory.has("sheet.png"));
}

TEST_F(ConfigureWindow, ShiftHeldAtOkShowsTheTimingBoxAsARealWindow) {
  host_test::SavePicture(directory.file("picture.png"), 40, 30, Detail);
  BackgroundRun run = Start({"picture.png", "-o", "sheet.png", "-q"});
  const WidgetReport report = display_test::AwaitWidgetReport(directory.file("report.txt"), run, [](const WidgetReport& r) {
    return r.controls.size() == kConfigureDialogItemCount;
  });
  ASSERT_TRUE(report.complete) << run.err();
  const std::string dialog = server.Output("xdotool search --sync --onlyvisible --name '^Configure - picture.png - Brelvo$'");
  server.Run("xdotool windowfocus --sync " + dialog);
  // Shift held on the real keyboard while OK is clicked, and let go at once:
  // what counts is Shift at the click.
  const ScreenRect ok = *report.control(IDOK);
  server.MoveTo(ok.centreX(), ok.centreY());
  server.Run("xdotool keydown shift click 1 keyup shift");
  const std::string box = server.Output("xdotool search --sync --onlyvisible --name '^time$'");
  ASSERT_FALSE(box.empty());
  // The box holds the program until it is answered.
  display_test::Pause(300);
  EXPECT_TRUE(run.running());
  EXPECT_FALSE(directory.has("sheet.png"));
  server.Run("xdotool windowfocus --sync " + box);
  server.Key("Return");
  EXPECT_EQ(run.Wait(30), 0) << run.out() << run.err();
  EXPECT_TRUE(directory.has("sheet.png"));
  EXPECT_EQ(run.err(), "");
}

}  // namespace
