// The size feedback fields of the Configure dialog: what the current JPEG and
// symbol options lead to, brought up to date whenever one of them changes.
#pragma once

#include "win32.h"

// Fills the file size (1012), the capacity text (1028) and the block count
// (1024) from jpegLength and the symbol options, and sets symbolCount.
void UpdateSizeFeedback(HWND dialog);
