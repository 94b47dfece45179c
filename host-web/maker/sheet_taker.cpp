/*
 * Creates a window that receives the filter's command and copies the 32-bit bitmap on the
 * clipboard into the caller's TakenSheet. The creation parameter carries the TakenSheet pointer
 * into the window's user data, where later commands find it. A command that yields no sheet leaves
 * its reason in error.
 */
#include "host-web/maker/sheet_taker.h"

#include <cstring>

#include "interface/host_interface.h"

namespace {

constexpr char kTakerClass[] = "BrelvoWebHost";

TakenSheet* SheetOf(HWND window) { return reinterpret_cast<TakenSheet*>(GetWindowLongPtrA(window, GWLP_USERDATA)); }

// The filter's sheets hold black and white only; anything else is no sheet.
int CopyBilevel(const DIBSECTION& section, TakenSheet& sheet) {
  const int width = section.dsBm.bmWidth;
  const int height = section.dsBm.bmHeight;
  // A positive biHeight means the bottom row is stored first: with height 3, y 0 reads stored row
  // 2.
  const bool bottomUp = section.dsBmih.biHeight > 0;
  const auto* bits = static_cast<const std::uint8_t*>(section.dsBm.bmBits);
  sheet.white.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = bits + static_cast<std::size_t>(bottomUp ? height - 1 - y : y) *
                                         static_cast<std::size_t>(section.dsBm.bmWidthBytes);
    for (int x = 0; x < width; ++x) {
      std::uint32_t pixel;
      std::memcpy(&pixel, row + 4 * x, sizeof pixel);
      // The fourth byte of a 32-bit pixel is not colour, so it is masked off before the
      // comparison.
      pixel &= 0xFFFFFFu;
      if (pixel != 0 && pixel != 0xFFFFFFu) {
        sheet.error = "the sheet on the clipboard holds colours other than black and white";
        // An empty white is how brelvo_run_filter tells that no sheet was taken, so a half-filled
        // one must not stay.
        sheet.white.clear();
        return 0;
      }
      sheet.white[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x] = pixel != 0 ? 1 : 0;
    }
  }
  sheet.width = width;
  sheet.height = height;
  return 1;
}

void TakeSheet(HWND window, TakenSheet& sheet) {
  ++sheet.commandsReceived;
  if (OpenClipboard(window) == FALSE) {
    sheet.error = "the clipboard could not be opened to take the sheet";
    return;
  }
  // The clipboard owns this handle: it is not deleted here, and its pixels are copied before
  // CloseClipboard.
  const HBITMAP bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
  DIBSECTION section{};
  if (bitmap == nullptr) {
    // For a bitmap that is not a DIB section, GetObjectA fills in just a BITMAP and returns that
    // smaller size, so the comparison turns it down.
    sheet.error = "the filter sent its command, but there is no bitmap on the clipboard";
  } else if (GetObjectA(bitmap, sizeof section, &section) != static_cast<int>(sizeof section) ||
             section.dsBm.bmBits == nullptr || section.dsBm.bmBitsPixel != 32) {
    sheet.error = "the bitmap on the clipboard is not a 32-bit sheet";
  } else {
    CopyBilevel(section, sheet);
  }
  CloseClipboard();
}

LRESULT CALLBACK TakerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    const CREATESTRUCTA* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    return 0;
  }
  if (message == WM_COMMAND && LOWORD(wParam) == kHostCommandTakeSheet) {
    // The pointer is null until WM_CREATE has stored it.
    if (TakenSheet* sheet = SheetOf(window); sheet != nullptr) TakeSheet(window, *sheet);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

HWND CreateSheetTaker(TakenSheet* sheet) {
  static ATOM atom = 0;
  // The class is registered once per process; after a failure atom stays 0, so the next call tries
  // again.
  if (atom == 0) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = TakerProc;
    windowClass.lpszClassName = kTakerClass;
    atom = RegisterClassA(&windowClass);
    if (atom == 0) return nullptr;
  }
  return CreateWindowExA(0, kTakerClass, "brelvo", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 640, 480,
                         nullptr, nullptr, nullptr, sheet);
}

void ReleaseClipboardSheet() {
  // If the clipboard cannot be opened, its contents stay as they are.
  if (OpenClipboard(nullptr) == FALSE) return;
  EmptyClipboard();
  CloseClipboard();
}
