// Single-line edit controls. Typing reaches only edits without ES_READONLY.
#include <cctype>

#include "window_backend.h"
#include "window_manager.h"

// Changes the record's text one typed character at a time, or hands a whole new text to
// DefWindowProcA, and reports either change with EN_CHANGE. Focus changes are passed on through
// NotifyCommand too.
LRESULT EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowRecord* record = FindWindowRecord(window);
  if (record == nullptr) return 0;
  switch (message) {
    case WM_SETTEXT: {
      const LRESULT result = DefWindowProcA(window, message, wParam, lParam);
      // The record is looked up again because the pointer taken before DefWindowProcA is not
      // relied on after it.
      if ((record = FindWindowRecord(window)) != nullptr) NotifyCommand(*record, EN_CHANGE);
      return result;
    }
    case WM_CHAR: {
      if (record->style & (ES_READONLY | WS_DISABLED)) return 0;
      const char typed = static_cast<char>(wParam);
      if (typed == '\b') {
        if (record->text.empty()) return 0;
        record->text.pop_back();
      } else {
        // Control characters other than backspace are swallowed without a change or a notice, so
        // Tab (0x09) and Enter (0x0D) never enter the text.
        if (static_cast<unsigned char>(typed) < 0x20) return 0;
        if ((record->style & ES_NUMBER) && !std::isdigit(static_cast<unsigned char>(typed))) return 0;
        record->text.push_back(typed);
      }
      ActiveWindowBackend().windowChanged(window);
      NotifyCommand(*record, EN_CHANGE);
      return 0;
    }
    case WM_LBUTTONDOWN:
      if (!(record->style & WS_DISABLED)) SetFocus(window);
      return 0;
    case WM_SETFOCUS:
      NotifyCommand(*record, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      NotifyCommand(*record, EN_KILLFOCUS);
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}
