// Plays the user's part in the filter's real Configure dialog for unattended
// runs: finds the dialog among this thread's windows once its first preview is
// drawn, then presses OK or plays a --ui script as the messages the controls
// themselves send. It also answers the filter's message boxes and notes what
// they said. It runs from a timer of the host's main window, which the
// dialog's own message loop keeps serving.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "host-windows/command_line.h"

struct DialogPlayer {
  DialogPlay play = DialogPlay::person;
  std::vector<UiAction> actions;
  bool announced = false;       // the dialog was seen open with its preview drawn
  bool played = false;          // the script (or OK) has been played
  bool cancelled = false;       // it was closed with Cancel
  bool cancelWait = false;      // press Cancel in the filter's wait window
  std::wstring holdUntil;       // play only once this file exists (empty: at once)
  bool crowdAddressSpace = false;  // take up the address space before pressing OK
  bool waitSeen = false;        // the filter's wait window has shown
  bool waitCancelled = false;   // ... and was cancelled
  std::string failure;          // an action that could not be carried out (UTF-8)
  std::vector<std::wstring> boxTexts;  // what the filter's message boxes said, oldest first
  HANDLE announcedEvent = nullptr;     // set once the dialog is seen open (null: none)
  HANDLE playAfter = nullptr;          // play only once this event is set (null: at once)
};

// One look at the thread's windows; called from the main window's timer.
void TickDialogPlayer(DialogPlayer& player);
