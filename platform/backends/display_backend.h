// What a back-end library offers the host that loads it. A host loads the
// library (the build names its file) with dlopen only when it has a display to
// use, so that headless runs never load a GUI toolkit, and looks up one entry
// symbol, kDisplayBackendEntry, which returns the library's whole table.
#pragma once

extern "C" {

struct DisplayBackend {
  const char* name;
  // Opens the display the environment names. Returns 1, or 0 without one.
  int (*openDisplay)(void);
  // From now on dialogs and message boxes are real windows on that display.
  void (*showDialogs)(void);
  // Shows an RGB picture (3 bytes a pixel, rows stride bytes apart, top row
  // first) in a window titled title, scaled to fit the screen without
  // smoothing, and returns when the user has closed it (Esc, Enter, q or the
  // close box). Returns 1, or 0 when the picture could not be shown.
  int (*showPicture)(const unsigned char* rgb, int width, int height, int stride, const char* title);
};

// The entry symbol every back-end library defines.
const DisplayBackend* BrelvoDisplayBackend(void);
using DisplayBackendEntry = const DisplayBackend* (*)(void);

}  // extern "C"

constexpr const char* kDisplayBackendEntry = "BrelvoDisplayBackend";
