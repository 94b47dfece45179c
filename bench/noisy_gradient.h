// The pictures the reader's benchmarks give brelvo: a gradient under
// per-pixel noise, saved as PNG. The noise sets how large its JPEG grows,
// and so how many symbols it needs.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <string>

// Writes a side x side gradient with noise of up to noise levels to path;
// false when it could not be made or saved.
inline bool SaveNoisyGradient(const std::string& path, int side, int noise) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, side, side);
  if (pixbuf == nullptr) return false;
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  guint8* pixels = gdk_pixbuf_get_pixels(pixbuf);
  const std::uint32_t span = static_cast<std::uint32_t>(noise) + 1;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      std::uint32_t h = static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u;
      h = (h ^ (h >> 15)) * 2654435761u;
      h ^= h >> 13;
      guint8* p = pixels + y * stride + x * 3;
      p[0] = static_cast<guint8>(static_cast<std::uint32_t>(x * 5) + h % span);
      p[1] = static_cast<guint8>(static_cast<std::uint32_t>(y * 7) + (h >> 8) % span);
      p[2] = static_cast<guint8>(static_cast<std::uint32_t>((x + y) * 3) + (h >> 16) % span);
    }
  const bool saved = gdk_pixbuf_save(pixbuf, path.c_str(), "png", nullptr, nullptr);
  g_object_unref(pixbuf);
  return saved;
}
