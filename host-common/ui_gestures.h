// Plays one --ui action on the dialog. Which gesture an action is, and on which
// control, is decided here once; each host only says how it delivers the three
// gestures: through the platform's automation interface (Linux) or as the
// messages the controls themselves send (Windows).
#pragma once

#include <string>

#include "host-common/ui_script.h"
#include "win32.h"

// A host's three ways of acting on the dialog. Each returns 1, or 0 with a
// message in failure.
struct UiGestureDelivery {
  // Drags the bar's thumb until its edit shows shown.
  int (*dragBar)(HWND dialog, const UiTarget& bar, int shown, std::string& failure);
  // Clicks the target's button.
  int (*click)(HWND dialog, const UiTarget& button, std::string& failure);
  // Picks entry index of the target's list.
  int (*pickListEntry)(HWND dialog, const UiTarget& list, int index, std::string& failure);
};

// Performs action on dialog with the host's gestures. Returns 1, or 0 with a
// message in failure.
int PerformUiAction(HWND dialog, const UiAction& action, const UiGestureDelivery& delivery, std::string& failure);
