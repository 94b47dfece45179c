/*
 * Decodes a picture file into tightly packed rows of blue, green and red bytes, and then serves
 * parts of those rows through a callback. LoadPicture checks the file, its format, its pixel
 * layout and its size in that order, and only then does CopyPixels fill the caller's HostPicture.
 * LendPicture keeps just a pointer to such a picture in a variable that FetchPictureRow reads, so
 * the picture must outlive the loan, which ends by lending null. Failures return 0, and
 * LoadPicture also puts a message in error.
 */
#include "host/picture_file.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

// Borrowed, never freed here. Null means that nothing is lent, and a new loan replaces the one
// before it.
const HostPicture* lentPicture = nullptr;

constexpr int kMaxPictureSide = 65500;
// This limit, one byte short of 2 GiB, bites long before the side limit does for squarish
// pictures: 26754 x 26754 at 3 bytes a pixel still fits, 26755 x 26755 does not.
constexpr std::uint64_t kMaxPictureBytes = 0x7FFFFFFF;

// The formats the host promises; gdk-pixbuf may know more, but only these are
// offered to users.
constexpr std::array<std::string_view, 5> kFormats{"png", "jpeg", "bmp", "gif", "tiff"};

bool IsOfferedFormat(const char* name) {
  for (std::string_view format : kFormats) {
    // The name is null when gdk-pixbuf did not recognise the file, and comparing a string_view
    // with a null pointer is undefined, so the null test has to come first.
    if (name != nullptr && format == name) return true;
  }
  return false;
}

// Checks existence and readability first so that the message names the real
// cause instead of a decoder's guess.
int CheckReadable(const std::string& path, std::string& error) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    error = "cannot read picture '" + path + "': " + std::strerror(errno);
    return 0;
  }
  // On Linux fopen can open a directory for reading, so the test below would let one through.
  if (S_ISDIR(info.st_mode)) {
    error = "cannot read picture '" + path + "': it is a directory";
    return 0;
  }
  // Opening the file is the real test of permission. The handle is closed at once, because the
  // decoder opens the path again by itself.
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    error = "cannot read picture '" + path + "': " + std::strerror(errno);
    return 0;
  }
  std::fclose(file);
  return 1;
}

// Blend one channel over white: c * a + 255 * (1 - a), rounded.
std::uint8_t OverWhite(unsigned channel, unsigned alpha) {
  // Adding 127 before the division rounds to the nearest value: channel 10 at alpha 200 gives 2000
  // + 14025 + 127 = 16152, and 16152 / 255 is 63, where plain truncation would give 62. Alpha 255
  // returns the channel unchanged and alpha 0 returns 255.
  return static_cast<std::uint8_t>((channel * alpha + 255u * (255u - alpha) + 127u) / 255u);
}

// The pixbuf's rows into the host's blue, green, red rows, in one pass. Only a
// picture with alpha is blended: an opaque pixel's channels are its own.
void CopyPixels(GdkPixbuf* pixbuf, HostPicture& picture) {
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const bool hasAlpha = gdk_pixbuf_get_has_alpha(pixbuf) != FALSE;
  // Source rows may carry padding at their end, so they are stepped by the stride. The destination
  // has none: each row is exactly width * 3 bytes, which FetchPictureRow relies on.
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guint8* source = gdk_pixbuf_read_pixels(pixbuf);
  const std::size_t width = static_cast<std::size_t>(picture.width);
  picture.pixels.resize(width * 3 * static_cast<std::size_t>(picture.height));
  for (std::int32_t y = 0; y < picture.height; ++y) {
    const guint8* in = source + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
    std::uint8_t* out = picture.pixels.data() + static_cast<std::size_t>(y) * width * 3;
    if (hasAlpha) {
      for (std::size_t x = 0; x < width; ++x, in += channels, out += 3) {
        const unsigned alpha = in[3];
        // The source order is red, green, blue, alpha, so indexes 0 and 2 change places on the
        // way.
        out[0] = OverWhite(in[2], alpha);
        out[1] = OverWhite(in[1], alpha);
        out[2] = OverWhite(in[0], alpha);
      }
    } else {
      for (std::size_t x = 0; x < width; ++x, in += channels, out += 3) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
      }
    }
  }
}

}  // namespace

int LoadPicture(const std::string& path, HostPicture& picture, std::string& error) {
  // Resets the caller's picture first, so that a failed load cannot leave the pixels of an earlier
  // one behind.
  picture = HostPicture{};
  if (CheckReadable(path, error) == 0) return 0;

  // Recognises the format from the file's contents, not its extension. The format object belongs
  // to gdk-pixbuf, but the name is a fresh copy that must be freed, and g_free accepts null.
  GdkPixbufFormat* format = gdk_pixbuf_get_file_info(path.c_str(), nullptr, nullptr);
  gchar* formatName = format != nullptr ? gdk_pixbuf_format_get_name(format) : nullptr;
  const bool offered = IsOfferedFormat(formatName);
  g_free(formatName);
  if (!offered) {
    error = "cannot read picture '" + path + "': not a PNG, JPEG, BMP, GIF or TIFF file";
    return 0;
  }

  GError* loadError = nullptr;
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &loadError);
  if (pixbuf == nullptr) {
    error = "cannot read picture '" + path + "': " +
            (loadError != nullptr ? loadError->message : "the file is damaged");
    if (loadError != nullptr) g_error_free(loadError);
    return 0;
  }
  // CopyPixels reads bytes 0 to 2 of each pixel as 8-bit colour without checking, so any other
  // layout has to stop here. From this point each return must also release the pixbuf.
  const bool usable = gdk_pixbuf_get_colorspace(pixbuf) == GDK_COLORSPACE_RGB &&
                      gdk_pixbuf_get_bits_per_sample(pixbuf) == 8 && gdk_pixbuf_get_n_channels(pixbuf) >= 3 &&
                      gdk_pixbuf_get_width(pixbuf) > 0 && gdk_pixbuf_get_height(pixbuf) > 0;
  if (!usable) {
    error = "cannot read picture '" + path + "': unsupported pixel layout";
    g_object_unref(pixbuf);
    return 0;
  }
  const int width = gdk_pixbuf_get_width(pixbuf);
  const int height = gdk_pixbuf_get_height(pixbuf);
  // JPEG takes at most 65500 pixels a side, and the filter's preview buffer at
  // most 2 GiB: a larger picture could never become a sheet.
  if (width > kMaxPictureSide || height > kMaxPictureSide ||
      std::uint64_t(width) * std::uint64_t(height) * 3u > kMaxPictureBytes) {
    error = "cannot use picture '" + path + "': " + std::to_string(width) + " x " + std::to_string(height) +
            " pixels is too large (at most 65500 pixels a side and 2 GiB of pixels)";
    g_object_unref(pixbuf);
    return 0;
  }
  picture.width = width;
  picture.height = height;
  CopyPixels(pixbuf, picture);
  g_object_unref(pixbuf);
  return 1;
}

void LendPicture(const HostPicture* picture) { lentPicture = picture; }

// Copies the pixels first to last of row y, both ends included: first 2 and last 4 give 3 pixels,
// so 9 bytes starting 6 bytes into the row. The buffer's size is not passed in, so row must have
// room for the whole span.
std::int32_t CALLBACK FetchPictureRow(std::int32_t y, std::int32_t first, std::int32_t last, std::uint8_t* row,
                                      std::int32_t /*reserved*/) {
  const HostPicture* picture = lentPicture;
  if (picture == nullptr || row == nullptr) return 0;
  // A span outside the picture is refused as a whole, not clipped, and row stays untouched.
  if (y < 0 || y >= picture->height || first < 0 || last < first || last >= picture->width) return 0;
  const std::size_t rowStart = static_cast<std::size_t>(y) * static_cast<std::size_t>(picture->width) * 3;
  const std::size_t count = static_cast<std::size_t>(last - first + 1) * 3;
  std::memcpy(row, picture->pixels.data() + rowStart + static_cast<std::size_t>(first) * 3, count);
  return 1;
}
