// What the page is told of a window: the window manager's record as JSON, in
// the window manager's own terms (style bits, pixels in the parent's client
// area); the page makes its own elements of it.
#pragma once

#include <string>

#include "window_backend.h"

std::string WindowJson(const WindowRecord& record);

// The dialog and all its controls in tab order (creation order).
std::string DialogJson(const WindowRecord& dialog);
