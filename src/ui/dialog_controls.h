// What the dialog procedure and the preview pane both use: whether the first
// preview has been made, the one bar record, and the pane's repaint.
#pragma once

#include "win32.h"

// False from the start of the dialog's initialisation until its first preview
// recomputation; the pane, its fields and the left-button panning wait for it.
extern bool previewReady;

// Sets a bar control's range from 0 to maximum and its position (mask
// SIF_RANGE | SIF_POS), or its position alone (SIF_POS), and redraws it. Every
// bar of the dialog is set through the one record here.
void SetBar(HWND bar, UINT mask, int maximum, int position);

// Makes the preview pane repaint.
void RedrawPreview(HWND dialog);
