// Message boxes: every box is recorded, then shown by a back end with a screen,
// else closed by the presenter or, with none set, at once with its first button.
#include <mutex>

#include "automation_messages.h"
#include "win32_clipboard.h"
#include "win32_dialog.h"
#include "window_backend.h"

namespace {

std::mutex boxLock;
std::vector<RecordedMessageBox> shownBoxes;
MessageBoxPresenter activePresenter = nullptr;
void* presenterContext = nullptr;

}  // namespace

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  RecordedMessageBox box;
  box.owner = owner;
  box.text = text != nullptr ? text : "";
  box.caption = caption != nullptr ? caption : "";
  box.type = type;
  box.clipboardSequence = GetClipboardSequenceNumber();
  MessageBoxPresenter presenter = nullptr;
  void* context = nullptr;
  {
    const std::lock_guard<std::mutex> hold(boxLock);
    shownBoxes.push_back(box);
    presenter = activePresenter;
    context = presenterContext;
  }
  // A back end with a screen shows the box to the user.
  const WindowBackend& backend = ActiveWindowBackend();
  int answer = 0;
  if (backend.messageBox != nullptr && backend.messageBox(owner, box.text.c_str(), box.caption.c_str(), type, &answer))
    return answer;
  return presenter != nullptr ? presenter(box, context) : IDOK;
}

std::vector<RecordedMessageBox> AutomationMessageBoxes() {
  const std::lock_guard<std::mutex> hold(boxLock);
  return shownBoxes;
}

void AutomationClearMessageBoxes() {
  const std::lock_guard<std::mutex> hold(boxLock);
  shownBoxes.clear();
}

void AutomationSetMessageBoxPresenter(MessageBoxPresenter presenter, void* context) {
  const std::lock_guard<std::mutex> hold(boxLock);
  activePresenter = presenter;
  presenterContext = context;
}
