// Whether each caption of the open dialog shows whole in the font the dialog
// got: its text measured in that font against the room its control gives it.
// A font wider than the template was laid out for cuts a caption short ("File
// Size" wrapped to a second line that the control has no room for).
#pragma once

#include <windows.h>

// Prints one line for the dialog: "every caption is whole (N captions, font
// FACE)" or "captions cut short: ..." naming each with what it needs and has.
void ReportCaptionFits(HWND dialog);
