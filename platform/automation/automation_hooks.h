// Inside the platform: where the window manager and the file calls hand over
// to automation.
#pragma once

#include "win32_window.h"

// The headless back end's modal loop: runs the registered automation driver.
void RunAutomationDriver(HWND dialog);

// Tells the registered end observer, if any, that the dialog is ending with
// result; the dialog is still open.
void ReportDialogEnd(HWND dialog, INT_PTR result);

// Tells the registered lock-wait observer, if any, that a lock call is about
// to wait for the lock file at path.
void ReportLockWait(const char* path);

// Tells that a lock was taken (1) or released (-1).
void ReportLockHeld(int change);
