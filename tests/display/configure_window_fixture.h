// What the display tests of the Configure dialog share: brelvo on a private X
// server as a GTK program there sees it, the dialog font measured through
// Pango, settings to start from, and waiting for the dialog to open.
// The platform's declarations come before GLib's TRUE and FALSE macros.
#pragma once

#include "res/resources.h"
#include "win32.h"

#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "settings/settings_fields.h"
#include "support/brelvo_runs.h"
#include "x_session.h"

namespace display_test {

// What a GTK program on this display sees: the session without a bus, no
// accessibility bridge, settings in memory, and any warning fatal.
inline std::map<std::string, std::string> GtkEnvironment(const XServer& server, const std::string& report) {
  return {{"DISPLAY", server.name()},
          {"WAYLAND_DISPLAY", ""},
          {"DBUS_SESSION_BUS_ADDRESS", ""},
          {"G_DEBUG", "fatal-warnings"},
          {"NO_AT_BRIDGE", "1"},
          {"GSETTINGS_BACKEND", "memory"},
          {"BRELVO_WIDGET_REPORT", report},
          // fontconfig keeps its caches to the end of the process.
          {"LSAN_OPTIONS", "print_suppressions=0:suppressions=" BRELVO_GTK_LEAK_SUPPRESSIONS}};
}

// A text in the template's font as GTK draws it at the display's 96 dots per
// inch: its advance and line height (what a widget must give it) and its
// ink, in pixels.
struct TextExtent {
  int width = 0;
  int height = 0;
  int inkLeft = 0;
  int inkWidth = 0;
};

inline TextExtent MeasureText(const char* family, int points, const std::string& text) {
  PangoFontMap* map = pango_cairo_font_map_new();
  pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(map), 96);
  PangoContext* context = pango_font_map_create_context(map);
  PangoLayout* layout = pango_layout_new(context);
  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, family);
  pango_font_description_set_size(font, points * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  pango_layout_set_text(layout, text.c_str(), -1);
  PangoRectangle ink{};
  PangoRectangle logical{};
  pango_layout_get_pixel_extents(layout, &ink, &logical);
  pango_font_description_free(font);
  g_object_unref(layout);
  g_object_unref(context);
  g_object_unref(map);
  return TextExtent{logical.width, logical.height, ink.x, ink.width};
}

// Base units the way the original system takes them, from the font that GTK
// draws the template's font with.
inline std::pair<int, int> MeasuredBaseUnits(const char* family, int points) {
  const TextExtent letters = MeasureText(family, points, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  return {(letters.width / 26 + 1) / 2, letters.height};
}

inline int Scale(int value, int numerator, int denominator) {
  return static_cast<int>(std::lround(static_cast<double>(value) * numerator / denominator));
}

// A picture with detail everywhere, larger than the pane shows at 2x.
inline std::uint32_t Detail(int x, int y) {
  const int r = (x * 255) / 239;
  const int g = (y * 255) / 199;
  const int b = ((x / 8 + y / 8) % 2) ? 220 : 40;
  return static_cast<std::uint32_t>(r) << 24 | static_cast<std::uint32_t>(g) << 16 |
         static_cast<std::uint32_t>(b) << 8 | 0xFF;
}
// Detail everywhere, so that the JPEG is large and slow to write and read.
inline std::uint32_t Noise(int x, int y) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return (h & 0xFFFFFF00u) | 0xFF;
}

constexpr int kPictureWidth = 240;
constexpr int kPictureHeight = 200;

// The settings file a run starts from: a value for each field of the
// settings file's table, in its order (quality, sampling, progressive,
// smoothing, grayscale, version index, level index, protect).
inline void WriteSettings(const std::string& path, const std::int32_t (&values)[kSettingsFields.size()]) {
  std::vector<std::uint8_t> bytes(kSettingsFileSize, 0);
  for (std::size_t i = 0; i < kSettingsFields.size(); ++i) SetSettingsFieldValue(bytes.data(), kSettingsFields[i], values[i]);
  WriteWholeFile(path, bytes);
}

// brelvo with its own copy of the filter, on a private X server of the given
// size.
class ConfigureWindow : public ::testing::Test {
 protected:
  explicit ConfigureWindow(int width = 1280, int height = 1024) : server(width, height) {}

  void SetUp() override {
    ASSERT_TRUE(server.ok()) << "Xvfb did not start (scripts/install-deps installs it)";
    library = directory.CopyFilterLibrary();
  }

  BackgroundRun Start(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{BRELVO_PROGRAM};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    argv.insert(argv.end(), {"--filter", library});
    std::map<std::string, std::string> environment = GtkEnvironment(server, reportPath());
    for (const auto& [name, value] : extraEnvironment) environment[name] = value;
    return BackgroundRun(argv, directory.path(), environment);
  }

  std::string reportPath() const { return directory.file("report.txt"); }

  // Waits for the dialog to be shown whole; its X window in window, found by
  // its title, which names the picture.
  WidgetReport AwaitDialog(BackgroundRun& run, std::string* window, const std::string& picture = "picture.png") {
    const WidgetReport report = AwaitWidgetReport(reportPath(), run, [](const WidgetReport& r) {
      return r.controls.size() == kConfigureDialogItemCount;
    });
    if (report.complete && window != nullptr)
      *window = server.Output("timeout 30 xdotool search --sync --onlyvisible --name '^Configure - " + picture +
                              " - Brelvo$'");
    return report;
  }

  XServer server;
  // Added to GtkEnvironment for the runs a test starts.
  std::map<std::string, std::string> extraEnvironment;
  host_test::PrivateDirectory directory;
  std::string library;
};

}  // namespace display_test
