/*
 * Turns a picture file into one luminance byte per pixel by way of gdk-pixbuf. The loader leaves
 * picture alone until the file has opened and its layout has been accepted, and it releases the
 * pixbuf on each way out.
 */
#include "reader/lum_picture.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

int IsWholePicture(const LumPicture& picture) {
  return picture.width > 0 && picture.height > 0 &&
         picture.pixels.size() == static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
}

int LoadLumPicture(const std::string& path, LumPicture& picture, std::string& error) {
  GError* failure = nullptr;
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &failure);
  if (pixbuf == nullptr) {
    error = path + ": " + (failure != nullptr ? failure->message : "cannot be read as a picture");
    if (failure != nullptr) g_error_free(failure);
    return 0;
  }
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  // The loop reads three colour bytes per pixel, so anything narrower or deeper is refused.
  if (gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || channels < 3) {
    g_object_unref(pixbuf);
    error = path + ": unsupported pixel layout";
    return 0;
  }
  picture.width = gdk_pixbuf_get_width(pixbuf);
  picture.height = gdk_pixbuf_get_height(pixbuf);
  // Rows may be padded, so the step from one to the next is the stride, not width times channels.
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
  picture.pixels.resize(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height));
  for (int y = 0; y < picture.height; ++y) {
    const guint8* row = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
    for (int x = 0; x < picture.width; ++x) {
      const guint8* p = row + x * channels;
      // The weights add up to 1000, so white stays 255; pure red gives 76.
      int lum = (p[0] * 299 + p[1] * 587 + p[2] * 114) / 1000;
      // Laid over white: black at alpha 128 becomes 127, and a fully transparent pixel 255.
      if (alpha) lum = (lum * p[3] + 255 * (255 - p[3])) / 255;
      picture.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) + static_cast<std::size_t>(x)] =
          static_cast<std::uint8_t>(lum);
    }
  }
  g_object_unref(pixbuf);
  return 1;
}
