// The drawing surfaces of owner-drawn controls: a 32-bit top-down section in a
// memory context, so the control's picture stays readable after it is drawn.
#include "platform/win32_gdi.h"
#include "platform/window_manager.h"

void CreateDrawSurface(WindowRecord& record) {
  DrawSurface& surface = record.surface;
  surface.width = record.rect.right - record.rect.left;
  surface.height = record.rect.bottom - record.rect.top;
  if (surface.width <= 0 || surface.height <= 0) return;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = surface.width;
  info.bmiHeader.biHeight = -surface.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  surface.dc = CreateCompatibleDC(nullptr);
  if (surface.dc == nullptr) return;
  void* bits = nullptr;
  surface.bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (surface.bitmap == nullptr) {
    // Without a surface the control still gets its WM_DRAWITEM; drawing into
    // the bare context changes nothing.
    return;
  }
  surface.previous = SelectObject(surface.dc, surface.bitmap);
  surface.pixels = static_cast<std::uint32_t*>(bits);
}

void ReleaseDrawSurface(WindowRecord& record) {
  DrawSurface& surface = record.surface;
  if (surface.dc != nullptr && surface.previous != nullptr) SelectObject(surface.dc, surface.previous);
  if (surface.bitmap != nullptr) DeleteObject(surface.bitmap);
  if (surface.dc != nullptr) DeleteDC(surface.dc);
  surface = DrawSurface{};
}
