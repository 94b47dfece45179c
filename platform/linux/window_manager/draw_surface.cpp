// The drawing surfaces of owner-drawn controls: a 32-bit top-down section in a
// memory context, so the control's picture stays readable after it is drawn.
#include "win32_gdi.h"
#include "window_manager.h"

bool CreateDrawSurface(WindowRecord& record) {
  DrawSurface& surface = record.surface;
  surface.width = record.rect.right - record.rect.left;
  surface.height = record.rect.bottom - record.rect.top;
  // An empty control draws nothing and needs no pixels.
  if (surface.width <= 0 || surface.height <= 0) return true;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = surface.width;
  info.bmiHeader.biHeight = -surface.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  surface.dc = CreateCompatibleDC(nullptr);
  if (surface.dc == nullptr) return false;
  void* bits = nullptr;
  surface.bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (surface.bitmap == nullptr) return false;
  surface.previous = SelectObject(surface.dc, surface.bitmap);
  if (surface.previous == nullptr) return false;
  surface.pixels = static_cast<std::uint32_t*>(bits);
  return true;
}

void ReleaseDrawSurface(WindowRecord& record) {
  DrawSurface& surface = record.surface;
  if (surface.dc != nullptr && surface.previous != nullptr) SelectObject(surface.dc, surface.previous);
  if (surface.bitmap != nullptr) DeleteObject(surface.bitmap);
  if (surface.dc != nullptr) DeleteDC(surface.dc);
  surface = DrawSurface{};
}
