// Modal dialogs built from templates, and the calls that address their controls.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "automation_hooks.h"
#include "input_delivery.h"
#include "resource_tables.h"
#include "window_backend.h"
#include "window_manager.h"

namespace {

// Dialog base units. A template with DS_SETFONT is laid out in its own font: at
// 96 dots per inch a font of p points is m = p * 96 / 72 pixels high (rounded),
// and the shell dialog font ("MS Shell Dlg") is Tahoma, whose character cell is
// m * 1.2 pixels high and whose letters average about m / 2 pixels wide. So
// baseY = round(m * 1.2) and baseX = (m + 1) / 2: 10 points give 7 by 16 (a dialog
// unit is 7/4 by 2 pixels), 8 points the familiar 6 by 13. Without DS_SETFONT
// the system font's 8 by 16 holds. A back end that draws with a real font
// measures that font instead.
struct BaseUnits {
  int x;
  int y;
};

BaseUnits TemplateBaseUnits(const DialogTemplate& dialog) {
  if (!(dialog.style & DS_SETFONT) || dialog.pointSize == 0) return BaseUnits{8, 16};
  // A back end that shows the dialog measures the font it really draws with.
  BaseUnits measured{};
  if (dialog.fontName != nullptr &&
      ActiveWindowBackend().dialogBaseUnits(dialog.fontName, dialog.pointSize, &measured.x, &measured.y) &&
      measured.x > 0 && measured.y > 0)
    return measured;
  const int em = (dialog.pointSize * 96 + 36) / 72;
  return BaseUnits{(em + 1) / 2, (em * 12 + 5) / 10};
}

// MulDiv's rounding: half away from zero.
int ScaleUnits(int value, int numerator, int denominator) {
  const long long product = static_cast<long long>(value) * numerator;
  const long long half = denominator / 2;
  return static_cast<int>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

RECT MapUnits(BaseUnits units, int x, int y, int cx, int cy) {
  const int left = ScaleUnits(x, units.x, 4);
  const int top = ScaleUnits(y, units.y, 8);
  return RECT{left, top, left + ScaleUnits(cx, units.x, 4), top + ScaleUnits(cy, units.y, 8)};
}

HWND FirstTabStop(const WindowRecord& dialog) {
  for (const HWND child : dialog.children) {
    const WindowRecord* record = FindWindowRecord(child);
    // The dialog itself may still be hidden: only the control's own state counts.
    if (record != nullptr && (record->style & (WS_TABSTOP | WS_VISIBLE | WS_DISABLED)) == (WS_TABSTOP | WS_VISIBLE))
      return child;
  }
  return nullptr;
}

// Open dialogs and the base units of their templates, for MapDialogRect.
struct OpenDialog {
  HWND window;
  BaseUnits units;
};
std::vector<OpenDialog> openDialogs;

bool IsOpenModal(HWND dialog) {
  const WindowRecord* record = FindWindowRecord(dialog);
  return record != nullptr && record->kind == ControlKind::dialog && record->dialog.procedure != nullptr &&
         !record->dialog.ended;
}

void Forget(HWND window) {
  for (auto at = openDialogs.begin(); at != openDialogs.end(); ++at)
    if (at->window == window) {
      openDialogs.erase(at);
      return;
    }
}

}  // namespace

HWND ActiveModalDialog() {
  for (auto at = openDialogs.rbegin(); at != openDialogs.rend(); ++at)
    if (IsOpenModal(at->window)) return at->window;
  return nullptr;
}

namespace {

// Where the dialog goes, frame included: the template gives the client area in
// dialog units, relative to the owner's client area, or centred on the screen.
RECT PlaceDialog(const DialogTemplate& layout, BaseUnits units, HWND owner) {
  const RECT client = MapUnits(units, layout.x, layout.y, layout.cx, layout.cy);
  int width = client.right - client.left;
  int height = client.bottom - client.top;
  if ((layout.style & WS_CAPTION) == WS_CAPTION) {
    width += 2 * kFrameWidth;
    height += 2 * kFrameWidth + kCaptionHeight;
  }
  int x = client.left;
  int y = client.top;
  if (layout.style & DS_CENTER) {
    int screenWidth = 0;
    int screenHeight = 0;
    ScreenSize(&screenWidth, &screenHeight);
    x = (screenWidth - width) / 2;
    y = (screenHeight - height) / 2;
  } else if (const WindowRecord* ownerRecord = FindWindowRecord(owner); ownerRecord != nullptr) {
    const POINT origin = ClientOriginOnScreen(*ownerRecord);
    x += origin.x;
    y += origin.y;
  }
  return RECT{x, y, x + width, y + height};
}

// Builds the dialog hidden with its controls in template order, as a real
// dialog is built before it is shown. Null when a window cannot be made.
HWND BuildDialog(HINSTANCE instance, const DialogTemplate& layout, BaseUnits units, HWND owner, DLGPROC procedure) {
  const RECT place = PlaceDialog(layout, units, owner);
  const DWORD hiddenStyle = layout.style & ~(WS_CHILD | WS_VISIBLE);
  const HWND dialog = CreateWindowExA(layout.exStyle, kDialogClassName, layout.caption, hiddenStyle, place.left,
                                      place.top, place.right - place.left, place.bottom - place.top, owner, nullptr,
                                      instance, nullptr);
  if (dialog == nullptr) return nullptr;
  openDialogs.push_back(OpenDialog{dialog, units});
  for (WORD i = 0; i < layout.itemCount; ++i) {
    const DialogItemTemplate& item = layout.items[i];
    const RECT at = MapUnits(units, item.x, item.y, item.cx, item.cy);
    const HWND control = CreateWindowExA(item.exStyle, item.className, item.caption, item.style | WS_CHILD, at.left,
                                         at.top, at.right - at.left, at.bottom - at.top, dialog,
                                         reinterpret_cast<HMENU>(static_cast<std::intptr_t>(item.id)), instance, nullptr);
    if (control == nullptr) {
      Forget(dialog);
      DestroyWindow(dialog);
      return nullptr;
    }
  }
  FindWindowRecord(dialog)->dialog.procedure = procedure;
  return dialog;
}

// WM_INITDIALOG, then, while the dialog is still open, the focus it asked for
// and the dialog shown with its controls painted.
void InitialiseAndShow(HWND dialog, LPARAM initParam) {
  const HWND first = FirstTabStop(*FindWindowRecord(dialog));
  const LRESULT focusDefault = SendMessageA(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), initParam);
  if (!IsOpenModal(dialog)) return;
  // TRUE asks for the focus on the control named in wParam.
  if (focusDefault) SetFocus(first);
  WindowRecord* record = FindWindowRecord(dialog);
  // A modal dialog is shown whether or not its template says WS_VISIBLE.
  record->style |= WS_VISIBLE;
  ActiveWindowBackend().windowChanged(dialog);
  const std::vector<HWND> children = record->children;
  for (const HWND child : children) SendMessageA(child, WM_PAINT, 0, 0);
}

// The back end's modal loop. A loop that comes back with the dialog still open
// leaves it to the user's way out: Esc. A dialog that refuses even that is
// ended as failed, -1.
void RunModally(HWND dialog) {
  if (IsOpenModal(dialog)) ActiveWindowBackend().runModalLoop(dialog);
  if (IsOpenModal(dialog)) DeliverKey(dialog, UserKey::escape);
  if (IsOpenModal(dialog)) EndDialog(dialog, -1);
}

}  // namespace

INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC procedure, LPARAM initParam) {
  const auto* layout = static_cast<const DialogTemplate*>(FindModuleResource(instance, RT_DIALOG, templateName));
  if (layout == nullptr || procedure == nullptr) return -1;
  if (owner != nullptr && FindWindowRecord(owner) == nullptr) return -1;
  const HWND dialog = BuildDialog(instance, *layout, TemplateBaseUnits(*layout), owner, procedure);
  if (dialog == nullptr) return -1;

  // The owner takes no input while its modal dialog is open.
  HWND disabledOwner = nullptr;
  if (owner != nullptr && IsWindowEnabled(owner)) {
    EnableWindow(owner, FALSE);
    disabledOwner = owner;
  }
  InitialiseAndShow(dialog, initParam);
  RunModally(dialog);

  const WindowRecord* record = FindWindowRecord(dialog);
  const INT_PTR result = record != nullptr ? record->dialog.result : -1;
  Forget(dialog);
  if (disabledOwner != nullptr) EnableWindow(disabledOwner, TRUE);
  if (record != nullptr) DestroyWindow(dialog);
  if (disabledOwner != nullptr) SetFocus(disabledOwner);
  return result;
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
  WindowRecord* record = FindWindowRecord(dialog);
  if (record == nullptr || record->kind != ControlKind::dialog) return FALSE;
  if (!record->dialog.ended) {
    // Whoever watches the dialog's end reads it while it is still open.
    ReportDialogEnd(dialog, result);
    record = FindWindowRecord(dialog);
    if (record == nullptr || record->dialog.ended) return TRUE;
    record->dialog.ended = true;
    record->dialog.result = result;
    ActiveWindowBackend().dialogEnded(dialog);
  }
  return TRUE;
}

BOOL MapDialogRect(HWND dialog, RECT* rect) {
  if (rect == nullptr) return FALSE;
  for (const OpenDialog& open : openDialogs)
    if (open.window == dialog) {
      *rect = MapUnits(open.units, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
      return TRUE;
    }
  return FALSE;
}

HWND GetDlgItem(HWND dialog, int id) {
  const WindowRecord* record = FindWindowRecord(dialog);
  if (record == nullptr) return nullptr;
  for (const HWND child : record->children) {
    const WindowRecord* control = FindWindowRecord(child);
    if (control != nullptr && control->id == id) return child;
  }
  return nullptr;
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
  char text[16];
  if (isSigned)
    std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
  else
    std::snprintf(text, sizeof text, "%u", value);
  return SetDlgItemTextA(dialog, id, text);
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
  if (translated != nullptr) *translated = FALSE;
  char text[32];
  if (GetDlgItemTextA(dialog, id, text, sizeof text) == 0) return 0;
  char* end = nullptr;
  const long long value = std::strtoll(text, &end, 10);
  if (end == text || *end != '\0') return 0;
  if (isSigned ? (value < INT32_MIN || value > INT32_MAX) : (value < 0 || value > UINT32_MAX)) return 0;
  if (translated != nullptr) *translated = TRUE;
  return static_cast<UINT>(value);
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
  const HWND control = GetDlgItem(dialog, id);
  return control != nullptr ? SetWindowTextA(control, text) : FALSE;
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size) {
  if (buffer != nullptr && size > 0) buffer[0] = '\0';
  const HWND control = GetDlgItem(dialog, id);
  return control != nullptr ? static_cast<UINT>(GetWindowTextA(control, buffer, size)) : 0;
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  const HWND control = GetDlgItem(dialog, id);
  return control != nullptr ? SendMessageA(control, message, wParam, lParam) : 0;
}

BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
  const WindowRecord* record = FindWindowRecord(dialog);
  if (record == nullptr) return FALSE;
  const std::vector<HWND> children = record->children;
  for (const HWND child : children) {
    const int id = GetDlgCtrlID(child);
    if (id >= first && id <= last) SendMessageA(child, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  return TRUE;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT state) {
  const HWND control = GetDlgItem(dialog, id);
  if (control == nullptr) return FALSE;
  SendMessageA(control, BM_SETCHECK, state, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  return static_cast<UINT>(SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0));
}
