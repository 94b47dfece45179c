// The Configure dialog: its procedure and the steps it shares with the preview
// pane.
#pragma once

#include "res/resource_ids.h"
#include "win32.h"


// False from the start of the dialog's initialisation until its first preview
// recomputation; the pane, its fields and the left-button panning wait for it.
extern bool previewReady;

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

// Sets a bar control's range from 0 to maximum and its position (mask
// SIF_RANGE | SIF_POS), or its position alone (SIF_POS), and redraws it. Every
// bar of the dialog is set through the one record here.
void SetBar(HWND bar, UINT mask, int maximum, int position);

// Makes the preview pane repaint, which brings the size feedback up to date.
void RedrawPreview(HWND dialog);
