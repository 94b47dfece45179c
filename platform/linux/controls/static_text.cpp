// Static controls: labels, and owner-drawn panes that the parent paints into a
// surface of their own through WM_DRAWITEM.
#include "window_backend.h"
#include "window_manager.h"

namespace {

bool IsOwnerDrawn(const WindowRecord& record) { return (record.style & SS_TYPEMASK) == SS_OWNERDRAW; }

// Paints at once rather than later: there is no queue to hold a repaint.
void PaintOwnerDrawn(HWND window) {
  WindowRecord* record = FindWindowRecord(window);
  if (record == nullptr || !IsOwnerDrawn(*record) || !(record->style & WS_VISIBLE)) return;
  const HWND parent = NotifyParent(*record);
  if (parent == nullptr) return;
  DRAWITEMSTRUCT item{};
  item.CtlType = ODT_STATIC;
  item.CtlID = static_cast<UINT>(record->id);
  item.itemAction = ODA_DRAWENTIRE;
  item.itemState = (record->style & WS_DISABLED) ? ODS_DISABLED : 0;
  item.hwndItem = window;
  item.hDC = record->surface.dc;
  item.rcItem = RECT{0, 0, record->surface.width, record->surface.height};
  SendMessageA(parent, WM_DRAWITEM, static_cast<WPARAM>(record->id), reinterpret_cast<LPARAM>(&item));
  if ((record = FindWindowRecord(window)) == nullptr) return;
  ++record->surface.drawCount;
  ActiveWindowBackend().surfaceDrawn(window);
}

}  // namespace

LRESULT StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ENABLE:
    case WM_PAINT:
      PaintOwnerDrawn(window);
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}
