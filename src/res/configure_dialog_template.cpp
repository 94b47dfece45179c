// Dialog template 104, "Configure": the dialog and its controls in tab order.
// The one place the dialog is written: the Windows build writes its resource
// script's dialog from this data (tools/write_dialog_script.cpp).
#include <array>

#include "res/resource_ids.h"
#include "res/resources.h"
#include "win32.h"

namespace {

// A control created without WS_VISIBLE would stay hidden until some code showed it, so every entry
// below starts from this pair.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// These are extended styles, so they belong in the entry's second style field, after the ordinary
// style. The right alignment suits the short numeric boxes; the block count gets the same look
// from ES_RIGHT in its ordinary style.
constexpr DWORD kReadOnlyEdge = WS_EX_STATICEDGE | WS_EX_RIGHT;

// Order matters here beyond the tab sequence. A WS_GROUP entry opens a group that runs to the next
// WS_GROUP entry, and automatic radio buttons clear each other only within their group. The three
// sampling buttons are therefore closed off by the "Sampling Factor" box after them, and 1x and 2x
// by the "Ratio" box; an entry moved in between can change which buttons belong together. The
// scroll bars have no WS_TABSTOP, so Tab skips them. The last four numbers are x, y, width and
// height in dialog units: the preview pane spans 168 to 312 across, exactly where the vertical pan
// bar begins.
constexpr auto items = std::to_array<DialogItemTemplate>({
    {IDOK, "BUTTON", "OK", kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 330, 150, 50, 14},
    {IDC_SAMPLING_444, "BUTTON", "4:4-Best Quality", kChild | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 0, 16, 21, 73, 10},
    {IDC_SAMPLING_422, "BUTTON", "4:2-Balanced", kChild | BS_AUTORADIOBUTTON | WS_TABSTOP, 0, 16, 31, 62, 10},
    {IDC_SAMPLING_420, "BUTTON", "4:1-Best Compress", kChild | BS_AUTORADIOBUTTON | WS_TABSTOP, 0, 16, 41, 74, 10},
    {IDC_STATIC, "BUTTON", "Sampling Factor", kChild | BS_GROUPBOX | WS_GROUP, 0, 12, 12, 84, 42},
    {IDC_GRAYSCALE, "BUTTON", "Grayscale", kChild | BS_AUTOCHECKBOX | WS_TABSTOP, 0, 102, 30, 42, 10},
    {IDC_QUALITY_EDIT, "EDIT", "", kChild | ES_NUMBER | ES_READONLY | WS_TABSTOP, kReadOnlyEdge, 126, 60, 20, 12},
    {IDC_SMOOTHING_EDIT, "EDIT", "", kChild | ES_NUMBER | ES_READONLY | WS_TABSTOP, kReadOnlyEdge, 126, 90, 20, 12},
    {IDC_PREVIEW_BUTTON, "BUTTON", "Preview", kChild | BS_PUSHBUTTON | WS_TABSTOP, 0, 330, 6, 50, 15},
    {IDC_RATIO_1X, "BUTTON", "1x", kChild | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 0, 337, 41, 23, 10},
    {IDC_RATIO_2X, "BUTTON", "2x", kChild | BS_AUTORADIOBUTTON | WS_TABSTOP, 0, 337, 52, 23, 10},
    {IDC_STATIC, "BUTTON", "Ratio", kChild | BS_GROUPBOX | WS_GROUP, 0, 330, 30, 50, 36},
    {IDCANCEL, "BUTTON", "Cancel", kChild | BS_PUSHBUTTON | WS_TABSTOP, 0, 330, 168, 50, 15},
    {IDC_QUALITY_BAR, "SCROLLBAR", "", kChild | SBS_HORZ, 0, 12, 72, 138, 10},
    {IDC_STATIC, "STATIC", "Quality", kChild | SS_LEFT | WS_GROUP, 0, 12, 60, 22, 8},
    {IDC_FILE_SIZE, "EDIT", "", kChild | ES_READONLY | ES_AUTOHSCROLL, kReadOnlyEdge, 330, 96, 32, 12},
    {IDC_STATIC, "STATIC", "Byte", kChild | SS_LEFT | WS_GROUP, 0, 366, 102, 15, 8},
    {IDC_STATIC, "STATIC", "File Size", kChild | SS_LEFT | WS_GROUP, 0, 324, 84, 28, 8},
    {IDC_HORIZONTAL_PAN, "SCROLLBAR", "", kChild | SBS_HORZ, 0, 168, 174, 144, 8},
    {IDC_VERTICAL_PAN, "SCROLLBAR", "", kChild | SBS_VERT, 0, 312, 6, 8, 168},
    {IDC_SMOOTHING_BAR, "SCROLLBAR", "", kChild | SBS_HORZ, 0, 12, 102, 138, 10},
    {IDC_STATIC, "STATIC", "Smoothing", kChild | SS_LEFT | WS_GROUP, 0, 12, 90, 35, 8},
    {IDC_PREVIEW_PANE, "STATIC", "", kChild | SS_OWNERDRAW, WS_EX_STATICEDGE, 168, 6, 144, 168},
    {IDC_STATIC, "STATIC", "Ver.", kChild | SS_LEFT | WS_GROUP, 0, 12, 156, 18, 8},
    {IDC_VERSION_BAR, "SCROLLBAR", "", kChild | SBS_HORZ, 0, 12, 138, 138, 10},
    {IDC_VERSION_EDIT, "EDIT", "", kChild | ES_NUMBER | ES_READONLY, kReadOnlyEdge, 30, 156, 30, 12},
    {IDC_BLOCK_COUNT, "EDIT", "", kChild | ES_READONLY | ES_RIGHT, WS_EX_STATICEDGE, 330, 126, 27, 12},
    {IDC_STATIC, "STATIC", "Blocks", kChild | SS_LEFT | WS_GROUP, 0, 360, 132, 21, 8},
    {IDC_PROTECT, "BUTTON", "Protect", kChild | BS_AUTOCHECKBOX | WS_TABSTOP, 0, 102, 42, 39, 10},
    {IDC_PROGRESSIVE, "BUTTON", "Progressive", kChild | BS_AUTOCHECKBOX | WS_TABSTOP, 0, 102, 18, 48, 10},
    // The height includes the dropped-down list.
    {IDC_LEVEL_LIST, "COMBOBOX", "", kChild | CBS_DROPDOWNLIST | CBS_DISABLENOSCROLL | WS_TABSTOP, 0, 72, 156, 78, 66},
    {IDC_STATIC, "BUTTON", "QR Setting", kChild | BS_GROUPBOX, 0, 6, 126, 150, 55},
    {IDC_STATIC, "STATIC", "Divide", kChild | SS_LEFT | WS_GROUP, 0, 324, 114, 20, 8},
    {IDC_STATIC, "BUTTON", "Jpeg Setting", kChild | BS_GROUPBOX, 0, 6, 2, 150, 120},
    {IDC_CAPACITY, "EDIT", "", kChild | ES_READONLY | WS_TABSTOP, 0, 12, 168, 137, 12},
});

}  // namespace

// Taken from the array, as is the count inside the template below, so adding or removing an entry
// keeps both in step; the list above gives 35. The array has static storage, which keeps the
// pointer stored in the template valid for the whole run.
const WORD kConfigureDialogItemCount = static_cast<WORD>(items.size());

// No system menu, so no close box: the dialog ends only through OK and Cancel.
const DialogTemplate configureDialogTemplate{
    "Configure",
    WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_CENTER | DS_SETFONT | DS_FIXEDSYS,
    0,
    0,
    0,
    391,
    189,
    "MS Shell Dlg",
    10,
    400,
    0,
    128,
    items.data(),
    static_cast<WORD>(items.size()),
};
