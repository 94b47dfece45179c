// The GTK 3 back end's entry points for a host program. The host loads
// libbrelvo-platform-gtk.so with dlopen only when it has a display to use, so
// that headless runs never load GTK; these are the names it looks up.
#pragma once

extern "C" {

// Starts GTK on the display the environment names. Returns 1 when it could be
// opened, 0 without a display (GTK prints nothing then).
int BrelvoGtkOpenDisplay(void);
using BrelvoGtkOpenDisplayCall = int (*)(void);

// From now on dialogs and message boxes are real windows on that display.
void BrelvoGtkShowDialogs(void);
using BrelvoGtkShowDialogsCall = void (*)(void);

// Shows an RGB picture (3 bytes a pixel, rows stride bytes apart, top row
// first) in a window titled title, scaled to fit the screen without smoothing,
// and returns when the user has closed it (Esc, Enter, q or the close box).
// Returns 1, or 0 when the picture could not be shown.
int BrelvoGtkShowPicture(const unsigned char* rgb, int width, int height, int stride, const char* title);
using BrelvoGtkShowPictureCall = int (*)(const unsigned char*, int, int, int, const char*);

}  // extern "C"
