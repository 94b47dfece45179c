// The display, when brelvo has one: the platform's display back end, loaded
// only then, puts the Configure dialog and the sheet on it.
#pragma once

#include <string>

#include "display_backend.h"
#include "host/files/sheet_png.h"

// The back end's library file as the build names it.
extern const char* const kDisplayBackendFile;

struct DisplaySession {
  void* library = nullptr;
  const DisplayBackend* backend = nullptr;
};

// Opens the display that the environment names through the back-end library at
// path (kDisplayBackendFile where it is shipped). Returns 1, or 0 with the
// reason in why (no display named, the library missing or without its entry,
// the display not reachable).
int OpenDisplaySession(const std::string& path, DisplaySession& session, std::string& why);

// Dialogs and message boxes become windows on the display.
void ShowDialogsOnDisplay(const DisplaySession& session);

// The dialogs that open next are for the picture at picturePath: their
// titles name it.
void NameDocumentOnDisplay(const DisplaySession& session, const std::string& picturePath);

// Shows the sheet's pixels (the run's own, never its file read back),
// pixelsPerModule of them to a module, in a window titled with the file's
// name until the user closes it; the window says where it was written (the
// whole path) and describes it to screen readers as description. Returns 1,
// or 0 with a message.
int ShowSheetWindow(const DisplaySession& session, const RgbPicture& sheet, const std::string& sheetPath,
                    int pixelsPerModule, const std::string& description, std::string& error);
