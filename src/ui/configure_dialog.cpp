// The Configure dialog procedure: the option controls and what their changes
// bring about.
#include "ui/configure_dialog.h"

#include "jpeg/compress_host_image.h"
#include "jpeg/decode_preview_jpeg.h"
#include "settings/filter_settings.h"
#include "state/filter_state.h"
#include "ui/dialog_controls.h"
#include "ui/preview_pane.h"
#include "ui/size_feedback.h"

namespace {

// The bars, told apart by the handle that comes with their scroll messages.
HWND qualityBar = nullptr;
HWND horizontalPanBar = nullptr;
HWND verticalPanBar = nullptr;
HWND smoothingBar = nullptr;
HWND versionBar = nullptr;

constexpr const char* kLevelTexts[] = {"Level-L(7%)", "Level-M(15%)", "Level-Q(25%)", "Level-H(30%)"};

// The version number for an index. Added in 32 unsigned bits, so that an index
// from a damaged settings file wraps as a number instead of overflowing.
UINT VersionShown(std::int32_t versionIndex) { return static_cast<UINT>(versionIndex) + 1u; }

// The sampling radio to check, added in 32 unsigned bits for the same reason: a
// damaged value names an id outside the three, so none is checked.
int SamplingRadio(std::int32_t sampling) {
  return static_cast<int>(static_cast<UINT>(IDC_SAMPLING_444) + static_cast<UINT>(sampling));
}

// The JPEG options of the last compression and decode that both went through.
// A notification that leaves every one of them as it was (the end-of-scroll
// message, a thumb let go where it was taken, a radio clicked again) would
// only make the same file and picture once more.
struct JpegOptions {
  std::int32_t quality;
  std::int32_t sampling;
  std::int32_t progressive;
  std::int32_t smoothing;
  std::int32_t grayscale;
  std::int32_t protect;
};
JpegOptions lastCompressed{};
bool lastCompressedWhole = false;

JpegOptions CurrentJpegOptions() {
  return JpegOptions{filterSettings.quality,   filterSettings.sampling,  filterSettings.progressive,
                     filterSettings.smoothing, filterSettings.grayscale, filterSettings.protect};
}

bool SameJpegOptions(const JpegOptions& a, const JpegOptions& b) {
  return a.quality == b.quality && a.sampling == b.sampling && a.progressive == b.progressive &&
         a.smoothing == b.smoothing && a.grayscale == b.grayscale && a.protect == b.protect;
}

void RecompressAndDecode() {
  // A file there that this run could not write is not the picture the user
  // would get: the fields show a JPEG of 0 bytes rather than its size, and
  // the pane keeps what it showed. After a failed decode the pane shows what
  // the buffer then holds. A failed pair is not remembered, so the next
  // notification tries again.
  lastCompressedWhole = false;
  if (CompressHostImage() == 0) {
    filterState.jpegLength = 0;
    return;
  }
  const int decoded = DecodePreviewJpeg();
  lastCompressed = CurrentJpegOptions();
  lastCompressedWhole = decoded == 1;
}

void RecompressIfChanged() {
  if (lastCompressedWhole && SameJpegOptions(lastCompressed, CurrentJpegOptions())) return;
  RecompressAndDecode();
}

// Every change of an option or of the JPEG ends here: the fields take the new
// figures, then the pane shows the picture.
void ShowChange(HWND dialog) {
  if (previewReady) UpdateSizeFeedback(dialog);
  RedrawPreview(dialog);
}

// RecomputePreview's steps; only the Preview button insists on compressing.
BOOL Recompute(HWND dialog, bool always) {
  ReadOptionControls(dialog);
  EnableWindow(GetDlgItem(dialog, IDC_PREVIEW_BUTTON), FALSE);
  if (always) {
    RecompressAndDecode();
  } else {
    RecompressIfChanged();
  }
  SetFocus(GetDlgItem(dialog, IDOK));
  EnableWindow(GetDlgItem(dialog, IDC_PREVIEW_BUTTON), TRUE);
  previewReady = true;
  ShowChange(dialog);
  return TRUE;
}

BOOL InitialiseDialog(HWND dialog) {
  previewReady = false;
  ResetPreviewPane();

  SetDlgItemInt(dialog, IDC_QUALITY_EDIT, static_cast<UINT>(filterSettings.quality), TRUE);
  SetDlgItemInt(dialog, IDC_SMOOTHING_EDIT, static_cast<UINT>(filterSettings.smoothing), TRUE);
  SetDlgItemInt(dialog, IDC_VERSION_EDIT, VersionShown(filterSettings.versionIndex), TRUE);

  qualityBar = GetDlgItem(dialog, IDC_QUALITY_BAR);
  horizontalPanBar = GetDlgItem(dialog, IDC_HORIZONTAL_PAN);
  verticalPanBar = GetDlgItem(dialog, IDC_VERTICAL_PAN);
  smoothingBar = GetDlgItem(dialog, IDC_SMOOTHING_BAR);
  versionBar = GetDlgItem(dialog, IDC_VERSION_BAR);

  for (const char* text : kLevelTexts)
    SendDlgItemMessageA(dialog, IDC_LEVEL_LIST, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  SendDlgItemMessageA(dialog, IDC_LEVEL_LIST, CB_SETCURSEL, static_cast<WPARAM>(filterSettings.levelIndex), 0);

  SetBar(qualityBar, SIF_RANGE | SIF_POS, 100, filterSettings.quality);
  SetBar(smoothingBar, SIF_RANGE | SIF_POS, 100, filterSettings.smoothing);
  SetBar(versionBar, SIF_RANGE | SIF_POS, 39, filterSettings.versionIndex);

  CheckRadioButton(dialog, IDC_SAMPLING_444, IDC_SAMPLING_420, SamplingRadio(filterSettings.sampling));
  // The preview always opens at ratio 1, whatever was chosen before.
  CheckRadioButton(dialog, IDC_RATIO_1X, IDC_RATIO_2X, IDC_RATIO_1X);

  CheckDlgButton(dialog, IDC_PROTECT, filterSettings.protect == 1 ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_GRAYSCALE, filterSettings.grayscale == 1 ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_PROGRESSIVE, filterSettings.progressive == 1 ? BST_CHECKED : BST_UNCHECKED);

  // This dialog's first preview is always made, whatever an earlier one knew.
  lastCompressedWhole = false;
  // Comes back as WM_COMMAND from the Preview button: the first preview is
  // computed before the dialog is shown.
  SendDlgItemMessageA(dialog, IDC_PREVIEW_BUTTON, BM_CLICK, 0, 0);
  return TRUE;
}

BOOL HandleCommand(HWND dialog, WPARAM wParam) {
  if (HIWORD(wParam) == CBN_SELCHANGE) {
    // Only the level list sends code 1 here.
    const LRESULT selection = SendDlgItemMessageA(dialog, IDC_LEVEL_LIST, CB_GETCURSEL, 0, 0);
    if (selection != CB_ERR) filterSettings.levelIndex = static_cast<std::int32_t>(selection);
    ShowChange(dialog);
    return TRUE;
  }
  switch (LOWORD(wParam)) {
    case IDOK:
      ReadOptionControls(dialog);
      EndDialog(dialog, 1);
      return TRUE;
    case IDCANCEL:
      RemoveFileAt(filterState.tempJpegPath);
      EndDialog(dialog, 0);
      return TRUE;
    case IDC_SAMPLING_444:
    case IDC_SAMPLING_422:
    case IDC_SAMPLING_420:
    case IDC_PROTECT:
    case IDC_GRAYSCALE:
    case IDC_PROGRESSIVE:
      return Recompute(dialog, false);
    case IDC_PREVIEW_BUTTON:
      return RecomputePreview(dialog);
    case IDC_RATIO_1X:
    case IDC_RATIO_2X:
      RedrawPreview(dialog);
      return TRUE;
    default:
      return FALSE;
  }
}

// The three option bars: the value steps, is stored at once and shown.
BOOL ScrollOption(HWND dialog, HWND bar, WPARAM wParam) {
  std::int32_t* value = &filterSettings.quality;
  std::int32_t maximum = 100;
  int edit = IDC_QUALITY_EDIT;
  if (bar == smoothingBar) {
    value = &filterSettings.smoothing;
    edit = IDC_SMOOTHING_EDIT;
  } else if (bar == versionBar) {
    value = &filterSettings.versionIndex;
    maximum = 39;
    edit = IDC_VERSION_EDIT;
  }
  const std::int32_t thumb = HIWORD(wParam);
  switch (LOWORD(wParam)) {
    case SB_LINELEFT:
      if (*value > 0) --*value;
      break;
    case SB_LINERIGHT:
      if (*value < maximum) ++*value;
      break;
    case SB_PAGELEFT:
      *value = *value > 5 ? *value - 5 : 0;
      break;
    case SB_PAGERIGHT:
      *value = *value < maximum - 5 ? *value + 5 : maximum;
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      *value = thumb;
      break;
    default:
      break;
  }
  SetBar(bar, SIF_POS, maximum, *value);
  SetDlgItemInt(dialog, edit, bar == versionBar ? VersionShown(*value) : static_cast<UINT>(*value), TRUE);
  if (bar != versionBar) RecompressIfChanged();
  ShowChange(dialog);
  return TRUE;
}

}  // namespace

void ReadOptionControls(HWND dialog) {
  if (IsDlgButtonChecked(dialog, IDC_SAMPLING_444) == BST_CHECKED) filterSettings.sampling = 0;
  if (IsDlgButtonChecked(dialog, IDC_SAMPLING_422) == BST_CHECKED) filterSettings.sampling = 1;
  if (IsDlgButtonChecked(dialog, IDC_SAMPLING_420) == BST_CHECKED) filterSettings.sampling = 2;
  filterSettings.progressive = IsDlgButtonChecked(dialog, IDC_PROGRESSIVE) == BST_CHECKED ? 1 : 0;
  filterSettings.grayscale = IsDlgButtonChecked(dialog, IDC_GRAYSCALE) == BST_CHECKED ? 1 : 0;
  filterSettings.protect = IsDlgButtonChecked(dialog, IDC_PROTECT) == BST_CHECKED ? 1 : 0;
}

BOOL RecomputePreview(HWND dialog) { return Recompute(dialog, true); }

INT_PTR CALLBACK ConfigureDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      return InitialiseDialog(dialog);
    case WM_COMMAND:
      return HandleCommand(dialog, wParam);
    case WM_HSCROLL: {
      const HWND bar = reinterpret_cast<HWND>(lParam);
      if (bar == nullptr) return FALSE;
      if (bar == qualityBar || bar == smoothingBar || bar == versionBar) return ScrollOption(dialog, bar, wParam);
      if (bar == horizontalPanBar) return ScrollPreview(dialog, bar, wParam);
      return FALSE;
    }
    case WM_VSCROLL:
      if (lParam != 0 && reinterpret_cast<HWND>(lParam) == verticalPanBar) return ScrollPreview(dialog, verticalPanBar, wParam);
      return FALSE;
    case WM_DRAWITEM:
      return DrawPreview(dialog, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    case WM_LBUTTONDOWN:
      return PreviewLeftButtonDown(dialog);
    case WM_MOUSEMOVE:
      return PreviewMouseMove(dialog);
    case WM_LBUTTONUP:
      return PreviewLeftButtonUp(dialog);
    case WM_RBUTTONDOWN:
      return PreviewRightButtonDown(dialog);
    case WM_RBUTTONUP:
      return TRUE;
    case WM_MBUTTONDOWN:
      return PreviewMiddleButtonDown(dialog);
    case WM_MOUSEWHEEL:
      return PreviewWheel(dialog, wParam);
    default:
      return FALSE;
  }
}
