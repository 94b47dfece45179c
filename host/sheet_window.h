// The display, when brelvo has one: the platform's GTK back end, loaded only
// then, shows the Configure dialog for the user and the sheet in a window.
#pragma once

#include <string>

#include "gtk_backend.h"

struct DisplaySession {
  void* library = nullptr;
  BrelvoGtkShowDialogsCall showDialogs = nullptr;
  BrelvoGtkShowPictureCall showPicture = nullptr;
};

// Opens the display that the environment names through the GTK back end at
// path (libbrelvo-platform-gtk.so). Returns 1, or 0 with the reason in why (no
// display named, the library missing, the display not reachable).
int OpenDisplaySession(const std::string& path, DisplaySession& session, std::string& why);

// Dialogs and message boxes become windows on the display.
void ShowDialogsOnDisplay(const DisplaySession& session);

// Shows the sheet file in a window until the user closes it. Returns 1, or 0
// with a message.
int ShowSheetWindow(const DisplaySession& session, const std::string& sheetPath, std::string& error);
