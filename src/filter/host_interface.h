// What passes between the host paint program and the filter. A host compiles
// against this header. Integers keep their 32-bit widths; pointers are native.
#pragma once

#include <cstdint>

#include "platform/win32_types.h"

extern "C" {

// The host's description of the current picture. Only the first two fields are
// read by the filter; a host may follow them with fields of its own.
struct HostImage {
  std::int32_t width;
  std::int32_t height;
};

// Fills row y (0 is the top row) of the picture: columns first to last, 3 bytes
// per pixel in the order blue, green, red. The filter passes (y, 0, width - 1,
// buffer, 0) and does not use the result.
using FetchRowFunction = std::int32_t (*)(std::int32_t y, std::int32_t first, std::int32_t last,
                                          std::uint8_t* row, std::int32_t reserved);

// The host's table of functions. Only entry 0 is called by the filter.
struct HostCallbacks {
  FetchRowFunction fetchRow;
};

// The command the filter sends the host's main window (as WM_COMMAND) once the
// symbol sheet is on the clipboard.
constexpr std::uint32_t kHostCommandTakeSheet = 10008;

// The two exports of the filter library.
std::int32_t FilterGetTitle(std::int32_t unused, char* titleBuffer, std::int32_t* firstOut,
                            std::int32_t* secondOut);
std::int32_t FilterProc(HWND hostWindow, HostImage* image, std::int32_t unused,
                        HostCallbacks* callbacks);
}
