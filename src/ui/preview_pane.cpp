// The preview pane: drawing and panning.
#include "ui/preview_pane.h"

#include "res/resource_ids.h"
#include "state/filter_state.h"
#include "ui/dialog_controls.h"

// Draws the JPEG picture into the pane and turns scroll, drag and wheel messages into a pan
// position, all through this one shared view. DrawPreview derives the limits hmax and vmax from
// the pane size, image size and ratio; the input handlers work with the limits of the last
// drawing. They change hpos or vpos and ask for a repaint, and the next drawing clamps both again.
// ResetPreviewPane must run as each dialog opens, since the view outlives the dialog.
PreviewView previewView{};

namespace {

constexpr std::int32_t kWheelStep = 10;

static_assert(sizeof(ImageBufferInfo) == sizeof(BITMAPINFO), "imageInfo is a bitmap header and one colour");

std::int32_t CheckedRatio(HWND dialog) { return IsDlgButtonChecked(dialog, IDC_RATIO_2X) == BST_CHECKED ? 2 : 1; }

// The upper limit is applied first, so a negative maximum still yields 0.
std::int32_t Clamp(std::int32_t value, std::int32_t maximum) {
  if (value > maximum) value = maximum;
  if (value < 0) value = 0;
  return value;
}

void SetPanBar(HWND dialog, int id, UINT mask, std::int32_t maximum, std::int32_t position) {
  SetBar(GetDlgItem(dialog, id), mask, maximum, position);
}

void SetPanPositions(HWND dialog) {
  SetPanBar(dialog, IDC_HORIZONTAL_PAN, SIF_POS, previewView.hmax, previewView.hpos);
  SetPanBar(dialog, IDC_VERTICAL_PAN, SIF_POS, previewView.vmax, previewView.vpos);
}

// The cursor position and whether it lies on the pane.
bool CursorOnPane(HWND dialog, POINT* cursor) {
  // Both the cursor and the window rectangle are in screen coordinates, so no conversion is
  // needed. PtInRect leaves out the right and bottom edges.
  GetCursorPos(cursor);
  RECT pane{};
  GetWindowRect(GetDlgItem(dialog, IDC_PREVIEW_PANE), &pane);
  return PtInRect(&pane, *cursor) != FALSE;
}

void SetGrabCursor() { SetCursor(LoadCursorA(filterState.moduleHandle, MAKEINTRESOURCE(IDR_GRAB_CURSOR))); }

}  // namespace

BOOL DrawPreview(HWND dialog, const DRAWITEMSTRUCT* item) {
  if (!previewReady || item == nullptr) return FALSE;
  PreviewView& view = previewView;

  view.paneWidth = item->rcItem.right - item->rcItem.left;
  view.paneHeight = item->rcItem.bottom - item->rcItem.top;

  view.ratio = CheckedRatio(dialog);
  // A picture drawn at 2x can leave pixels in what is the margin at 1x, and the blit below does
  // not cover the margin. The background is therefore refilled when the ratio changes, and only
  // then.
  if (view.ratio != view.lastDrawnRatio)
    FillRect(item->hDC, &item->rcItem, reinterpret_cast<HBRUSH>(static_cast<std::intptr_t>(COLOR_BTNFACE + 1)));
  view.lastDrawnRatio = view.ratio;

  // The pane shows paneWidth / ratio image columns. An image 1000 wide in a pane of 400 gives hmax
  // 600 at ratio 1 and 800 at ratio 2; a negative result means that the whole image fits, and
  // becomes 0.
  view.hmax = filterState.imageWidth - view.paneWidth / view.ratio;
  view.vmax = filterState.imageHeight - view.paneHeight / view.ratio;
  if (view.hmax < 0) view.hmax = 0;
  if (view.vmax < 0) view.vmax = 0;

  const std::int32_t magnifiedWidth = filterState.imageWidth * view.ratio;
  const std::int32_t magnifiedHeight = filterState.imageHeight * view.ratio;
  // An image of 300 in a pane of 400 gives -50. The offset is subtracted from the pane's edge when
  // drawing, so the picture starts 50 pixels in and is centred.
  view.xOffset = magnifiedWidth < view.paneWidth ? (magnifiedWidth - view.paneWidth) / 2 : 0;
  view.yOffset = magnifiedHeight < view.paneHeight ? (magnifiedHeight - view.paneHeight) / 2 : 0;

  // A return from 2x to 1x lowers the limits: with the figures above, an hpos of 700 becomes 600.
  // This also bounds a thumb position, which ScrollPreview stores as it comes.
  view.hpos = Clamp(view.hpos, view.hmax);
  view.vpos = Clamp(view.vpos, view.vmax);

  view.destWidth = view.xOffset != 0 ? magnifiedWidth : view.paneWidth;
  view.destHeight = view.yOffset != 0 ? magnifiedHeight : view.paneHeight;

  SetPanBar(dialog, IDC_HORIZONTAL_PAN, SIF_RANGE | SIF_POS, view.hmax, view.hpos);
  SetPanBar(dialog, IDC_VERTICAL_PAN, SIF_RANGE | SIF_POS, view.vmax, view.vpos);

  // The source is bottom-up: a source y of vmax - vpos puts image row vpos,
  // counted from the top, at the pane's top edge.
  StretchDIBits(item->hDC, item->rcItem.left - view.xOffset, item->rcItem.top - view.yOffset, view.destWidth,
                view.destHeight, view.hpos, view.vmax - view.vpos, view.destWidth / view.ratio,
                view.destHeight / view.ratio, filterState.imageBuffer,
                reinterpret_cast<const BITMAPINFO*>(&filterState.imageInfo), DIB_RGB_COLORS, SRCCOPY);
  return TRUE;
}

void ResetPreviewPane() {
  previewView.hpos = 0;
  previewView.vpos = 0;
  // The dialog opens at ratio 1, so a 2 here differs from it and makes the first drawing fill the
  // background.
  previewView.lastDrawnRatio = 2;
  // A dialog that ended with the left button still held on the pane never saw
  // its release; without this the next dialog would pan on every mouse move.
  previewView.dragging = false;
}

BOOL ScrollPreview(HWND dialog, HWND bar, WPARAM wParam) {
  const bool horizontal = bar == GetDlgItem(dialog, IDC_HORIZONTAL_PAN);
  std::int32_t& position = horizontal ? previewView.hpos : previewView.vpos;
  const std::int32_t maximum = horizontal ? previewView.hmax : previewView.vmax;
  switch (LOWORD(wParam)) {
    case SB_LINELEFT:
    // A page click moves by a single image pixel, as an arrow click does.
    case SB_PAGELEFT:
      if (position > 0) --position;
      break;
    case SB_LINERIGHT:
    case SB_PAGERIGHT:
      if (position < maximum) ++position;
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      position = HIWORD(wParam);
      break;
    default:
      break;
  }
  SetPanBar(dialog, horizontal ? IDC_HORIZONTAL_PAN : IDC_VERTICAL_PAN, SIF_POS, maximum, position);
  RedrawPreview(dialog);
  return TRUE;
}

BOOL PreviewLeftButtonDown(HWND dialog) {
  if (!previewReady) return FALSE;
  POINT cursor{};
  if (!CursorOnPane(dialog, &cursor)) return FALSE;
  previewView.anchorX = cursor.x;
  previewView.anchorY = cursor.y;
  previewView.dragging = true;
  // With the capture the dialog keeps getting mouse moves, and the button's release, after the
  // cursor has left the window. PreviewLeftButtonUp gives it back.
  SetCapture(dialog);
  SetGrabCursor();
  return TRUE;
}

BOOL PreviewMouseMove(HWND dialog) {
  if (!previewReady) return FALSE;
  POINT cursor{};
  if (CursorOnPane(dialog, &cursor)) SetGrabCursor();
  if (!previewView.dragging) return FALSE;
  // A step of 7 screen pixels pans 7 image pixels at ratio 1 and 3 at ratio 2.
  const std::int32_t ratio = CheckedRatio(dialog);
  GetCursorPos(&cursor);
  // Truncated toward zero; the remainder is dropped with the anchor's move.
  const std::int32_t dx = (previewView.anchorX - cursor.x) / ratio;
  const std::int32_t dy = (previewView.anchorY - cursor.y) / ratio;
  previewView.vpos = Clamp(previewView.vpos + dy, previewView.vmax);
  previewView.hpos = Clamp(previewView.hpos + dx, previewView.hmax);
  previewView.anchorX = cursor.x;
  previewView.anchorY = cursor.y;
  SetPanPositions(dialog);
  RedrawPreview(dialog);
  return TRUE;
}

BOOL PreviewLeftButtonUp(HWND) {
  // A release that ends no drag of the pane is left unhandled, and the capture is not touched.
  if (!previewView.dragging) return FALSE;
  ReleaseCapture();
  previewView.dragging = false;
  return TRUE;
}

BOOL PreviewWheel(HWND dialog, WPARAM wParam) {
  // HIWORD is unsigned, so the cast restores the sign: 0xFF88 becomes -120. Only the sign counts
  // below; the size of the turn does not change the step.
  const std::int16_t delta = static_cast<std::int16_t>(HIWORD(wParam));
  const bool horizontal = (LOWORD(wParam) & MK_SHIFT) != 0;
  std::int32_t& position = horizontal ? previewView.hpos : previewView.vpos;
  const std::int32_t maximum = horizontal ? previewView.hmax : previewView.vmax;
  // The last step is shortened to land on the limit: from 600 with a maximum of 605 the position
  // becomes 605, not 610.
  if (delta > 0)
    position = position >= kWheelStep ? position - kWheelStep : 0;
  else if (delta < 0)
    position = position <= maximum - kWheelStep ? position + kWheelStep : maximum;
  SetPanPositions(dialog);
  RedrawPreview(dialog);
  return TRUE;
}

BOOL PreviewMiddleButtonDown(HWND dialog) {
  const bool twoTimes = IsDlgButtonChecked(dialog, IDC_RATIO_2X) == BST_CHECKED;
  // Only the radio buttons change here; DrawPreview reads the new ratio from them.
  CheckRadioButton(dialog, IDC_RATIO_1X, IDC_RATIO_2X, twoTimes ? IDC_RATIO_1X : IDC_RATIO_2X);
  RedrawPreview(dialog);
  return TRUE;
}

BOOL PreviewRightButtonDown(HWND dialog) {
  // The click comes back as the Preview button's WM_COMMAND, so the picture is compressed again
  // even if no option has changed.
  SendDlgItemMessageA(dialog, IDC_PREVIEW_BUTTON, BM_CLICK, 0, 0);
  return TRUE;
}
