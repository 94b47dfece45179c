// What a back-end library offers the host that loads it. A host loads the
// library (the build names its file) with dlopen only when it has a display to
// use, so that headless runs never load a GUI toolkit, and looks up one entry
// symbol, kDisplayBackendEntry, which returns the library's whole table.
#pragma once

extern "C" {

// A sheet to show: RGB pixels (3 bytes a pixel, rows stride bytes apart, top
// row first), how many of them a module of its symbols is wide, where it was
// written, and what it is in words.
struct ShownSheet {
  const unsigned char* rgb;
  int width;
  int height;
  int stride;
  int pixelsPerModule;
  const char* path;         // as written, whole
  const char* title;        // the window's title
  const char* description;  // for screen readers
};

struct DisplayBackend {
  const char* name;
  // Opens the display the environment names. Returns 1, or 0 without one.
  int (*openDisplay)(void);
  // From now on dialogs and message boxes are real windows on that display.
  void (*showDialogs)(void);
  // Shows the sheet in a window of its own, every module a whole number of
  // screen pixels and at least two, scrolled where it is larger than the
  // screen, with where it was written, and returns when the user has closed
  // it (Esc, Enter, q or the close box). Returns 1, or 0 when it could not be
  // shown.
  int (*showPicture)(const ShownSheet* sheet);
  // The name of the picture the next dialogs are for; their windows' titles
  // say it ("Configure - photo.jpg - Brelvo"). Null: titles as the template's.
  void (*nameDocument)(const char* name);
};

// The entry symbol every back-end library defines.
const DisplayBackend* BrelvoDisplayBackend(void);
using DisplayBackendEntry = const DisplayBackend* (*)(void);

}  // extern "C"

constexpr const char* kDisplayBackendEntry = "BrelvoDisplayBackend";
