// Reading picture files.
#include "host/files/picture_file.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/picture_input/picture_header.h"
#include "support/scratch_directory.h"

namespace {

// Checks LoadPicture against files made on the spot. SaveSample paints known colours through
// gdk-pixbuf and saves them in the scratch directory, and the tests load the file and compare it
// with the same colour formulas, so a change to those formulas must be made in both places. Other
// tests write raw bytes or pixbufs of their own to reach blending and the refusals.
class PictureFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(scratch.ok()); }
  std::string PathOf(const char* name) const { return scratch.file(name); }

  // A 3 by 2 picture whose pixels all differ, saved in the given format.
  std::string SaveSample(const char* type, bool alpha, const char* name) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, alpha ? TRUE : FALSE, 8, 3, 2);
    // Rows may be padded beyond their 3 * channels bytes, so each row is found through the stride
    // and not through the width.
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    guint8* pixels = gdk_pixbuf_get_pixels(pixbuf);
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 3; ++x) {
        guint8* p = pixels + y * stride + x * channels;
        // Every value fits a byte: the last pixel, x 2 and y 1, gets red 170, green 120 and blue
        // 110. Red alone tells all six pixels apart, so swapped rows, columns or channels show up.
        p[0] = static_cast<guint8>(10 + 100 * y + 30 * x);  // red
        p[1] = static_cast<guint8>(20 + 50 * x);            // green
        p[2] = static_cast<guint8>(200 - 90 * y);           // blue
        // gdk_pixbuf_new leaves the pixels uninitialised, so alpha has to be set too.
        if (alpha) p[3] = 255;
      }
    }
    const std::string path = PathOf(name);
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(gdk_pixbuf_save(pixbuf, path.c_str(), type, nullptr, nullptr));
    g_object_unref(pixbuf);
    return path;
  }

  ScratchDirectory scratch;
  // Must stay below scratch: members are initialised in the order of their declaration, and this
  // one reads scratch.path().
  const std::filesystem::path directory{scratch.path()};
};

TEST_F(PictureFileTest, LosslessFormatsComeBackAsBlueGreenRedRowsTopFirst) {
  const std::vector<std::pair<const char*, const char*>> formats = {
      {"png", "p.png"}, {"bmp", "p.bmp"}, {"tiff", "p.tif"}};
  for (const auto& [type, name] : formats) {
    const std::string path = SaveSample(type, false, name);
    LentPicture picture;
    std::string error;
    ASSERT_EQ(LoadPicture(path, picture, error), 1) << type << ": " << error;
    ASSERT_EQ(picture.width, 3);
    ASSERT_EQ(picture.height, 2);
    // 3 * 2 pixels of 3 bytes: the loaded rows are packed, without the padding a pixbuf may have.
    ASSERT_EQ(picture.pixels.size(), 18u);
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 3; ++x) {
        // With packed rows, pixel x 2, y 1 starts at byte (1 * 3 + 2) * 3 = 15 and holds 110, 120,
        // 170.
        const std::uint8_t* p = &picture.pixels[static_cast<std::size_t>((y * 3 + x) * 3)];
        EXPECT_EQ(p[0], 200 - 90 * y) << type << " blue at " << x << "," << y;
        EXPECT_EQ(p[1], 20 + 50 * x) << type << " green at " << x << "," << y;
        EXPECT_EQ(p[2], 10 + 100 * y + 30 * x) << type << " red at " << x << "," << y;
      }
    }
  }
}

TEST_F(PictureFileTest, JpegAndGifAreRead) {
  const std::string jpeg = SaveSample("jpeg", false, "p.jpg");
  // A 1 by 1 GIF with one pure red pixel.
  const std::string gif = PathOf("p.gif");
  WriteWholeFile(gif, {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0xFF, 0x00,
                   0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02,
                   0x02, 0x44, 0x01, 0x00, 0x3B});
  LentPicture picture;
  std::string error;
  ASSERT_EQ(LoadPicture(jpeg, picture, error), 1) << error;
  // JPEG is lossy, so only the size is compared here, not the colours.
  EXPECT_EQ(picture.width, 3);
  EXPECT_EQ(picture.height, 2);
  // Loads into the picture that still holds the JPEG, so the size and the 18 old bytes must be
  // replaced, not added to.
  ASSERT_EQ(LoadPicture(gif, picture, error), 1) << error;
  ASSERT_EQ(picture.width, 1);
  ASSERT_EQ(picture.height, 1);
  EXPECT_EQ(picture.pixels, (std::vector<std::uint8_t>{0, 0, 255}));
}

TEST_F(PictureFileTest, TransparencyIsLaidOnWhite) {
  // Pure blue at alpha 0, 128 and 255, and black at alpha 64.
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 4, 1);
  guint8* p = gdk_pixbuf_get_pixels(pixbuf);
  // Listed red first, while the loaded picture is blue first. Blue at alpha 128 gives 255 - 128 +
  // 128 = 255 for blue and 127 for the other two; black at alpha 64 gives 255 - 64 = 191
  // throughout.
  const std::array<std::array<guint8, 4>, 4> rgba = {{{0, 0, 255, 0}, {0, 0, 255, 128}, {0, 0, 255, 255}, {0, 0, 0, 64}}};
  for (std::size_t i = 0; i < rgba.size(); ++i) {
    for (std::size_t k = 0; k < 4; ++k) p[i * 4 + k] = rgba[i][k];
  }
  const std::string path = PathOf("alpha.png");
  ASSERT_TRUE(gdk_pixbuf_save(pixbuf, path.c_str(), "png", nullptr, nullptr));
  g_object_unref(pixbuf);

  LentPicture picture;
  std::string error;
  ASSERT_EQ(LoadPicture(path, picture, error), 1) << error;
  // Blue, green, red: 255 - a + a * c / 255 per channel, rounded.
  EXPECT_EQ(picture.pixels, (std::vector<std::uint8_t>{255, 255, 255, 255, 127, 127, 255, 0, 0, 191, 191, 191}));
}

TEST_F(PictureFileTest, FilesThatAreNotReadablePicturesAreRefusedWithTheirCause) {
  const std::string text = PathOf("notes.png");
  // The name ends in .png but the content is text, and the refusal expected below is the one for a
  // wrong format.
  WriteWholeFile(text, {'h', 'e', 'l', 'l', 'o', '\n'});
  const std::string truncated = PathOf("cut.png");
  {
    const std::string whole = SaveSample("png", false, "whole.png");
    std::ifstream in(whole, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The first half still starts with the PNG signature, so the file counts as a PNG and fails
    // only when it is decoded, which gives a different message from a wrong format.
    bytes.resize(bytes.size() / 2);
    WriteWholeFile(truncated, bytes);
  }
  // An icon: a format gdk-pixbuf reads but the host does not offer.
  const std::string icon = SaveSample("ico", true, "p.ico");
  std::filesystem::create_directory(directory / "folder.png");
  // Wider than JPEG allows: it could never become a sheet.
  const std::string wide = PathOf("wide.png");
  {
    // A height of 1 keeps the file small, leaving the width as the only reason to refuse it.
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 65501, 1);
    gdk_pixbuf_fill(pixbuf, 0x808080FF);
    ASSERT_TRUE(gdk_pixbuf_save(pixbuf, wide.c_str(), "png", nullptr, nullptr));
    g_object_unref(pixbuf);
  }

  // Built from the format list itself, so the expected message follows when a format is added.
  const std::string notBrelvo = "not " + FormatList(kBrelvoFormats);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {PathOf("missing.png"), "No such file"},
      {PathOf("folder.png"), "is a directory"},
      {text, notBrelvo},
      {icon, notBrelvo},
      {truncated, "cannot read picture"},
      {wide, "65501 x 1 pixels is too large"},
  };
  for (const auto& [path, cause] : cases) {
    // A new picture for each case, so the check for empty pixels speaks of this load alone.
    LentPicture picture;
    std::string error;
    EXPECT_EQ(LoadPicture(path, picture, error), 0) << path;
    // The message has to name the file as well as the cause.
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_NE(error.find(cause), std::string::npos) << error;
    EXPECT_TRUE(picture.pixels.empty());
  }
}

}  // namespace
