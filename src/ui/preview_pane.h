// The preview pane of the Configure dialog: drawing at ratio 1 or 2, panning
// with the bars, the left button and the wheel. It only draws: the size
// feedback beside it is brought up to date by the option changes.
#pragma once

#include <cstdint>

#include "win32.h"

struct PreviewView {
  std::int32_t ratio;           // 2 with "2x" checked, else 1
  std::int32_t lastDrawnRatio;  // ratio of the previous drawing
  std::int32_t paneWidth;
  std::int32_t paneHeight;
  std::int32_t hpos;  // image column at the pane's left edge
  std::int32_t vpos;  // image row, from the top, at the pane's top edge
  std::int32_t hmax;
  std::int32_t vmax;
  std::int32_t xOffset;  // 0 or minus half the margin of a narrower image
  std::int32_t yOffset;
  std::int32_t destWidth;
  std::int32_t destHeight;
  bool dragging;
  std::int32_t anchorX;  // screen position of the last drag step
  std::int32_t anchorY;
};

extern PreviewView previewView;

// The view as a dialog opens: no pan, no drag, and the first drawing clears
// the pane.
void ResetPreviewPane();

// WM_DRAWITEM of the pane. FALSE (nothing drawn) until previewReady.
BOOL DrawPreview(HWND dialog, const DRAWITEMSTRUCT* item);

// WM_HSCROLL from 1013 and WM_VSCROLL from 1014.
BOOL ScrollPreview(HWND dialog, HWND bar, WPARAM wParam);

// The mouse messages that reach the dialog over the pane or its background.
BOOL PreviewLeftButtonDown(HWND dialog);
BOOL PreviewMouseMove(HWND dialog);
BOOL PreviewLeftButtonUp(HWND dialog);
BOOL PreviewWheel(HWND dialog, WPARAM wParam);
BOOL PreviewMiddleButtonDown(HWND dialog);
BOOL PreviewRightButtonDown(HWND dialog);
