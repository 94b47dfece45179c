// The seam's own part: the null back end's entries and the choice of the back
// end in use.
#include "window_backend.h"

#include "headless/headless_backend.h"

namespace null_backend {

void ShowNothing(HWND) {}
void IgnoreWindow(HWND) {}
void IgnoreCursor(HCURSOR) {}
int NoScreen(int*, int*) { return 0; }
int NoFont(const char*, int, int*, int*) { return 0; }
int NoPlace(HWND, RECT*, POINT*) { return 0; }
int NoPointer(POINT*) { return 0; }
int NoKeys(int, SHORT*) { return 0; }
int NoMessageBox(HWND, LPCSTR, LPCSTR, UINT, int*) { return 0; }
int NoColour(int, COLORREF*) { return 0; }
void NothingPending() {}
void NoNotice(const char*) {}
int NotCancelled() { return 0; }

}  // namespace null_backend

namespace {

const WindowBackend* selected = nullptr;

}  // namespace

const WindowBackend& ActiveWindowBackend() { return selected ? *selected : kHeadlessBackend; }

void SelectWindowBackend(const WindowBackend* backend) { selected = backend; }
