// The Configure dialog: its procedure, which hands the pane's messages to the
// preview pane.
#pragma once

#include "res/resource_ids.h"
#include "win32.h"

// The dialog procedure: TRUE for a handled message.
INT_PTR CALLBACK ConfigureDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Copies the option buttons into the settings: sampling, progressive,
// grayscale, protect.
void ReadOptionControls(HWND dialog);

// Reads the options, compresses and decodes the preview again with the Preview
// button disabled, puts the focus on OK and redraws. Returns TRUE. (The option
// buttons and bars take the same steps but compress only when a JPEG option
// differs from the last compression that went through.)
BOOL RecomputePreview(HWND dialog);
