// Writing the sheet as a scaled PNG file.
#include "host/files/sheet_png.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "support/scratch_directory.h"

namespace {

class SheetPngTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(scratch.ok()); }
  ScratchDirectory scratch;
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

// A bitmap as the clipboard holds it, with rows padded by padBytes, whose
// colour (blue, green, red) comes from colour(x, y) in picture order (0 is the
// top row) and whose unused fourth byte varies.
struct TestSheet {
  int width, height, padBytes;
  bool bottomUp;
  std::vector<std::uint8_t> bits;
  SheetPixels pixels() const { return SheetPixels{width, height, width * 4 + padBytes, bottomUp, bits.data()}; }
};

template <typename Colour>
TestSheet MakeSheet(int width, int height, int padBytes, bool bottomUp, Colour colour) {
  TestSheet sheet{width, height, padBytes, bottomUp, {}};
  const int stride = width * 4 + padBytes;
  sheet.bits.assign(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height), 0xAA);
  for (int y = 0; y < height; ++y) {
    const int row = bottomUp ? height - 1 - y : y;
    for (int x = 0; x < width; ++x) {
      const std::uint32_t rgb = colour(x, y);
      std::uint8_t* p = &sheet.bits[static_cast<std::size_t>(row * stride + x * 4)];
      p[0] = static_cast<std::uint8_t>(rgb);
      p[1] = static_cast<std::uint8_t>(rgb >> 8);
      p[2] = static_cast<std::uint8_t>(rgb >> 16);
      p[3] = static_cast<std::uint8_t>(x * 37 + y);
    }
  }
  return sheet;
}

// The pixels a sheet file held when it was written as 8-bit RGB: each pixel
// of the bitmap a scale by scale square, red, green, blue, top row first.
std::vector<std::uint8_t> ScaledRgb(const TestSheet& sheet, int scale) {
  std::vector<std::uint8_t> rgb;
  for (int y = 0; y < sheet.height * scale; ++y) {
    const int row = sheet.bottomUp ? sheet.height - 1 - y / scale : y / scale;
    for (int x = 0; x < sheet.width * scale; ++x) {
      const std::uint8_t* p = &sheet.bits[static_cast<std::size_t>(row * (sheet.width * 4 + sheet.padBytes) + x / scale * 4)];
      rgb.insert(rgb.end(), {p[2], p[1], p[0]});
    }
  }
  return rgb;
}

struct ReadBack {
  int width = 0, height = 0;
  int bitDepth = 0, colourType = -1;  // from the file's header
  std::vector<std::uint8_t> rgb;
};

ReadBack ReadSheetFile(const std::string& path) {
  ReadBack back;
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < 26) return back;
  back.bitDepth = static_cast<std::uint8_t>(bytes[24]);
  back.colourType = static_cast<std::uint8_t>(bytes[25]);
  GdkPixbuf* read = gdk_pixbuf_new_from_file(path.c_str(), nullptr);
  if (read == nullptr) return back;
  back.width = gdk_pixbuf_get_width(read);
  back.height = gdk_pixbuf_get_height(read);
  const int stride = gdk_pixbuf_get_rowstride(read);
  const int channels = gdk_pixbuf_get_n_channels(read);
  const guint8* pixels = gdk_pixbuf_read_pixels(read);
  for (int y = 0; y < back.height; ++y) {
    for (int x = 0; x < back.width; ++x) {
      const guint8* p = pixels + y * stride + x * channels;
      back.rgb.insert(back.rgb.end(), {p[0], p[1], p[2]});
    }
  }
  g_object_unref(read);
  return back;
}

std::uint32_t Modules(int x, int y) { return (x * 7 + y * 3 + x * y) % 5 < 2 ? 0x000000u : 0xFFFFFFu; }

// Sheets of black and white only, as the filter makes them, become 1-bit
// grayscale files with exactly the pixels of the 8-bit RGB ones: widths around
// the byte boundaries of the packed rows, both row orders, padded rows, the
// smallest and largest scales.
TEST_F(SheetPngTest, BlackAndWhiteSheetsAreOneBitFilesOfTheSamePixels) {
  struct Case {
    int width, height, padBytes;
    bool bottomUp;
    int scale;
  };
  const Case cases[] = {{1, 1, 0, true, 1},  {7, 3, 4, false, 1}, {8, 2, 0, true, 1},   {9, 5, 12, true, 3},
                        {13, 4, 0, false, 4}, {5, 3, 4, true, 16}, {37, 11, 8, false, 5}, {3, 2, 0, true, 7}};
  const std::string path = (directory / "sheet.png").string();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " pad " << c.padBytes << " bottomUp "
                                    << c.bottomUp << " scale " << c.scale);
    const TestSheet sheet = MakeSheet(c.width, c.height, c.padBytes, c.bottomUp, Modules);
    std::string error;
    ASSERT_EQ(WriteSheetPng(sheet.pixels(), c.scale, path, error), 1) << error;
    const ReadBack back = ReadSheetFile(path);
    EXPECT_EQ(back.bitDepth, 1);
    EXPECT_EQ(back.colourType, 0);
    EXPECT_EQ(back.width, c.width * c.scale);
    EXPECT_EQ(back.height, c.height * c.scale);
    EXPECT_TRUE(back.rgb == ScaledRgb(sheet, c.scale));
  }
}

// Any other colour, however close to black or white, keeps the sheet in 8-bit
// RGB with every pixel as it was.
TEST_F(SheetPngTest, AnyOtherColourKeepsTheSheetInFullColour) {
  const std::string path = (directory / "sheet.png").string();
  for (const std::uint32_t odd : {0x000001u, 0x010000u, 0xFEFFFFu, 0xFFFF7Fu, 0x808080u}) {
    SCOPED_TRACE(odd);
    const TestSheet sheet = MakeSheet(11, 6, 4, true, [odd](int x, int y) { return x == 10 && y == 5 ? odd : Modules(x, y); });
    std::string error;
    ASSERT_EQ(WriteSheetPng(sheet.pixels(), 3, path, error), 1) << error;
    const ReadBack back = ReadSheetFile(path);
    EXPECT_EQ(back.bitDepth, 8);
    EXPECT_EQ(back.colourType, 2);
    EXPECT_TRUE(back.rgb == ScaledRgb(sheet, 3));
  }
}

// A sheet of modules in no pattern, as a symbol's data, one pixel each as the
// filter draws them, is far smaller at scale 4 than the same pixels as an RGB
// file at the default compression.
TEST_F(SheetPngTest, ABlackAndWhiteFileIsSmallerThanItsRgbForm) {
  std::mt19937 random(17);
  std::vector<std::uint32_t> modules(370 * 370);
  for (std::uint32_t& module : modules) module = random() & 1 ? 0x000000u : 0xFFFFFFu;
  const TestSheet sheet =
      MakeSheet(370, 370, 0, true, [&](int x, int y) { return modules[static_cast<std::size_t>(y * 370 + x)]; });
  const std::string path = (directory / "sheet.png").string();
  std::string error;
  ASSERT_EQ(WriteSheetPng(sheet.pixels(), 4, path, error), 1) << error;
  std::vector<std::uint8_t> rgb = ScaledRgb(sheet, 4);
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(rgb.data(), GDK_COLORSPACE_RGB, FALSE, 8, 1480, 1480, 1480 * 3,
                                               nullptr, nullptr);
  gchar* png = nullptr;
  gsize rgbLength = 0;
  ASSERT_TRUE(gdk_pixbuf_save_to_buffer(pixbuf, &png, &rgbLength, "png", nullptr, nullptr));
  g_free(png);
  g_object_unref(pixbuf);
  EXPECT_LT(std::filesystem::file_size(path) * 2, rgbLength);
}

// A file that cannot be written whole is not left behind, and the message
// names the cause.
TEST_F(SheetPngTest, AWriteCutShortLeavesNoFile) {
  const TestSheet sheet = MakeSheet(300, 300, 0, true, [](int x, int y) {
    return static_cast<std::uint32_t>((x * 2654435761u) ^ (y * 40503u)) & 0xFFFFFFu;
  });
  const std::string path = (directory / "sheet.png").string();
  std::string error;
  {
    FileSizeLimit limit(20000);
    EXPECT_EQ(WriteSheetPng(sheet.pixels(), 2, path, error), 0);
  }
  EXPECT_NE(error.find("cannot write the sheet to '" + path + "'"), std::string::npos) << error;
  EXPECT_NE(error.find(std::strerror(EFBIG)), std::string::npos) << error;
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(directory)) ++entries;
  EXPECT_EQ(entries, 0u);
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
