// "Make it fit": what a person does with the Configure dialog when the picture
// needs too many symbols. With the other options set, they drag the quality
// thumb down, watching the block count, until the picture fits, and let go
// there; or, keeping the quality, drag the version thumb up until it does.
// Everything is done on the dialog's own bars and read from its own fields.
#pragma once

#include <string>

#include "host/dialog/dialog_facts.h"
#include "win32.h"

enum class FitChoice {
  quality,  // the highest quality that fits, at the version given
  version,  // the smallest version that fits, at the quality given
};

struct FitOutcome {
  int tried = 0;   // 1 once a fit was attempted
  int fitted = 0;  // 1 when something fits; the dialog is left there
  FitChoice choice = FitChoice::quality;
  int maxSymbols = 0;
  std::string refusal;  // when nothing fits: "even quality 1 at version 40-L needs 19 symbols"
  int settings = 0;     // dialog positions tried
};

// Fits the picture into at most maxSymbols symbols. Returns 1 when the search
// ran to its end (outcome says whether anything fits), 0 with failure set when
// the dialog could not be played.
int FitIntoSymbols(HWND dialog, FitChoice choice, int maxSymbols, FitOutcome& outcome, std::string& failure);
