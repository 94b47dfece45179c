// Writing the sheet as a scaled PNG file.
#include "host/sheet_png.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "settings/test_directory.h"

namespace {

class SheetPngTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(scratch.ok()); }
  TestDirectory scratch;
  const std::filesystem::path directory{scratch.path()};
};

// A 2 by 2 bitmap, 4 bytes per pixel, with a padded stride of 12 bytes.
// Stored bottom row first: memory row 0 is the picture's bottom row.
constexpr std::array<std::uint8_t, 24> kBottomUp = {
    // bottom row: blue, then green
    255, 0, 0, 0, 0, 255, 0, 0, 0xAA, 0xAA, 0xAA, 0xAA,
    // top row: red, then white
    0, 0, 255, 0, 255, 255, 255, 0, 0xAA, 0xAA, 0xAA, 0xAA};

TEST_F(SheetPngTest, EveryPixelBecomesAScaleByScaleSquareInPictureOrder) {
  for (const bool bottomUp : {true, false}) {
    const std::string path = (directory / "sheet.png").string();
    std::string error;
    ASSERT_EQ(WriteSheetPng(SheetPixels{2, 2, 12, bottomUp, kBottomUp.data()}, 3, path, error), 1) << error;

    GdkPixbuf* read = gdk_pixbuf_new_from_file(path.c_str(), nullptr);
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(gdk_pixbuf_get_width(read), 6);
    ASSERT_EQ(gdk_pixbuf_get_height(read), 6);
    const int stride = gdk_pixbuf_get_rowstride(read);
    const int channels = gdk_pixbuf_get_n_channels(read);
    const guint8* pixels = gdk_pixbuf_read_pixels(read);
    using Rgb = std::array<int, 3>;
    // Picture order, top row first, as red, green, blue.
    const std::array<std::array<Rgb, 2>, 2> topDown =
        bottomUp ? std::array<std::array<Rgb, 2>, 2>{{{{{255, 0, 0}, {255, 255, 255}}}, {{{0, 0, 255}, {0, 255, 0}}}}}
                 : std::array<std::array<Rgb, 2>, 2>{{{{{0, 0, 255}, {0, 255, 0}}}, {{{255, 0, 0}, {255, 255, 255}}}}};
    for (int y = 0; y < 6; ++y) {
      for (int x = 0; x < 6; ++x) {
        const guint8* p = pixels + y * stride + x * channels;
        const Rgb& want = topDown[static_cast<std::size_t>(y / 3)][static_cast<std::size_t>(x / 3)];
        EXPECT_EQ((Rgb{p[0], p[1], p[2]}), want) << "bottomUp " << bottomUp << " at " << x << "," << y;
      }
    }
    g_object_unref(read);
  }
}

TEST_F(SheetPngTest, AFailedWriteLeavesNoFileBehind) {
  std::string error;
  const std::string missingDirectory = (directory / "no" / "sheet.png").string();
  EXPECT_EQ(WriteSheetPng(SheetPixels{2, 2, 12, true, kBottomUp.data()}, 1, missingDirectory, error), 0);
  EXPECT_NE(error.find(missingDirectory), std::string::npos) << error;

  // The PNG is written, but cannot take the place of a directory: the
  // temporary file must go again.
  const std::filesystem::path occupied = directory / "occupied.png";
  std::filesystem::create_directory(occupied);
  std::filesystem::create_directory(occupied / "inside");
  EXPECT_EQ(WriteSheetPng(SheetPixels{2, 2, 12, true, kBottomUp.data()}, 1, occupied.string(), error), 0);
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(directory)) ++entries;
  EXPECT_EQ(entries, 1u) << "only the directory itself is left";
}

TEST_F(SheetPngTest, NonsensicalBitmapsAreRefused) {
  const std::string path = (directory / "sheet.png").string();
  // The pixels are never read: every case is refused on its shape alone.
  const std::array<std::pair<SheetPixels, int>, 5> bad = {{{{0, 2, 12, true, kBottomUp.data()}, 2},
                                                           {{2, 2, 7, true, kBottomUp.data()}, 2},
                                                           {{2, 2, 12, true, nullptr}, 2},
                                                           {{40000, 1, 160000, true, kBottomUp.data()}, 2},
                                                           {{740, 740, 2960, true, kBottomUp.data()}, 16}}};
  for (const auto& [sheet, scale] : bad) {
    std::string error;
    EXPECT_EQ(WriteSheetPng(sheet, scale, path, error), 0) << sheet.width << "x" << sheet.height;
    EXPECT_FALSE(error.empty());
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(SheetPngTest, WritablePathCheckNamesTheReason) {
  std::filesystem::create_directory(directory / "sub");
  const std::vector<std::pair<std::string, const char*>> cases = {
      {(directory / "sub").string(), "is a directory"},
      {(directory / "none" / "s.png").string(), "no directory"},
  };
  for (const auto& [path, reason] : cases) {
    std::string error;
    EXPECT_EQ(CheckSheetPathWritable(path, error), 0) << path;
    EXPECT_NE(error.find(reason), std::string::npos) << error;
  }
  std::string error;
  EXPECT_EQ(CheckSheetPathWritable((directory / "s.png").string(), error), 1) << error;
}

}  // namespace
