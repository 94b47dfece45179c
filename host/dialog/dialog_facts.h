// What the Configure dialog shows a person just before OK: the options as its
// controls stand and its own feedback on the JPEG they give, read once through
// the automation interface. The summary of a run, the fit and the reason a run
// made no sheet use nothing else, so they say what a person would have seen.
#pragma once

#include "win32.h"

struct DialogFacts {
  int shown = 0;  // 1 once the fields were read, whatever they held
  int read = 0;   // 1 once every field below was read as what it should show
  int quality = 0;
  int smoothing = 0;
  int sampling = 0;  // 0 = 4:4, 1 = 4:2, 2 = 4:1, as the --ui word
  int progressive = 0;
  int grayscale = 0;
  int protect = 0;
  int version = 0;  // 1 to 40
  int level = -1;   // 0 = L .. 3 = H; -1 when none is picked
  long jpegBytes = -1;  // -1 when the field holds no whole number
  // The capacity line "MAX:most (Single Module:single)": the largest JPEGs
  // that fit into 16 symbols and into one. capacityRead is 1 when it held both.
  int capacityRead = 0;
  long mostBytes = 0;
  long singleModuleBytes = 0;
  // The symbols the record needs: the block count field, or where it shows
  // "OVER", the count worked out from the capacity figures.
  int symbols = 0;
  int over = 0;  // the block count field shows "OVER" (more than 16)
};

// Reads every field; returns 1, or 0 when the dialog lacks one of them or one
// shows something other than a number (read stays 0; shown is 1 and each field
// that could be read holds what it showed).
int ReadDialogFacts(HWND dialog, DialogFacts& facts);
