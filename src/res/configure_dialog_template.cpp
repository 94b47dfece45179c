// Dialog template 104, "Configure": the dialog and its 35 controls in tab order.
#include <array>

#include "win32.h"
#include "res/resources.h"

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kReadOnlyEdge = WS_EX_STATICEDGE | WS_EX_RIGHT;

constexpr std::array<DialogItemTemplate, kConfigureDialogItemCount> items{{
    {1, "BUTTON", "OK", kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 330, 150, 50, 14},
    {1000, "BUTTON", "4:4-Best Quality", kChild | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 0, 16, 21, 73, 10},
    {1001, "BUTTON", "4:2-Balanced", kChild | BS_AUTORADIOBUTTON | WS_TABSTOP, 0, 16, 31, 62, 10},
    {1002, "BUTTON", "4:1-Best Compress", kChild | BS_AUTORADIOBUTTON | WS_TABSTOP, 0, 16, 41, 74, 10},
    {-1, "BUTTON", "Sampling Factor", kChild | BS_GROUPBOX | WS_GROUP, 0, 12, 12, 84, 42},
    {1017, "BUTTON", "Grayscale", kChild | BS_AUTOCHECKBOX | WS_TABSTOP, 0, 102, 30, 42, 10},
    {1004, "EDIT", "", kChild | ES_NUMBER | ES_READONLY | WS_TABSTOP, kReadOnlyEdge, 126, 60, 20, 12},
    {1016, "EDIT", "", kChild | ES_NUMBER | ES_READONLY | WS_TABSTOP, kReadOnlyEdge, 126, 90, 20, 12},
    {1009, "BUTTON", "Preview", kChild | BS_PUSHBUTTON | WS_TABSTOP, 0, 330, 6, 50, 15},
    {1010, "BUTTON", "1x", kChild | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 0, 337, 41, 23, 10},
    {1011, "BUTTON", "2x", kChild | BS_AUTORADIOBUTTON | WS_TABSTOP, 0, 337, 52, 23, 10},
    {-1, "BUTTON", "Ratio", kChild | BS_GROUPBOX | WS_GROUP, 0, 330, 30, 50, 36},
    {2, "BUTTON", "Cancel", kChild | BS_PUSHBUTTON | WS_TABSTOP, 0, 330, 168, 50, 15},
    {1003, "SCROLLBAR", "", kChild | SBS_HORZ, 0, 12, 72, 138, 10},
    {-1, "STATIC", "Quality", kChild | SS_LEFT | WS_GROUP, 0, 12, 60, 22, 8},
    {1012, "EDIT", "", kChild | ES_READONLY | ES_AUTOHSCROLL, kReadOnlyEdge, 330, 96, 32, 12},
    {-1, "STATIC", "Byte", kChild | SS_LEFT | WS_GROUP, 0, 366, 102, 15, 8},
    {-1, "STATIC", "File Size", kChild | SS_LEFT | WS_GROUP, 0, 324, 84, 28, 8},
    {1013, "SCROLLBAR", "", kChild | SBS_HORZ, 0, 168, 174, 144, 8},
    {1014, "SCROLLBAR", "", kChild | SBS_VERT, 0, 312, 6, 8, 168},
    {1015, "SCROLLBAR", "", kChild | SBS_HORZ, 0, 12, 102, 138, 10},
    {-1, "STATIC", "Smoothing", kChild | SS_LEFT | WS_GROUP, 0, 12, 90, 35, 8},
    {1008, "STATIC", "", kChild | SS_OWNERDRAW, WS_EX_STATICEDGE, 168, 6, 144, 168},
    {-1, "STATIC", "Ver.", kChild | SS_LEFT | WS_GROUP, 0, 12, 156, 18, 8},
    {1022, "SCROLLBAR", "", kChild | SBS_HORZ, 0, 12, 138, 138, 10},
    {1005, "EDIT", "", kChild | ES_NUMBER | ES_READONLY, kReadOnlyEdge, 30, 156, 30, 12},
    {1024, "EDIT", "", kChild | ES_READONLY | ES_RIGHT, WS_EX_STATICEDGE, 330, 126, 27, 12},
    {-1, "STATIC", "Blocks", kChild | SS_LEFT | WS_GROUP, 0, 360, 132, 21, 8},
    {1006, "BUTTON", "Protect", kChild | BS_AUTOCHECKBOX | WS_TABSTOP, 0, 102, 42, 39, 10},
    {1018, "BUTTON", "Progressive", kChild | BS_AUTOCHECKBOX | WS_TABSTOP, 0, 102, 18, 48, 10},
    // The height includes the dropped-down list.
    {1027, "COMBOBOX", "", kChild | CBS_DROPDOWNLIST | CBS_DISABLENOSCROLL | WS_TABSTOP, 0, 72, 156, 78, 66},
    {-1, "BUTTON", "QR Setting", kChild | BS_GROUPBOX, 0, 6, 126, 150, 55},
    {-1, "STATIC", "Divide", kChild | SS_LEFT | WS_GROUP, 0, 324, 114, 20, 8},
    {-1, "BUTTON", "Jpeg Setting", kChild | BS_GROUPBOX, 0, 6, 2, 150, 120},
    {1028, "EDIT", "", kChild | ES_READONLY | WS_TABSTOP, 0, 12, 168, 137, 12},
}};

}  // namespace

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
