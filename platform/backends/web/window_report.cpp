/*
 * Builds the JSON text that describes one window, or a dialog with its controls, from the window
 * manager's records. DialogJson wraps WindowJson's object for the dialog and one for each child,
 * so a control has the same form there as in a later change message. Nothing is posted or changed
 * here; the caller sends the string.
 */
#include "window_report.h"

#include "page_link.h"

namespace {

const char* KindName(ControlKind kind) {
  switch (kind) {
    case ControlKind::button: return "button";
    case ControlKind::edit: return "edit";
    case ControlKind::staticText: return "static";
    case ControlKind::scrollBar: return "scrollbar";
    case ControlKind::comboBox: return "combobox";
    case ControlKind::dialog: return "dialog";
    case ControlKind::none: break;
  }
  return "none";
}

std::string Number(long long value) { return std::to_string(value); }

std::string RectJson(const RECT& rect) {
  return "[" + Number(rect.left) + "," + Number(rect.top) + "," + Number(rect.right) + "," + Number(rect.bottom) +
         "]";
}

std::string ItemsJson(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) out += (i == 0 ? "" : ",") + JsonString(items[i]);
  return out + "]";
}

}  // namespace

// Only the text and the list items need JsonString; the kind is one of KindName's fixed words. The
// style words are unsigned, so a set top bit gives 2147483648 and not a negative number. A
// selection of -1 means that no item is chosen.
std::string WindowJson(const WindowRecord& record) {
  const ScrollState& scroll = record.scroll;
  return "{\"handle\":" + Number(PageHandle(record.handle)) + ",\"kind\":\"" + KindName(record.kind) +
         "\",\"id\":" + Number(record.id) + ",\"text\":" + JsonString(record.text) +
         ",\"style\":" + Number(static_cast<long long>(record.style)) +
         ",\"exStyle\":" + Number(static_cast<long long>(record.exStyle)) + ",\"rect\":" + RectJson(record.rect) +
         ",\"check\":" + Number(record.check) + ",\"scroll\":[" + Number(scroll.minimum) + "," +
         Number(scroll.maximum) + "," + Number(scroll.position) + "," + Number(scroll.page) +
         "],\"items\":" + ItemsJson(record.items) + ",\"selection\":" + Number(record.selection) + "}";
}

std::string DialogJson(const WindowRecord& dialog) {
  // A client rectangle starts at 0,0, so its right and bottom are the width and height.
  RECT client{};
  GetClientRect(dialog.handle, &client);
  std::string controls = "[";
  // A flag and not the index decides the comma: if the first child has no record and is skipped,
  // the list still starts without one.
  bool first = true;
  for (const HWND child : dialog.children) {
    const WindowRecord* record = ReadWindowRecord(child);
    if (record == nullptr) continue;
    controls += (first ? "" : ",") + WindowJson(*record);
    first = false;
  }
  return "{\"type\":\"dialog\",\"dialog\":" + WindowJson(dialog) + ",\"width\":" + Number(client.right) +
         ",\"height\":" + Number(client.bottom) + ",\"controls\":" + controls + "]}";
}
