/*
 * Enlarges a 32-bit bitmap by a whole factor and stores it as a PNG file. WriteSheetPng checks the
 * shape and the scaled size, has ScaledPixbuf build an opaque RGB picture, encodes that in memory
 * and passes the finished bytes to WriteSheetFile, so a failure before that last step never
 * reaches the target path. CheckSheetPathWritable lets a caller test the path before there is a
 * sheet.
 */
#include "host/sheet_png.h"

#include <fcntl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/sheet_output.h"

namespace {

// Returns a new pixbuf that the caller must release, or null when it cannot be allocated. It
// checks nothing itself: the limits in WriteSheetPng keep these products within an int and the
// source reads within each row's stride.
GdkPixbuf* ScaledPixbuf(const SheetPixels& sheet, int scale) {
  const int width = sheet.width * scale;
  const int height = sheet.height * scale;
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
  if (pixbuf == nullptr) return nullptr;
  const int outStride = gdk_pixbuf_get_rowstride(pixbuf);
  guint8* out = gdk_pixbuf_get_pixels(pixbuf);
  for (int y = 0; y < sheet.height; ++y) {
    // A bottom-up bitmap stores its lowest row first: with height 10, output row 0 comes from
    // stored row 9.
    const int sourceRow = sheet.bottomUp ? sheet.height - 1 - y : y;
    const std::uint8_t* in =
        sheet.bits + static_cast<std::size_t>(sourceRow) * static_cast<std::size_t>(sheet.strideBytes);
    // Each source row fills scale output rows, so at scale 3 source row 2 starts at output row 6.
    guint8* first = out + static_cast<std::size_t>(y) * static_cast<std::size_t>(scale) * outStride;
    guint8* pixel = first;
    for (int x = 0; x < sheet.width; ++x) {
      const std::uint8_t* bgrx = in + static_cast<std::size_t>(x) * 4;
      // Repeats the pixel scale times across, turning blue, green, red into red, green, blue. The
      // fourth source byte is ignored.
      for (int k = 0; k < scale; ++k, pixel += 3) {
        pixel[0] = bgrx[2];
        pixel[1] = bgrx[1];
        pixel[2] = bgrx[0];
      }
    }
    // The other rows of this pixel row are copies of the first.
    for (int k = 1; k < scale; ++k) {
      std::memcpy(first + static_cast<std::size_t>(k) * outStride, first, static_cast<std::size_t>(width) * 3);
    }
  }
  return pixbuf;
}

}  // namespace

int CheckSheetPathWritable(const std::string& path, std::string& error) { return CheckSheetTarget(path, error); }

int WriteSheetPng(const SheetPixels& sheet, int scale, const std::string& path, std::string& error) {
  // The tests run left to right, so scale is known to be at least 1 before it divides. Dividing
  // the limit avoids a product that could overflow: at scale 3 a side may have up to 21845 pixels.
  const bool shapeOk = sheet.bits != nullptr && sheet.width > 0 && sheet.height > 0 && scale >= 1 &&
                       sheet.strideBytes >= sheet.width * 4 && sheet.width <= 65535 / scale &&
                       sheet.height <= 65535 / scale;
  if (!shapeOk) {
    error = "the sheet the filter handed over is not a usable 32-bit bitmap";
    return 0;
  }
  // A scaled sheet beyond this is no use on a screen and would only exhaust memory.
  constexpr std::uint64_t kMaxScaledBytes = std::uint64_t{256} << 20;
  // Counted in 64 bits, because two sides of up to 65535 pixels at 3 bytes each exceed 32 bits. A
  // 1000 x 1000 sheet passes at scale 9 with 243,000,000 bytes and is refused at scale 10 with
  // 300,000,000.
  const std::uint64_t scaledBytes = std::uint64_t(sheet.width) * std::uint64_t(scale) * std::uint64_t(sheet.height) *
                                    std::uint64_t(scale) * 3u;
  if (scaledBytes > kMaxScaledBytes) {
    error = "the sheet of " + std::to_string(sheet.width) + " x " + std::to_string(sheet.height) +
            " pixels is too large at scale " + std::to_string(scale) + "; choose a smaller --scale";
    return 0;
  }
  GdkPixbuf* pixbuf = ScaledPixbuf(sheet, scale);
  if (pixbuf == nullptr) {
    error = "not enough memory for the scaled sheet";
    return 0;
  }
  gchar* png = nullptr;
  gsize pngLength = 0;
  GError* encodeError = nullptr;
  const gboolean encoded = gdk_pixbuf_save_to_buffer(pixbuf, &png, &pngLength, "png", &encodeError, nullptr);
  // Released before the result is looked at, so that both paths below are rid of it.
  g_object_unref(pixbuf);
  if (!encoded) {
    error = std::string("cannot encode the sheet as PNG: ") +
            (encodeError != nullptr ? encodeError->message : "unknown error");
    if (encodeError != nullptr) g_error_free(encodeError);
    return 0;
  }

  // The result is held back until the encoded buffer is freed, whether or not the write succeeded.
  const int written = WriteSheetFile(path, png, pngLength, error);
  g_free(png);
  return written;
}
