// Drop-down list combo boxes: a list of texts and one selection, shown as the
// selected text.
#include <algorithm>
#include <cstring>
#include <strings.h>

#include "window_backend.h"
#include "window_manager.h"

namespace {

// The list's content: a new entry in its place (sorted lists keep their order
// and their selection on the same text), or no entries at all.
LRESULT AddItem(WindowRecord& record, const char* text) {
  if (text == nullptr) return CB_ERR;
  auto& items = record.items;
  std::size_t at = items.size();
  if (record.style & CBS_SORT) {
    at = 0;
    while (at < items.size() && strcasecmp(items[at].c_str(), text) <= 0) ++at;
    if (record.selection >= static_cast<int>(at)) ++record.selection;
  }
  items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), text);
  ActiveWindowBackend().windowChanged(record.handle);
  return static_cast<LRESULT>(at);
}

LRESULT ClearItems(WindowRecord& record) {
  record.items.clear();
  record.selection = -1;
  record.text.clear();
  ActiveWindowBackend().windowChanged(record.handle);
  return TRUE;
}

// The selection, shown as the list's text; an index outside the list clears it.
LRESULT SelectItem(WindowRecord& record, WPARAM wParam) {
  const int index = static_cast<int>(static_cast<std::intptr_t>(wParam));
  const bool valid = index >= 0 && index < static_cast<int>(record.items.size());
  record.selection = valid ? index : -1;
  record.text = valid ? record.items[static_cast<std::size_t>(index)] : std::string();
  ActiveWindowBackend().windowChanged(record.handle);
  return valid ? index : CB_ERR;
}

// An entry's text, or null for an index outside the list.
const std::string* Item(const WindowRecord& record, WPARAM wParam) {
  const int index = static_cast<int>(static_cast<std::intptr_t>(wParam));
  if (index < 0 || index >= static_cast<int>(record.items.size())) return nullptr;
  return &record.items[static_cast<std::size_t>(index)];
}

LRESULT CopyItemText(const WindowRecord& record, WPARAM wParam, LPARAM lParam) {
  const std::string* item = Item(record, wParam);
  if (item == nullptr || lParam == 0) return CB_ERR;
  std::memcpy(reinterpret_cast<char*>(lParam), item->c_str(), item->size() + 1);
  return static_cast<LRESULT>(item->size());
}

}  // namespace

LRESULT ComboBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowRecord* record = FindWindowRecord(window);
  if (record == nullptr) return 0;
  switch (message) {
    case CB_ADDSTRING:
      return AddItem(*record, reinterpret_cast<const char*>(lParam));
    case CB_RESETCONTENT:
      return ClearItems(*record);
    case CB_GETCOUNT:
      return static_cast<LRESULT>(record->items.size());
    case CB_GETCURSEL:
      return record->selection >= 0 ? record->selection : CB_ERR;
    case CB_SETCURSEL:
      return SelectItem(*record, wParam);
    case CB_GETLBTEXTLEN: {
      const std::string* item = Item(*record, wParam);
      return item != nullptr ? static_cast<LRESULT>(item->size()) : CB_ERR;
    }
    case CB_GETLBTEXT:
      return CopyItemText(*record, wParam, lParam);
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
