/*
 * Tells whether a picture's pixel buffer matches the size it states.
 */
#include "reader/picture/lum_picture.h"

int IsWholePicture(const LumPicture& picture) {
  return picture.width > 0 && picture.height > 0 &&
         picture.pixels.size() == static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
}
