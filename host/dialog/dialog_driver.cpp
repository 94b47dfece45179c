#include "host/dialog/dialog_driver.h"

#include <string>

#include "automation.h"
#include "host-common/ui_gestures.h"
#include "res/resource_ids.h"

namespace {

// Drags the bar's thumb to where its edit shows shown, as a user does: the
// thumb follows the pointer, is let go there, and the scroll ends.
int DragBar(HWND dialog, const UiTarget& bar, int shown, std::string& failure) {
  AutomationScrollBar state{};
  if (AutomationScrollState(dialog, bar.control, &state) == 0) {
    failure = std::string("the dialog has no ") + bar.name + " bar";
    return 0;
  }
  const int position = shown - bar.offset;
  if (state.position != position) {
    const bool delivered = AutomationScroll(dialog, bar.control, SB_THUMBTRACK, position) != 0 &&
                           AutomationScroll(dialog, bar.control, SB_THUMBPOSITION, position) != 0 &&
                           AutomationScroll(dialog, bar.control, SB_ENDSCROLL, position) != 0;
    if (!delivered) {
      failure = std::string("the ") + bar.name + " bar could not be dragged";
      return 0;
    }
  }
  const std::string text = AutomationText(dialog, bar.edit);
  if (text != std::to_string(shown)) {
    failure = std::string("the ") + bar.name + " bar was dragged to " + std::to_string(shown) + ", but the dialog shows '" +
              text + "'";
    return 0;
  }
  return 1;
}

int Click(HWND dialog, int control, const char* what, std::string& failure) {
  if (AutomationClick(dialog, control) != 0) return 1;
  failure = std::string("could not click ") + what + " in the dialog";
  return 0;
}

int ClickTarget(HWND dialog, const UiTarget& button, std::string& failure) {
  return Click(dialog, button.control, button.name, failure);
}

int PickListEntry(HWND dialog, const UiTarget& list, int index, std::string& failure) {
  if (AutomationPickListEntry(dialog, list.control, index) != 0) return 1;
  failure = std::string("could not pick ") + list.name + " in the dialog";
  return 0;
}

// The automation interface delivers each gesture as the user's own input.
constexpr UiGestureDelivery kAutomationGestures{
    .dragBar = DragBar,
    .click = ClickTarget,
    .pickListEntry = PickListEntry,
};

// Makes the fit; when nothing fits, cancels, so that nothing is exported or
// saved. Returns 1 when the dialog is to be closed with OK.
int Fit(HWND dialog, DialogDriver& driver) {
  if (FitIntoSymbols(dialog, driver.fitChoice, driver.fitSymbols, driver.fit, driver.failure) == 0) return 0;
  if (driver.fit.fitted != 0) return 1;
  ReadDialogFacts(dialog, driver.facts);
  if (Click(dialog, IDCANCEL, "Cancel", driver.failure) != 0) driver.cancelled = true;
  return 0;
}

void DriveDialog(HWND dialog, void* context) {
  DialogDriver& driver = *static_cast<DialogDriver*>(context);
  if (driver.opened) return;  // one run, one dialog
  driver.opened = true;
  // A script ends with the word that closes the dialog; accepting is OK alone.
  const UiAction accept{UiActionKind::ok, 0};
  const bool scripted = driver.mode == DialogMode::script && !driver.actions.empty();
  const UiAction closing = scripted ? driver.actions.back() : accept;
  if (scripted) {
    for (std::size_t i = 0; i + 1 < driver.actions.size(); ++i) {
      if (PerformUiAction(dialog, driver.actions[i], kAutomationGestures, driver.failure) == 0) return;
    }
  }
  if (closing.kind == UiActionKind::ok) {
    if (driver.fitSymbols != 0 && Fit(dialog, driver) == 0) return;
    ReadDialogFacts(dialog, driver.facts);
  }
  if (PerformUiAction(dialog, closing, kAutomationGestures, driver.failure) == 0) return;
  if (closing.kind == UiActionKind::cancel) driver.cancelled = true;
}

// The user closed the dialog in its window: with OK, what it showed is read
// as the driver reads it before its own OK; any other way is a cancel.
void WatchDialogEnd(HWND dialog, INT_PTR result, void* context) {
  DialogDriver& driver = *static_cast<DialogDriver*>(context);
  if (driver.opened) return;  // one run, one dialog
  driver.opened = true;
  if (result != IDOK) {
    driver.cancelled = true;
    return;
  }
  ReadDialogFacts(dialog, driver.facts);
}

}  // namespace

void StartDialogDriver(const HostOptions& options, DialogDriver& driver) {
  driver = DialogDriver{};
  driver.mode = options.dialogMode;
  driver.actions = options.uiScript;
  driver.fitSymbols = options.tool.fitSymbols;
  driver.fitChoice = options.tool.fitVersion ? FitChoice::version : FitChoice::quality;
  if (driver.mode == DialogMode::window) AutomationSetDialogEndObserver(WatchDialogEnd, &driver);
  else AutomationSetDialogDriver(DriveDialog, &driver);
}

void StopDialogDriver(DialogDriver& /*driver*/) {
  AutomationSetDialogDriver(nullptr, nullptr);
  AutomationSetDialogEndObserver(nullptr, nullptr);
}
