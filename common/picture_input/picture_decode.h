// Decoding a picture file held in memory, once: the pixels and the verdict on
// damage come from the same pass. A JPEG goes through libjpeg itself, whose
// every warning (a cut or corrupt stream) refuses it and which stops past
// kMaxJpegScans scans; the other formats through GdkPixbuf's loader for the
// format the header named, never one it guesses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/picture_input/picture_header.h"

// Where the rows go, top row first: 3 bytes a pixel (red, green, blue) or 4
// (with alpha after them). begin is called once with the size before any row;
// a row's bytes are valid only during the call. When the decode then fails,
// what was delivered is to be thrown away.
struct PictureRows {
  void* context = nullptr;
  void (*begin)(void* context, int width, int height) = nullptr;
  void (*row)(void* context, int y, const std::uint8_t* pixels, int channels) = nullptr;
};

// Decodes the file whose header CheckPictureHeader accepted. Returns 1, or 0
// with the reason ("the JPEG is damaged: Premature end of JPEG file"); tooLarge
// when the decoder found a larger picture than the header said.
int DecodePictureBytes(const std::uint8_t* bytes, std::size_t size, const PictureHeader& header,
                       const PictureRows& rows, std::string& reason, bool& tooLarge);
