// Message boxes: every box is recorded, then shown by a back end with a screen,
// else closed by the presenter or, with none set, at once with its first button.
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>

#include "automation_messages.h"
#include "automation_names.h"
#include "win32_clipboard.h"
#include "win32_dialog.h"
#include "window_backend.h"

namespace {

std::mutex boxLock;
std::vector<RecordedMessageBox> shownBoxes;
MessageBoxPresenter activePresenter = nullptr;
void* presenterContext = nullptr;

// Wide text as UTF-8, the encoding of the recorded boxes; a value that is no
// code point shows as U+FFFD.
std::string Utf8(LPCWSTR text) {
  std::string out;
  for (; text != nullptr && *text != 0; ++text) {
    std::uint32_t c = static_cast<std::uint32_t>(*text);
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

int ShowBox(HWND owner, std::string text, std::string caption, UINT type) {
  RecordedMessageBox box;
  box.owner = owner;
  // The folder as the user knows it, not the descriptor it is reached by.
  box.text = AutomationShownText(std::move(text));
  box.caption = AutomationShownText(std::move(caption));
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
  int answer = 0;
  if (ActiveWindowBackend().messageBox(owner, box.text.c_str(), box.caption.c_str(), type, &answer)) return answer;
  return presenter != nullptr ? presenter(box, context) : IDOK;
}

}  // namespace

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  return ShowBox(owner, text != nullptr ? text : "", caption != nullptr ? caption : "", type);
}

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  return ShowBox(owner, Utf8(text), Utf8(caption), type);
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

// Text here is UTF-8 already.
int MessageBoxUtf8(HWND owner, LPCSTR text, LPCSTR caption, UINT type) { return MessageBoxA(owner, text, caption, type); }

// The brelvo program reports these endings itself.
void ShowRunEndMessage(HWND /*owner*/, LPCSTR /*text*/, LPCSTR /*caption*/) {}
