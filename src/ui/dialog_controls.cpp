// The flag, the bar record and the repaint shared by the dialog and its pane.
#include "ui/dialog_controls.h"

#include "res/resource_ids.h"

bool previewReady = false;

namespace {

// One record for every bar update of the dialog, the pan bars' too; no page
// size, so no thumb is proportional.
SCROLLINFO barInfo{};

}  // namespace

void SetBar(HWND bar, UINT mask, int maximum, int position) {
  barInfo.cbSize = sizeof barInfo;
  barInfo.fMask = mask;
  barInfo.nMin = 0;
  barInfo.nMax = maximum;
  barInfo.nPos = position;
  SetScrollInfo(bar, SB_CTL, &barInfo, TRUE);
}

void RedrawPreview(HWND dialog) { SendDlgItemMessageA(dialog, IDC_PREVIEW_PANE, WM_ENABLE, TRUE, 0); }
