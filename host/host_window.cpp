/*
 * Receives the filter's sheet through a window command and the clipboard. The caller's
 * SheetDelivery travels through window creation into the window's user data, where the command
 * handler finds it, counts the command and has the clipboard bitmap written as a PNG. The caller
 * reads the outcome from that struct, since the window procedure returns 0 either way.
 */
#include "host/host_window.h"

#include <cstdlib>

#include "host/files/sheet_png.h"
#include "interface/host_interface.h"
#include "win32.h"

namespace {

constexpr char kHostWindowClass[] = "BrelvoHostMain";

SheetDelivery* DeliveryOf(HWND window) {
  return reinterpret_cast<SheetDelivery*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    const CREATESTRUCTA* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    return 0;
  }
  if (message == WM_COMMAND && LOWORD(wParam) == kHostCommandTakeSheet) {
    SheetDelivery* delivery = DeliveryOf(window);
    // Null until WM_CREATE has stored the pointer, or when the window was created without a
    // delivery.
    if (delivery != nullptr) {
      ++delivery->commandsReceived;
      TakeSheetFromClipboard(window, *delivery);
    }
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

int RegisterHostWindowClass() {
  static ATOM atom = 0;
  // One registration serves every later window, as registering the same name twice fails; after a
  // failure atom stays 0 and the next call tries again.
  if (atom != 0) return 1;
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = HostWindowProc;
  windowClass.lpszClassName = kHostWindowClass;
  atom = RegisterClassA(&windowClass);
  return atom != 0 ? 1 : 0;
}

}  // namespace

HWND CreateHostWindow(SheetDelivery* delivery) {
  if (RegisterHostWindowClass() == 0) return nullptr;
  return CreateWindowExA(0, kHostWindowClass, "brelvo", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 640,
                         480, nullptr, nullptr, nullptr, delivery);
}

void DestroyHostWindow(HWND window) {
  if (window != nullptr) DestroyWindow(window);
}

void ReleaseClipboardContents() {
  if (OpenClipboard(nullptr) == FALSE) return;
  EmptyClipboard();
  CloseClipboard();
}

int TakeSheetFromClipboard(HWND window, SheetDelivery& delivery) {
  // Cleared first, so a failed take after an earlier good one does not still read as written.
  delivery.written = 0;
  if (OpenClipboard(window) == FALSE) {
    delivery.error = "the clipboard could not be opened to take the sheet";
    return 0;
  }
  // The clipboard owns this handle: it is not deleted here, and its pixels are read before
  // CloseClipboard.
  const HBITMAP bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
  DIBSECTION section{};
  if (bitmap == nullptr) {
    delivery.error = "the filter sent its command, but there is no bitmap on the clipboard";
  } else if (GetObjectA(bitmap, sizeof section, &section) != static_cast<int>(sizeof section) ||
             section.dsBm.bmBits == nullptr || section.dsBm.bmBitsPixel != 32) {
    delivery.error = "the bitmap on the clipboard is not a 32-bit sheet";
  } else {
    delivery.width = section.dsBm.bmWidth;
    delivery.height = section.dsBm.bmHeight;
    // A positive biHeight means the rows are stored bottom first.
    const SheetPixels sheet{section.dsBm.bmWidth, section.dsBm.bmHeight, section.dsBm.bmWidthBytes,
                            section.dsBmih.biHeight > 0, static_cast<const std::uint8_t*>(section.dsBm.bmBits)};
    delivery.written = WriteSheetPng(sheet, delivery.scale, delivery.sheetPath, delivery.error,
                                     delivery.nameChosen ? ResultName::chosen : ResultName::given);
    // A failed scaling leaves its message here, so delivery.error and written still describe the
    // file alone.
    std::string unshown;
    if (delivery.written != 0 && delivery.keepPicture) {
      ScaleSheetToRgb(sheet, delivery.scale, delivery.picture, unshown);
    }
  }
  CloseClipboard();
  return delivery.written;
}
