// The process-wide values that one run of the filter shares between its stages.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interface/host_interface.h"
#include "win32.h"

constexpr int kFilterPathLength = 260;

// The preview picture's header: a 24-bit bottom-up bitmap header and one zero
// colour entry, handed with the pixels to the stretching blit.
struct ImageBufferInfo {
  BITMAPINFOHEADER header;
  RGBQUAD colors[1];
};

struct FilterState {
  HINSTANCE moduleHandle;
  char settingsPath[kFilterPathLength];
  char tempJpegPath[kFilterPathLength];

  HostImage* hostImage;
  HostCallbacks* hostCallbacks;
  std::int32_t imageWidth;
  std::int32_t imageHeight;

  // ImageBuffer: 24-bit pixels, blue green red, rows bottom-up, each row padded
  // to a multiple of 4 bytes.
  std::uint8_t* imageBuffer;
  ImageBufferInfo imageInfo;

  std::int32_t jpegLength;

  // Content record of the export run and what the segmentation derived from it.
  std::uint8_t* contentRecord;
  std::uint32_t recordLength;
  std::uint32_t dataCodewords;
  std::uint32_t symbolCount;
  std::uint8_t parity;
};

extern FilterState filterState;

// Row stride of the ImageBuffer: width * 3 rounded up to a multiple of 4,
// computed without 32-bit overflow; 0 for a width below 1.
std::size_t ImageBufferStride(std::int32_t width);

// The largest ImageBuffer a run allocates: the 32-bit original could never hold
// a block of 2 GiB or more, and a request that large is refused up front.
constexpr std::size_t kMaxImageBufferBytes = 0x7FFFFFFF;

// Stores the host records, fills imageInfo and allocates the ImageBuffer from
// the process heap. Returns 1, or 0 (and no buffer) when the buffer cannot be
// allocated: a width or height below 1, a size above kMaxImageBufferBytes, or
// a heap that says no.
int BeginRun(HostImage* image, HostCallbacks* callbacks);

// Releases the ImageBuffer.
void EndRun();
