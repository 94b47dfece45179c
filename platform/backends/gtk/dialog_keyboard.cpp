// The keyboard at a shown dialog, as a desktop user expects it: Tab in reading
// order (column by column, a group box's controls together, top to bottom),
// a radio group one stop at its checked button with the arrows moving inside
// it, scroll bars in the order and answering the arrows, Page Up and Down,
// Home and End, and the focus staying where Space left it.
#include <algorithm>
#include <string>
#include <tuple>

#include "gtk_views.h"
#include "input_delivery.h"

namespace {

DWORD ButtonType(const WindowRecord& record) { return record.style & BS_TYPEMASK; }

bool IsRadio(const WindowRecord& record) {
  return record.kind == ControlKind::button && ButtonType(record) == BS_AUTORADIOBUTTON;
}

bool IsGroupBox(const WindowRecord& record) {
  return record.kind == ControlKind::button && ButtonType(record) == BS_GROUPBOX;
}

bool Encloses(const RECT& outer, const RECT& inner) {
  return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
         outer.bottom >= inner.bottom;
}

LONG Area(const RECT& rect) { return (rect.right - rect.left) * (rect.bottom - rect.top); }

// Where a control sits in reading order: the outermost group box around it
// (or the control itself) placed by column and then row, inside that the
// innermost one (or the control) by row, then the control by row and column.
std::tuple<LONG, LONG, LONG, LONG, LONG, LONG> ReadingPlace(const DialogView& dialog, const WindowRecord& control) {
  const RECT* outer = nullptr;
  const RECT* inner = nullptr;
  for (const HWND other : dialog.controls) {
    const WindowRecord* frame = ReadWindowRecord(other);
    if (frame == nullptr || frame == &control || !IsGroupBox(*frame) || !Encloses(frame->rect, control.rect)) continue;
    if (outer == nullptr || Area(frame->rect) > Area(*outer)) outer = &frame->rect;
    if (inner == nullptr || Area(frame->rect) < Area(*inner)) inner = &frame->rect;
  }
  const RECT& block = outer != nullptr ? *outer : control.rect;
  const RECT& part = inner != nullptr && inner != outer ? *inner : control.rect;
  return {block.left, block.top, part.top, part.left, control.rect.top, control.rect.left};
}

// The radio buttons of control's group, in template order: from the one with
// WS_GROUP to the next control that starts a group.
std::vector<HWND> RadioGroup(const DialogView& dialog, HWND control) {
  std::vector<HWND> group;
  bool inside = false;
  for (const HWND other : dialog.controls) {
    const WindowRecord* record = ReadWindowRecord(other);
    if (record == nullptr) continue;
    if (record->style & WS_GROUP) {
      if (inside) break;
      group.clear();
    }
    if (IsRadio(*record)) group.push_back(other);
    if (other == control) inside = true;
  }
  return inside ? group : std::vector<HWND>{};
}

// A control the keyboard stops at: a tab stop or a scroll bar, reachable;
// of a radio group only the checked button (the first when none is).
bool IsKeyboardStop(const DialogView& dialog, const WindowRecord& record) {
  if (!IsWindowReachable(record)) return false;
  if (record.kind == ControlKind::scrollBar) return true;
  if (!(record.style & WS_TABSTOP) || IsGroupBox(record)) return false;
  if (!IsRadio(record)) return true;
  const std::vector<HWND> group = RadioGroup(dialog, record.handle);
  for (const HWND member : group)
    if (const WindowRecord* other = ReadWindowRecord(member); other != nullptr && other->check == BST_CHECKED)
      return member == record.handle;
  return !group.empty() && group.front() == record.handle;
}

std::vector<HWND> KeyboardOrder(const DialogView& dialog) {
  std::vector<const WindowRecord*> stops;
  for (const HWND control : dialog.controls)
    if (const WindowRecord* record = ReadWindowRecord(control); record != nullptr && IsKeyboardStop(dialog, *record))
      stops.push_back(record);
  std::stable_sort(stops.begin(), stops.end(), [&dialog](const WindowRecord* a, const WindowRecord* b) {
    return ReadingPlace(dialog, *a) < ReadingPlace(dialog, *b);
  });
  std::vector<HWND> order;
  for (const WindowRecord* record : stops) order.push_back(record->handle);
  return order;
}

// The arrows inside a radio group: the next or previous button takes the
// focus and is checked, as the original system's auto radio buttons do.
void MoveInRadioGroup(DialogView& dialog, HWND focus, bool forward) {
  const std::vector<HWND> group = RadioGroup(dialog, focus);
  const auto at = std::find(group.begin(), group.end(), focus);
  if (at == group.end()) return;
  const int count = static_cast<int>(group.size());
  const int index = static_cast<int>(at - group.begin());
  for (int step = 1; step < count; ++step) {
    const HWND next = group[static_cast<std::size_t>((index + (forward ? step : count - step)) % count)];
    const WindowRecord* record = ReadWindowRecord(next);
    if (record == nullptr || !IsWindowReachable(*record)) continue;
    DeliverFocus(next);
    DeliverKey(dialog.handle, UserKey::space);
    DeliverFocus(next);
    return;
  }
}

// A key on a bar with the focus, as a scroll bar answers it: the arrows a
// line, Page Up and Down a page, Home and End the ends; then the end of the
// scroll.
bool ScrollWithKey(HWND bar, const WindowRecord& record, guint key) {
  WORD code = 0;
  int thumb = 0;
  switch (key) {
    case GDK_KEY_Left: case GDK_KEY_Up: case GDK_KEY_KP_Left: case GDK_KEY_KP_Up: code = SB_LINELEFT; break;
    case GDK_KEY_Right: case GDK_KEY_Down: case GDK_KEY_KP_Right: case GDK_KEY_KP_Down: code = SB_LINERIGHT; break;
    case GDK_KEY_Page_Up: case GDK_KEY_KP_Page_Up: code = SB_PAGELEFT; break;
    case GDK_KEY_Page_Down: case GDK_KEY_KP_Page_Down: code = SB_PAGERIGHT; break;
    case GDK_KEY_Home: case GDK_KEY_KP_Home:
      code = SB_THUMBPOSITION;
      thumb = record.scroll.minimum;
      break;
    case GDK_KEY_End: case GDK_KEY_KP_End:
      code = SB_THUMBPOSITION;
      thumb = record.scroll.maximum;
      break;
    default:
      return false;
  }
  DeliverScrollAction(bar, code, thumb);
  DeliverScrollAction(bar, SB_ENDSCROLL, thumb);
  return true;
}

// The label widget that draws a control's caption, and the caption.
GtkLabel* CaptionLabel(const DialogView& dialog, const WindowRecord& control, std::string* text) {
  const WindowRecord* caption = &control;
  if (control.kind == ControlKind::scrollBar) caption = CaptionOfControl(dialog, control);
  else if (control.kind != ControlKind::button || IsGroupBox(control)) caption = nullptr;
  const ControlView* view = caption != nullptr ? FindControlView(caption->handle) : nullptr;
  if (view == nullptr) return nullptr;
  GtkWidget* label = GTK_IS_LABEL(view->widget) ? view->widget
                     : GTK_IS_BIN(view->widget) ? gtk_bin_get_child(GTK_BIN(view->widget))
                                                : nullptr;
  if (label == nullptr || !GTK_IS_LABEL(label) || caption->text.find('_') != std::string::npos) return nullptr;
  *text = caption->text;
  return GTK_LABEL(label);
}

// A mnemonic for one control: the first letter of its caption still free.
void AssignMnemonic(DialogView& dialog, const WindowRecord& control) {
  std::string text;
  GtkLabel* label = CaptionLabel(dialog, control, &text);
  if (label == nullptr) return;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    if (!g_ascii_isalpha(c)) continue;
    const gunichar letter = g_ascii_tolower(c);
    if (dialog.mnemonics.count(letter) != 0) continue;
    dialog.mnemonics[letter] = control.handle;
    const std::string marked = text.substr(0, at) + "_" + text.substr(at);
    gtk_label_set_text_with_mnemonic(label, marked.c_str());
    return;
  }
}

}  // namespace

void AssignMnemonics(DialogView& dialog) {
  std::vector<const WindowRecord*> controls;
  for (const HWND control : dialog.controls) {
    const WindowRecord* record = ReadWindowRecord(control);
    if (record != nullptr && ((record->style & WS_TABSTOP) || record->kind == ControlKind::scrollBar))
      controls.push_back(record);
  }
  std::stable_sort(controls.begin(), controls.end(), [&dialog](const WindowRecord* a, const WindowRecord* b) {
    return ReadingPlace(dialog, *a) < ReadingPlace(dialog, *b);
  });
  dialog.mnemonics.clear();
  for (const WindowRecord* record : controls) AssignMnemonic(dialog, *record);
}

bool DeliverMnemonic(DialogView& dialog, const GdkEventKey& event) {
  if (!(event.state & GDK_MOD1_MASK)) return false;
  const auto found = dialog.mnemonics.find(g_unichar_tolower(gdk_keyval_to_unicode(event.keyval)));
  if (found == dialog.mnemonics.end()) return false;
  const WindowRecord* record = ReadWindowRecord(found->second);
  if (record == nullptr || !IsWindowReachable(*record)) return true;
  DeliverFocus(found->second);
  if (record->kind == ControlKind::button) ClickFocusedWithSpace(dialog);
  return true;
}

void MoveFocus(DialogView& dialog, bool forward) {
  const std::vector<HWND> order = KeyboardOrder(dialog);
  if (order.empty()) return;
  const int count = static_cast<int>(order.size());
  HWND focus = GetFocus();
  // A radio button of a group stands for its group's stop.
  const std::vector<HWND> group = RadioGroup(dialog, focus);
  int at = -1;
  for (int i = 0; i < count; ++i) {
    const HWND stop = order[static_cast<std::size_t>(i)];
    if (stop == focus || std::find(group.begin(), group.end(), stop) != group.end()) at = i;
  }
  const int next = at < 0 ? (forward ? 0 : count - 1) : (at + (forward ? 1 : count - 1)) % count;
  DeliverFocus(order[static_cast<std::size_t>(next)]);
}

bool DeliverNavigationKey(DialogView& dialog, const GdkEventKey& event) {
  const HWND focus = GetFocus();
  const WindowRecord* record = ReadWindowRecord(focus);
  if (record == nullptr || record->parent != dialog.handle) return false;
  if (record->kind == ControlKind::scrollBar) return ScrollWithKey(focus, *record, event.keyval);
  if (!IsRadio(*record)) return false;
  switch (event.keyval) {
    case GDK_KEY_Left: case GDK_KEY_Up: case GDK_KEY_KP_Left: case GDK_KEY_KP_Up:
      MoveInRadioGroup(dialog, focus, false);
      return true;
    case GDK_KEY_Right: case GDK_KEY_Down: case GDK_KEY_KP_Right: case GDK_KEY_KP_Down:
      MoveInRadioGroup(dialog, focus, true);
      return true;
    default:
      return false;
  }
}

void ClickFocusedWithSpace(DialogView& dialog) {
  const HWND focus = GetFocus();
  DeliverKey(dialog.handle, UserKey::space);
  // The dialog may move the focus to its default button as it takes the
  // click; a keyboard user goes on from where they were.
  if (const WindowRecord* record = ReadWindowRecord(focus); record != nullptr && GetFocus() != focus)
    DeliverFocus(focus);
}
