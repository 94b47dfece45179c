/*
 * Turns a picture file into one luminance byte per pixel. LoadPictureFile gets two callbacks with
 * the picture as their context: Begin sets the size and buffer, which TakeRow relies on when it
 * fills a row.
 */
#include "reader/program/picture_loading.h"

#include <cstdint>

#include "common/picture_input/picture_file.h"

namespace {

void Begin(void* context, int width, int height) {
  LumPicture& picture = *static_cast<LumPicture*>(context);
  picture.width = width;
  picture.height = height;
  picture.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
}

void TakeRow(void* context, int y, const std::uint8_t* in, int channels) {
  LumPicture& picture = *static_cast<LumPicture*>(context);
  std::uint8_t* out = picture.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width);
  for (int x = 0; x < picture.width; ++x, in += channels) {
    int lum = (in[0] * 299 + in[1] * 587 + in[2] * 114) / 1000;
    // Blends over white by alpha: black at alpha 128 becomes 255 * 127 / 255 = 127.
    if (channels == 4) lum = (lum * in[3] + 255 * (255 - in[3])) / 255;
    out[x] = static_cast<std::uint8_t>(lum);
  }
}

}  // namespace

int LoadLumPicture(const std::string& path, LumPicture& picture, std::string& error) {
  picture = LumPicture{};
  const PictureRows rows{&picture, Begin, TakeRow};
  if (LoadPictureFile(path, kBrelvoReadFormats, rows, error) == 0) {
    // Begin or some rows may have run before the failure, so the partial picture is dropped.
    picture = LumPicture{};
    return 0;
  }
  return 1;
}
