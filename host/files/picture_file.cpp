#include "host/files/picture_file.h"

#include <cstddef>

#include "common/picture_input/picture_file.h"

namespace {

// Blend one channel over white: c * a + 255 * (1 - a), rounded.
std::uint8_t OverWhite(unsigned channel, unsigned alpha) {
  return static_cast<std::uint8_t>((channel * alpha + 255u * (255u - alpha) + 127u) / 255u);
}

void Begin(void* context, int width, int height) {
  LentPicture& picture = *static_cast<LentPicture*>(context);
  picture.width = width;
  picture.height = height;
  picture.pixels.resize(static_cast<std::size_t>(width) * 3 * static_cast<std::size_t>(height));
}

// A decoded row into the host's blue, green, red row. Only a picture with
// alpha is blended: an opaque pixel's channels are its own.
void TakeRow(void* context, int y, const std::uint8_t* in, int channels) {
  LentPicture& picture = *static_cast<LentPicture*>(context);
  const std::size_t width = static_cast<std::size_t>(picture.width);
  std::uint8_t* out = picture.pixels.data() + static_cast<std::size_t>(y) * width * 3;
  for (std::size_t x = 0; x < width; ++x, in += channels, out += 3) {
    if (channels == 4) {
      out[0] = OverWhite(in[2], in[3]);
      out[1] = OverWhite(in[1], in[3]);
      out[2] = OverWhite(in[0], in[3]);
    } else {
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
    }
  }
}

}  // namespace

int LoadPicture(const std::string& path, LentPicture& picture, std::string& error) {
  picture = LentPicture{};
  const PictureRows rows{&picture, Begin, TakeRow};
  if (LoadPictureFile(path, kBrelvoFormats, rows, error) == 0) {
    picture = LentPicture{};
    return 0;
  }
  return 1;
}
