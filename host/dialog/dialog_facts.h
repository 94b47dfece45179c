// What the Configure dialog shows a person just before OK: the options as its
// controls stand and its own feedback on the JPEG they give, read through the
// automation interface. The summary of a run and the fit use nothing else, so
// they say what a person would have seen.
#pragma once

#include "win32.h"

struct DialogFacts {
  int read = 0;  // 1 once the fields below were read
  int quality = 0;
  int smoothing = 0;
  int sampling = 0;  // 0 = 4:4, 1 = 4:2, 2 = 4:1, as the --ui word
  int progressive = 0;
  int grayscale = 0;
  int protect = 0;
  int version = 0;  // 1 to 40
  int level = 0;    // 0 = L .. 3 = H
  long jpegBytes = 0;
  // The symbols the record needs: the block count field, or where it shows
  // "OVER", the count worked out from its capacity figures.
  int symbols = 0;
  int over = 0;  // the block count field shows "OVER" (more than 16)
};

// Reads every field; returns 1, or 0 when the dialog lacks one of them or one
// shows something other than a number.
int ReadDialogFacts(HWND dialog, DialogFacts& facts);
