// Plays the user's part in the Configure dialog while it has no window of its
// own: presses OK as it opens, or plays a --ui script, through the platform's
// automation interface. Each action is what a user does to a control. With
// --fit, the fit is made after the script's other actions and before its OK.
// A dialog in a window is the user's own: the driver only reads what it
// showed as the user closed it, as it reads it before its own OK.
#pragma once

#include <string>
#include <vector>

#include "host/cli/command_line.h"
#include "host/dialog/dialog_facts.h"
#include "host/dialog/fit.h"

struct DialogDriver {
  DialogMode mode = DialogMode::acceptAsOpened;
  std::vector<UiAction> actions;
  bool opened = false;     // a dialog was driven (in a window: it was closed)
  bool cancelled = false;  // it was closed with Cancel (in a window: other than with OK)
  std::string failure;     // an action that could not be carried out
  int fitSymbols = 0;      // --fit: make the picture fit this many symbols before OK
  FitChoice fitChoice = FitChoice::quality;
  FitOutcome fit;          // what the fit found; when nothing fits the dialog is cancelled
  DialogFacts facts;       // what the dialog showed as OK was pressed, or as the fit gave up
};

// Registers the driver with the automation interface; it acts on the next
// dialog that opens. driver must stay alive until StopDialogDriver.
void StartDialogDriver(const HostOptions& options, DialogDriver& driver);

void StopDialogDriver(DialogDriver& driver);
