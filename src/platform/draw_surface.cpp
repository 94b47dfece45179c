// The drawing surfaces of owner-drawn controls.
#include <cstdlib>

#include "platform/window_manager.h"

void CreateDrawSurface(WindowRecord& record) {
  DrawSurface& surface = record.surface;
  surface.width = record.rect.right - record.rect.left;
  surface.height = record.rect.bottom - record.rect.top;
}

void ReleaseDrawSurface(WindowRecord& record) { record.surface = DrawSurface{}; }
