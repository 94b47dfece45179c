// JPEGs made here with the JPEG library's own calls, as oracles and as small
// real files for the tests. The header leaves the library's out, so that files
// holding the platform's header can use it too.
#pragma once

#include <cstdint>
#include <vector>

namespace brelvo_test {

// How the library is called. A field left as it is keeps the library's own
// default; no Adobe marker is ever written.
struct LibraryJpegOptions {
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool rgb = false;             // samples are red, green, blue; else one grey sample a pixel
  int quality = -1;             // through jpeg_set_quality; negative: the library's 75
  int lumaHorizontal = 0;       // the first component's sampling factors; 0: the library's
  int lumaVertical = 0;
  int smoothing = 0;
  bool grayscale = false;       // rgb samples stored as one grey component
  bool progressive = false;
  bool optimizeCoding = false;
  bool jfifMarker = true;
  bool comment = false;         // a comment marker of commentBytes, written first after the frame's start
  std::vector<std::uint8_t> commentBytes;
};

// The library's JPEG of samples (rows top first, width x components each),
// compressed in memory with the library's slow exact DCT.
std::vector<std::uint8_t> LibraryJpeg(const LibraryJpegOptions& options, const std::vector<std::uint8_t>& samples);

}  // namespace brelvo_test
