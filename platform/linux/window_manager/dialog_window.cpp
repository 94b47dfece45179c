// The window procedure of dialogs: the dialog procedure first, then the
// default handling.
#include "window_manager.h"

LRESULT DialogWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const WindowRecord* record = FindWindowRecord(window);
  if (record == nullptr) return 0;
  const DLGPROC procedure = record->dialog.procedure;
  if (procedure != nullptr) {
    const INT_PTR handled = procedure(window, message, wParam, lParam);
    if (handled) return handled;
  }
  switch (message) {
    case WM_INITDIALOG:
      return 0;
    case WM_CLOSE:
      // Closing a dialog is cancelling it.
      SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(window, IDCANCEL)));
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}
