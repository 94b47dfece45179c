// A JPEG in memory through libjpeg, in one pass: pixels and the verdict on
// damage together.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/picture_input/picture_decode.h"

// Decodes to red, green, blue rows (a CMYK or YCCK file converted as GdkPixbuf
// does, its values taken as inverted). The first warning of the library (a cut
// or corrupt stream, extraneous bytes) ends the decode as damage, as does a
// scan past kMaxJpegScans. Returns 1, or 0 with the reason.
int DecodeJpeg(const std::uint8_t* bytes, std::size_t size, const PictureRows& rows, std::string& reason,
               bool& tooLarge);
