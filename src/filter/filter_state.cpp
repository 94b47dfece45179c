/*
 * Sets up and frees the picture buffer of a run: BeginRun stores the host's pointers and picture
 * size in the shared filterState, describes a 24-bit bitmap and allocates its rows, and EndRun
 * frees them.
 */
#include "filter/filter_state.h"

#include <cstdlib>
#include <cstring>

FilterState filterState;

std::uint32_t ImageBufferStride(std::int32_t width) {
  // Rounds the row up to a multiple of 4: width 5 needs 15 bytes and takes 16.
  return (static_cast<std::uint32_t>(width) * 3u + 3u) & ~3u;
}

int BeginRun(HostImage* image, HostCallbacks* callbacks) {
  filterState.hostCallbacks = callbacks;
  filterState.hostImage = image;
  filterState.imageWidth = image->width;
  filterState.imageHeight = image->height;

  BITMAPINFOHEADER& header = filterState.imageInfo.header;
  header = BITMAPINFOHEADER{};
  header.biSize = sizeof(BITMAPINFOHEADER);
  header.biWidth = image->width;
  header.biHeight = image->height;
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biCompression = BI_RGB;
  filterState.imageInfo.colors[0] = RGBQUAD{};

  const std::size_t size =
      static_cast<std::size_t>(ImageBufferStride(image->width)) * static_cast<std::size_t>(image->height);
  filterState.imageBuffer = static_cast<std::uint8_t*>(std::malloc(size));
  return filterState.imageBuffer != nullptr ? 1 : 0;
}

void EndRun() {
  std::free(filterState.imageBuffer);
  // A second EndRun then frees null, which does nothing.
  filterState.imageBuffer = nullptr;
}
