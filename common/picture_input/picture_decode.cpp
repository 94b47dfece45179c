/*
 * Sends a picture held in memory to the decoder for its format and hands the pixels on row by row.
 * JPEG goes to DecodeJpeg; a format with a loader name goes to DecodeWithLoader, which feeds the
 * whole file to a GdkPixbufLoader, closes it and only then delivers rows. While the loader works,
 * OnSizePrepared may record an oversized claim in a ClaimedSize, and that claim decides the result
 * ahead of any other failure.
 */
#include "common/picture_input/picture_decode.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "common/picture_input/jpeg_decode.h"

namespace {

const char* LoaderType(PictureFormat format) {
  // Null both for a format without a row and for a row without a loader name, as JPEG's is.
  const PictureFormatRow* row = FormatRow(format);
  return row != nullptr ? row->pixbufLoader : nullptr;
}

// The loader says the size before it allocates the pixels: one beyond the
// limits (a header that told less than the truth) is shrunk to nothing there
// and refused after.
struct ClaimedSize {
  // Zero means that no oversized claim was made.
  int width = 0;
  int height = 0;
};

void OnSizePrepared(GdkPixbufLoader* loader, int width, int height, gpointer tooLarge) {
  if (PictureTooLarge(width, height)) {
    *static_cast<ClaimedSize*>(tooLarge) = ClaimedSize{width, height};
    gdk_pixbuf_loader_set_size(loader, 1, 1);
  }
}

int DecodeWithLoader(const std::uint8_t* bytes, std::size_t size, const PictureHeader& header, const PictureRows& rows,
                     std::string& reason, bool& tooLarge) {
  const std::string damaged = std::string("the ") + FormatName(header.format) + " is damaged: ";
  GError* failure = nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(LoaderType(header.format), &failure);
  if (loader == nullptr) {
    reason = std::string("no decoder for ") + FormatName(header.format) + " is installed" +
             (failure != nullptr ? std::string(": ") + failure->message : std::string());
    if (failure != nullptr) g_error_free(failure);
    return 0;
  }
  // The signal handler keeps this address, so the record must stay alive through the write and the
  // close.
  ClaimedSize claimed;
  g_signal_connect(loader, "size-prepared", G_CALLBACK(OnSizePrepared), &claimed);
  const bool written = gdk_pixbuf_loader_write(loader, bytes, size, &failure) != FALSE;
  if (!written) {
    reason = damaged + (failure != nullptr ? failure->message : "the decoder refused it");
    // Clearing also sets failure back to null, as GLib requires before the pointer is passed to
    // another call.
    if (failure != nullptr) g_clear_error(&failure);
  }
  // Closed in every case; a close that fails after a good write is damage too
  // (a cut or unfinished file).
  const bool closed = gdk_pixbuf_loader_close(loader, written ? &failure : nullptr) != FALSE;
  // After a failed write the close was given no error pointer, so the reason from the write
  // stands.
  if (written && !closed) {
    reason = damaged + (failure != nullptr ? failure->message : "the file ends early");
    if (failure != nullptr) g_clear_error(&failure);
  }
  GdkPixbuf* pixbuf = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  int decoded = 0;
  // Tested first because the loader may well have succeeded with the picture shrunk to 1 x 1,
  // which must not be delivered.
  if (claimed.width != 0) {
    tooLarge = true;
    reason = TooLargeReason(claimed.width, claimed.height);
  } else if (written && closed && pixbuf == nullptr) {
    reason = damaged + "it holds no picture";
  } else if (pixbuf != nullptr) {
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf) != FALSE;
    const int width = gdk_pixbuf_get_width(pixbuf);
    const int height = gdk_pixbuf_get_height(pixbuf);
    // PictureRows carries 8-bit samples, three or four to a pixel, so any other layout cannot be
    // passed on as it is.
    if (gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 ||
        channels != (alpha ? 4 : 3) || width <= 0 || height <= 0) {
      reason = "unsupported pixel layout";
    } else {
      const int stride = gdk_pixbuf_get_rowstride(pixbuf);
      const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
      rows.begin(rows.context, width, height);
      for (int y = 0; y < height; ++y) {
        // Rows may be padded, so the step is the stride and not width times channels: with 15
        // bytes of pixels and a stride of 16, row 2 starts at byte 32, not 30.
        rows.row(rows.context, y, pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride), channels);
      }
      decoded = 1;
    }
  }
  // The loader owns the pixbuf, so it is released only after the last row has been read.
  g_object_unref(loader);
  return decoded;
}

}  // namespace

int DecodePictureBytes(const std::uint8_t* bytes, std::size_t size, const PictureHeader& header,
                       const PictureRows& rows, std::string& reason, bool& tooLarge) {
  tooLarge = false;
  // Must come before the loader test, which would refuse JPEG for having no loader name.
  if (header.format == PictureFormat::jpeg) return DecodeJpeg(bytes, size, rows, reason, tooLarge);
  if (LoaderType(header.format) == nullptr) {
    reason = "not a picture file";
    return 0;
  }
  return DecodeWithLoader(bytes, size, header, rows, reason, tooLarge);
}
