// Drop-down list combo boxes: a list of texts and one selection, shown as the
// selected text.
#include <algorithm>
#include <cstring>
#include <strings.h>

#include "window_backend.h"
#include "window_manager.h"

// Keeps the list in the record's items and the choice in its selection, where -1 means none.
// CB_SETCURSEL copies the chosen item into the record's text, so the shown text follows the
// selection and cannot be set directly. Changes to the list or selection are reported to the back
// end with windowChanged.
LRESULT ComboBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowRecord* record = FindWindowRecord(window);
  if (record == nullptr) return 0;
  auto& items = record->items;
  const int count = static_cast<int>(items.size());
  switch (message) {
    case CB_ADDSTRING: {
      if (lParam == 0) return CB_ERR;
      const char* text = reinterpret_cast<const char*>(lParam);
      std::size_t at = items.size();
      if (record->style & CBS_SORT) {
        // The new text goes after the items that compare equal, ignoring case: adding "APPLE" to
        // "apple", "Pear" gives index 1.
        at = 0;
        while (at < items.size() && strcasecmp(items[at].c_str(), text) <= 0) ++at;
        // The selected item moves down one place when the insertion is at or before it, so its
        // index follows; -1 is below every insertion index and stays.
        if (record->selection >= static_cast<int>(at)) ++record->selection;
      }
      items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), text);
      ActiveWindowBackend().windowChanged(window);
      return static_cast<LRESULT>(at);
    }
    case CB_GETCOUNT:
      return count;
    case CB_GETCURSEL:
      return record->selection >= 0 ? record->selection : CB_ERR;
    case CB_SETCURSEL: {
      const int index = static_cast<int>(static_cast<std::intptr_t>(wParam));
      const bool valid = index >= 0 && index < count;
      // An index out of range, -1 included, clears the selection and the text and returns CB_ERR.
      record->selection = valid ? index : -1;
      record->text = valid ? items[static_cast<std::size_t>(index)] : std::string();
      ActiveWindowBackend().windowChanged(window);
      return valid ? index : CB_ERR;
    }
    case CB_GETLBTEXTLEN: {
      const int index = static_cast<int>(static_cast<std::intptr_t>(wParam));
      if (index < 0 || index >= count) return CB_ERR;
      return static_cast<LRESULT>(items[static_cast<std::size_t>(index)].size());
    }
    case CB_GETLBTEXT: {
      const int index = static_cast<int>(static_cast<std::intptr_t>(wParam));
      if (index < 0 || index >= count || lParam == 0) return CB_ERR;
      const std::string& item = items[static_cast<std::size_t>(index)];
      // Copies the terminator as well, so the caller's buffer needs one byte more than
      // CB_GETLBTEXTLEN reports.
      std::memcpy(reinterpret_cast<char*>(lParam), item.c_str(), item.size() + 1);
      return static_cast<LRESULT>(item.size());
    }
    case CB_RESETCONTENT:
      items.clear();
      record->selection = -1;
      record->text.clear();
      ActiveWindowBackend().windowChanged(window);
      return TRUE;
    case WM_SETTEXT:
      return CB_ERR;  // a drop-down list shows only its selection
    case WM_LBUTTONDOWN:
      if (!(record->style & WS_DISABLED)) SetFocus(window);
      return 0;
    case WM_SETFOCUS:
      NotifyCommand(*record, CBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      NotifyCommand(*record, CBN_KILLFOCUS);
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}
