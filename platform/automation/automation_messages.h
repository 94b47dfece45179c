// Automation of message boxes and the keyboard state: what tests and unattended
// runs use in place of a user who reads a box and holds Shift.
#pragma once

#include <string>
#include <vector>

#include "win32_input.h"

// One box as it was shown, in the order shown. The text and caption are the
// bytes as given.
struct RecordedMessageBox {
  HWND owner = nullptr;
  std::string text;
  std::string caption;
  UINT type = 0;
  UINT icon() const { return type & MB_ICONMASK; }
  // GetClipboardSequenceNumber while the box was open, so that a test can tell
  // whether the clipboard changed before or after it.
  DWORD clipboardSequence = 0;
};

// Every box shown since the last clear, oldest first.
std::vector<RecordedMessageBox> AutomationMessageBoxes();
void AutomationClearMessageBoxes();

// Decides how a box is closed. Without one, every box is closed at once as if
// its first button were pressed (IDOK). A presenter may show the box for real.
using MessageBoxPresenter = int (*)(const RecordedMessageBox& box, void* context);
void AutomationSetMessageBoxPresenter(MessageBoxPresenter presenter, void* context);

// Holds a key down (or lets it go) for GetKeyState.
void AutomationSetKeyDown(int virtualKey, bool down);
// Lets every key go.
void AutomationReleaseAllKeys();
