// A refusal the user must see: a run whose dialog was a window and whose OK
// brought no sheet says why in a message box on the display, where a user who
// started brelvo from the file manager looks, not only on standard error.
#pragma once

#include <string>

#include "host/cli/run_outcome.h"
#include "host/dialog/dialog_driver.h"
#include "host/host_window.h"

// Whether the run was refused after the user pressed OK in a window: no sheet,
// no failure box of the filter's own already shown, not cancelled.
bool RefusedAfterOk(const SheetDelivery& delivery, const DialogDriver& driver, const RunOutcome& outcome,
                    std::size_t filterBoxes);

// The outcome's one line without the filter's title in front and the newline.
std::string RefusalReason(const RunOutcome& outcome);

// Shows the reason in a message box titled "Brelvo" and waits for the answer.
void ShowRefusal(const std::string& reason);
