// What passes between the host paint program and the filter. A host compiles
// against this header. Integers keep their 32-bit widths; pointers are native.
#pragma once

#include <cstdint>

#include "win32.h"

extern "C" {

// The host's description of the current picture. Only the first two fields are
// read by the filter; a host may follow them with fields of its own.
struct HostImage {
  std::int32_t width;
  std::int32_t height;
};

// Calling conventions. On 32-bit Windows the two exports and the host's
// callbacks are __stdcall (WINAPI, CALLBACK): the convention of every function
// that one Windows module hands another, the system's own exports included, and
// the one a host written for that system declares when it looks the exports up
// by name and casts them to its own pointer types. The callee pops its own
// arguments, which is also why each export is exported as Name = Name@16 (four
// 32-bit arguments). A host that called them as cdecl would get a wrong stack
// on every call. On Linux both macros are empty.

// Fills row y (0 is the top row) of the picture: columns first to last, 3 bytes
// per pixel in the order blue, green, red. The filter passes (y, 0, width - 1,
// buffer, 0) and does not use the result.
using FetchRowFunction = std::int32_t(CALLBACK*)(std::int32_t y, std::int32_t first, std::int32_t last,
                                          std::uint8_t* row, std::int32_t reserved);

// The host's table of functions. Only entry 0 is called by the filter.
struct HostCallbacks {
  FetchRowFunction fetchRow;
};

// The command the filter sends the host's main window (as WM_COMMAND) once the
// symbol sheet is on the clipboard.
constexpr std::uint32_t kHostCommandTakeSheet = 10008;

// The two exports of the filter library.
std::int32_t WINAPI FilterGetTitle(std::int32_t unused, char* titleBuffer, std::int32_t* firstOut,
                                   std::int32_t* secondOut);
std::int32_t WINAPI FilterProc(HWND hostWindow, HostImage* image, std::int32_t unused,
                               HostCallbacks* callbacks);
}
