// Inside the window manager: the pointer position that input delivery moves, and
// the clean-up of focus and capture for a window that goes away.
#pragma once

#include "win32_dialog.h"

void SetPointerPosition(POINT screen);
void ForgetInputOf(HWND window);
