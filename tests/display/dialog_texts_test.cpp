// What the Configure dialog's window shows must be read as it is: every number
// and every caption whole, in the room its widget gives it (measured with
// Pango against the widget's own text area, and counted on a screenshot),
// read-only boxes that look read-only, and the focus visible from the first
// key.
#include "configure_window_fixture.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "res/resource_ids.h"

namespace {

using display_test::BackgroundRun;
using display_test::ConfigureWindow;
using display_test::MeasureText;
using display_test::ScreenRect;
using display_test::TextExtent;
using display_test::WidgetReport;

const DialogTemplate& kLayout = configureDialogTemplate;

TextExtent Measure(const std::string& text) { return MeasureText(kLayout.fontName, kLayout.pointSize, text); }

// The template order of the control with this id (the ids of the boxes are
// unique), or -1.
int OrderOf(int id) {
  for (int i = 0; i < kLayout.itemCount; ++i)
    if (kLayout.items[i].id == id) return i;
  return -1;
}

bool IsClass(const DialogItemTemplate& item, const char* name) { return std::strcmp(item.className, name) == 0; }

bool IsGroupBox(const DialogItemTemplate& item) {
  return IsClass(item, "BUTTON") && (item.style & BS_TYPEMASK) == BS_GROUPBOX;
}

bool IsStaticText(const DialogItemTemplate& item) {
  return IsClass(item, "STATIC") && (item.style & SS_TYPEMASK) != SS_OWNERDRAW;
}

bool Overlap(const ScreenRect& a, const ScreenRect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

bool Encloses(const ScreenRect& outer, const ScreenRect& inner) {
  return outer.x <= inner.x && outer.y <= inner.y && outer.x + outer.width >= inner.x + inner.width &&
         outer.y + outer.height >= inner.y + inner.height;
}

int Luminance(std::uint32_t rgb) {
  return static_cast<int>(((rgb >> 16) & 0xFF) * 299 + ((rgb >> 8) & 0xFF) * 587 + (rgb & 0xFF) * 114) / 1000;
}

// The columns of area, on the screenshot, that hold text ink: pixels darker
// than the frame of an edit box and the faces of buttons. Width 0 for none.
struct InkColumns {
  int first = 0;
  int width = 0;
};
InkColumns InkIn(GdkPixbuf* shot, const ScreenRect& area) {
  constexpr int kInk = 150;
  int first = -1;
  int last = -1;
  for (int x = area.x; x < area.x + area.width; ++x)
    for (int y = area.y; y < area.y + area.height; ++y)
      if (Luminance(display_test::PixelAt(shot, x, y)) < kInk) {
        if (first < 0) first = x;
        last = x;
        break;
      }
  return first < 0 ? InkColumns{} : InkColumns{first, last - first + 1};
}

// The ink counted on the screen is the text's whole ink, but for the faint
// edge columns that antialiasing leaves lighter than the threshold: at most
// one for the digits and capitals of the boxes (a number cut at the box's
// edge loses more), up to three for the round letters of captions (a caption
// cut with "…" loses a letter and more).
constexpr int kFaintNumberColumns = 1;
constexpr int kFaintCaptionColumns = 3;

// What a box can come to show: the widest texts the dialog puts there.
struct BoxTexts {
  int id;
  std::vector<std::string> widest;
};

std::vector<std::string> EightDigitNumbers() {
  std::vector<std::string> numbers;
  for (char digit = '0'; digit <= '9'; ++digit) numbers.emplace_back(8, digit);
  return numbers;
}

// A picture whose JPEG at quality 100 without subsampling runs to eight
// digits: noise everywhere.
std::uint32_t Noise(int x, int y) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return (h & 0xFFFFFF00u) | 0xFF;
}

TEST_F(ConfigureWindow, EveryNumberAndEveryCaptionIsShownWhole) {
  host_test::SavePicture(directory.file("picture.png"), 2000, 1500, Noise);
  // Quality 100, 4:4:4, version 40-L: the widest quality, version, size,
  // block count and capacity line at once.
  display_test::WriteSettings(directory.file(kSettingsFileName), {100, 0, 0, 0, 0, 39, 0, 0});
  BackgroundRun run = Start({"picture.png", "-o", "sheet.png", "-q"});
  const WidgetReport report = AwaitDialog(run, nullptr);
  ASSERT_TRUE(report.complete) << run.err();
  display_test::Pause(300);
  GdkPixbuf* shot = server.Screenshot(directory.file("screen.png"));
  ASSERT_NE(shot, nullptr);

  // The premise: the boxes show their widest texts now.
  auto shown = report.texts;
  ASSERT_EQ(shown[IDC_FILE_SIZE].size(), 8u) << shown[IDC_FILE_SIZE];
  ASSERT_EQ(shown[IDC_QUALITY_EDIT], "100");
  ASSERT_EQ(shown[IDC_VERSION_EDIT], "40");
  ASSERT_EQ(shown[IDC_BLOCK_COUNT], "OVER");
  // At 40-L the line has its most digits; its figures follow the JPEG's length.
  ASSERT_EQ(shown[IDC_CAPACITY].rfind("MAX:47", 0), 0u) << shown[IDC_CAPACITY];
  ASSERT_EQ(shown[IDC_CAPACITY].size(), std::string("MAX:47072 (Single Module:2953)").size()) << shown[IDC_CAPACITY];

  // Numbers: every box's text area holds the widest text it can be given,
  // and the text it shows is drawn with all of its ink.
  const BoxTexts boxes[] = {
      {IDC_QUALITY_EDIT, {"100"}},
      {IDC_SMOOTHING_EDIT, {"100"}},
      {IDC_VERSION_EDIT, {"40"}},
      {IDC_FILE_SIZE, EightDigitNumbers()},
      {IDC_BLOCK_COUNT, {"OVER", "16"}},
      {IDC_CAPACITY, {"MAX:47072 (Single Module:2953)"}},
  };
  for (const BoxTexts& box : boxes) {
    const int order = OrderOf(box.id);
    ASSERT_GE(order, 0);
    ASSERT_EQ(report.textAreas.count(order), 1u) << "box " << box.id << " reports no text area";
    const ScreenRect area = report.textAreas.at(order);
    EXPECT_TRUE(Encloses(report.controls[static_cast<std::size_t>(order)].second, area)) << "box " << box.id;
    for (const std::string& text : box.widest) {
      const TextExtent extent = Measure(text);
      EXPECT_LE(extent.width, area.width) << "box " << box.id << " has " << area.width << " px for '" << text << "'";
      EXPECT_LE(extent.height, area.height) << "box " << box.id << " '" << text << "'";
    }
    const TextExtent now = Measure(shown[box.id]);
    const InkColumns ink = InkIn(shot, area);
    EXPECT_GE(ink.width, now.inkWidth - kFaintNumberColumns)
        << "box " << box.id << " draws " << ink.width << " of the " << now.inkWidth << " px of '" << shown[box.id] << "'";
  }

  // Captions: each in the room it is drawn in, whole on the screen.
  const ScreenRect& client = report.client;
  for (int i = 0; i < kLayout.itemCount; ++i) {
    const DialogItemTemplate& item = kLayout.items[i];
    std::vector<std::string> texts;
    if (item.caption != nullptr && item.caption[0] != '\0' && !IsClass(item, "EDIT")) texts.emplace_back(item.caption);
    if (IsClass(item, "COMBOBOX")) texts = report.items.count(item.id) ? report.items.at(item.id) : texts;
    if (texts.empty()) continue;
    ASSERT_EQ(report.textAreas.count(i), 1u) << "'" << texts.front() << "' reports no text area";
    const ScreenRect area = report.textAreas.at(i);
    for (const std::string& text : texts)
      EXPECT_LE(Measure(text).width, area.width) << "'" << text << "' is drawn in " << area.width << " px";
    const std::string drawn =
        IsClass(item, "COMBOBOX") ? texts[static_cast<std::size_t>(std::max(0, report.lists.at(item.id)))] : texts[0];
    const InkColumns ink = InkIn(shot, area);
    EXPECT_GE(ink.width, Measure(drawn).inkWidth - kFaintCaptionColumns)
        << "'" << drawn << "' shows " << ink.width << " of its " << Measure(drawn).inkWidth << " px of ink";

    // A static text wider than its rectangle only takes empty space: no other
    // control, nothing beyond the frame of a group box around it or the
    // dialog's edge.
    if (!IsStaticText(item)) continue;
    const ScreenRect& place = report.controls[static_cast<std::size_t>(i)].second;
    EXPECT_LE(place.x + place.width, client.x + client.width) << "'" << item.caption << "'";
    for (int j = 0; j < kLayout.itemCount; ++j) {
      if (j == i) continue;
      const ScreenRect& other = report.controls[static_cast<std::size_t>(j)].second;
      if (IsGroupBox(kLayout.items[j]) && Encloses(other, place)) continue;
      EXPECT_FALSE(Overlap(place, other)) << "'" << item.caption << "' runs into control " << j;
    }
  }
  g_object_unref(shot);

  server.Run("xdotool mousemove " + std::to_string(client.centreX()) + " " + std::to_string(client.y + 5));
  server.Key("Escape");
  EXPECT_EQ(run.Wait(60), 1) << run.err();
}

// The rectangle's pixels on two screenshots: how many differ.
int Differences(GdkPixbuf* a, GdkPixbuf* b, const ScreenRect& rect) {
  int differ = 0;
  for (int y = rect.y; y < rect.y + rect.height; ++y)
    for (int x = rect.x; x < rect.x + rect.width; ++x)
      if (display_test::PixelAt(a, x, y) != display_test::PixelAt(b, x, y)) ++differ;
  return differ;
}

// The ring of pixels along a rectangle's edge, where an edit box draws its frame.
std::vector<std::uint32_t> Ring(GdkPixbuf* shot, const ScreenRect& rect) {
  std::vector<std::uint32_t> ring;
  for (int x = rect.x; x < rect.x + rect.width; ++x) {
    ring.push_back(display_test::PixelAt(shot, x, rect.y));
    ring.push_back(display_test::PixelAt(shot, x, rect.y + rect.height - 1));
  }
  for (int y = rect.y; y < rect.y + rect.height; ++y) {
    ring.push_back(display_test::PixelAt(shot, rect.x, y));
    ring.push_back(display_test::PixelAt(shot, rect.x + rect.width - 1, y));
  }
  return ring;
}

// A File Size of more digits than the box holds in the dialog font (a large
// picture at quality 100; the largest the filter takes makes nine) is drawn
// smaller, whole, never cut to another number.
TEST_F(ConfigureWindow, ANumberWiderThanItsBoxIsDrawnSmallerNotCut) {
  host_test::SavePicture(directory.file("picture.png"), 6400, 5200, display_test::Noise);
  display_test::WriteSettings(directory.file(kSettingsFileName), {100, 0, 0, 0, 0, 39, 0, 0});
  BackgroundRun run = Start({"picture.png", "-o", "sheet.png", "-q"});
  std::string window;
  const WidgetReport report = AwaitDialog(run, &window);
  ASSERT_TRUE(report.complete) << run.err();
  const std::string size = report.texts.at(IDC_FILE_SIZE);
  ASSERT_GE(size.size(), 8u) << size;
  const TextExtent natural = Measure(size);
  const ScreenRect room = report.textAreas.at(OrderOf(IDC_FILE_SIZE));
  ASSERT_GT(natural.width, room.width) << size << " fits the box anyway: no case";
  EXPECT_LE(report.drawnWidths.at(IDC_FILE_SIZE), room.width) << size << " is cut";
  EXPECT_GE(report.drawnWidths.at(IDC_FILE_SIZE), room.width * 3 / 4) << size << " is drawn smaller than it need be";
  server.Run("xdotool windowfocus --sync " + window);
  server.Key("Escape");
  EXPECT_EQ(run.Wait(60), 1) << run.err();
}

TEST_F(ConfigureWindow, ReadOnlyBoxesLookReadOnlyAndTheFocusShowsFromTheFirstKey) {
  host_test::SavePicture(directory.file("picture.png"), 40, 30, display_test::Detail);
  BackgroundRun run = Start({"picture.png", "-o", "sheet.png", "-q"});
  std::string window;
  const WidgetReport opened = AwaitDialog(run, &window);
  ASSERT_TRUE(opened.complete) << run.err();
  ASSERT_FALSE(window.empty());
  server.Run("xdotool windowfocus --sync " + window);
  display_test::Pause(300);
  GdkPixbuf* before = server.Screenshot(directory.file("before.png"));
  ASSERT_NE(before, nullptr);

  // Every box is the dialog's own colour inside its frame, as on the
  // original system, not the white of a box one types into.
  const ScreenRect& client = opened.client;
  const std::uint32_t face = display_test::PixelAt(before, client.x + 2, client.y + client.height - 2);
  for (int i = 0; i < kLayout.itemCount; ++i) {
    if (!IsClass(kLayout.items[i], "EDIT")) continue;
    const ScreenRect& box = opened.controls[static_cast<std::size_t>(i)].second;
    EXPECT_EQ(display_test::PixelAt(before, box.x + 3, box.y + 3), face) << "box " << kLayout.items[i].id;
    EXPECT_EQ(display_test::PixelAt(before, box.x + box.width - 4, box.y + box.height - 4), face)
        << "box " << kLayout.items[i].id;
  }

  // The first Tab takes the focus from OK to Cancel below it, and the screen
  // shows it.
  const int first = OrderOf(IDCANCEL);
  server.Key("Tab");
  WidgetReport report = display_test::AwaitWidgetReport(reportPath(), run, [first](const WidgetReport& r) {
    return r.focus == first;
  });
  ASSERT_TRUE(report.complete) << "the first Tab did not reach Cancel";
  display_test::Pause(200);
  GdkPixbuf* tabbed = server.Screenshot(directory.file("tabbed.png"));
  ASSERT_NE(tabbed, nullptr);
  EXPECT_GT(Differences(before, tabbed, opened.controls[static_cast<std::size_t>(first)].second), 0)
      << "no focus is drawn after the first Tab";

  // On to the quality box (after the sampling group, Progressive, Grayscale
  // and Protect): the focus shows as its text selected, with neither a caret
  // nor another frame.
  const int quality = OrderOf(IDC_QUALITY_EDIT);
  for (int i = 0; i < 5; ++i) server.Key("Tab");
  report = display_test::AwaitWidgetReport(reportPath(), run, [quality](const WidgetReport& r) {
    return r.focus == quality;
  });
  ASSERT_TRUE(report.complete) << "Tab did not reach the quality box";
  const ScreenRect box = opened.controls[static_cast<std::size_t>(quality)].second;
  std::vector<GdkPixbuf*> shots;
  for (int i = 0; i < 5; ++i) {
    display_test::Pause(300);
    shots.push_back(server.Screenshot(directory.file("focus" + std::to_string(i) + ".png")));
    ASSERT_NE(shots.back(), nullptr);
  }
  EXPECT_GT(Differences(before, shots[0], box), 0) << "the focused box looks as before";
  EXPECT_EQ(Ring(shots[0], box), Ring(before, box)) << "the focused box draws another frame";
  for (std::size_t i = 1; i < shots.size(); ++i)
    EXPECT_EQ(Differences(shots[0], shots[i], box), 0) << "the focused box blinks (a caret)";
  for (GdkPixbuf* shot : shots) g_object_unref(shot);

  // On to the quality bar: the box looks as it did before it had the focus.
  server.Key("Tab");
  report = display_test::AwaitWidgetReport(reportPath(), run, [](const WidgetReport& r) {
    return r.focus == OrderOf(IDC_QUALITY_BAR);
  });
  ASSERT_TRUE(report.complete) << "Tab did not reach the quality bar";
  display_test::Pause(300);
  GdkPixbuf* left = server.Screenshot(directory.file("left.png"));
  ASSERT_NE(left, nullptr);
  EXPECT_EQ(Differences(before, left, box), 0) << "the box still looks focused";
  g_object_unref(left);
  g_object_unref(tabbed);
  g_object_unref(before);

  server.Key("Escape");
  EXPECT_EQ(run.Wait(30), 1) << run.err();
}

}  // namespace
