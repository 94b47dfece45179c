/*
 * Looks up the action's control and gesture with UiActionTarget, then calls the host's matching
 * callback, whose result and failure text go back unchanged.
 */
#include "host-common/ui_gestures.h"

int PerformUiAction(HWND dialog, const UiAction& action, const UiGestureDelivery& delivery, std::string& failure) {
  const UiTarget target = UiActionTarget(action);
  switch (target.gesture) {
    case UiGesture::dragBar:
      return delivery.dragBar(dialog, target, action.value, failure);
    case UiGesture::click:
      // No value is passed: a sampling choice is already part of the target's control id.
      return delivery.click(dialog, target, failure);
    case UiGesture::pickListEntry:
      return delivery.pickListEntry(dialog, target, action.value, failure);
  }
  failure = "the dialog has no control for that action";
  return 0;
}
