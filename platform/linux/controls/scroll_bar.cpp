// Scroll bar controls. A bar keeps its range and position; the user's scroll
// actions only notify the parent, which decides the new position.
#include "window_backend.h"
#include "window_manager.h"

namespace {

// Keeps each bar's range, page and position in its record's ScrollState. SetScrollInfo writes the
// fields its mask names and then clamps the position; GetScrollInfo copies fields out the same
// way. Both refuse windows that are not scroll bars.
void ClampPosition(ScrollState& state) {
  int top = state.maximum;
  // The last position is the one where the page still fits: range 0 to 99 with page 10 gives 99 -
  // 9 = 90.
  if (state.page > 1) top -= static_cast<int>(state.page) - 1;
  if (top < state.minimum) top = state.minimum;
  if (state.position > top) state.position = top;
  if (state.position < state.minimum) state.position = state.minimum;
}

}  // namespace

LRESULT ScrollBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

int SetScrollInfo(HWND window, int bar, const SCROLLINFO* info, BOOL redraw) {
  WindowRecord* record = FindWindowRecord(window);
  if (record == nullptr || info == nullptr || bar != SB_CTL || record->kind != ControlKind::scrollBar) return 0;
  ScrollState& state = record->scroll;
  if (info->fMask & SIF_RANGE) {
    state.minimum = info->nMin;
    // An inverted range collapses to the single value nMin.
    state.maximum = info->nMax < info->nMin ? info->nMin : info->nMax;
  }
  if (info->fMask & SIF_PAGE) {
    // Counted in 64 bits, since the span of a full int range does not fit an int.
    const long long span = static_cast<long long>(state.maximum) - state.minimum + 1;
    state.page = static_cast<long long>(info->nPage) > span ? static_cast<UINT>(span) : info->nPage;
  }
  if (info->fMask & SIF_POS) state.position = info->nPos;
  // Clamped after all the fields are stored, so a new position is judged against the new range and
  // page.
  ClampPosition(state);
  if (redraw) ActiveWindowBackend().windowChanged(window);
  return state.position;
}

BOOL GetScrollInfo(HWND window, int bar, SCROLLINFO* info) {
  const WindowRecord* record = FindWindowRecord(window);
  if (record == nullptr || info == nullptr || bar != SB_CTL || record->kind != ControlKind::scrollBar) return FALSE;
  const ScrollState& state = record->scroll;
  if (info->fMask & SIF_RANGE) {
    info->nMin = state.minimum;
    info->nMax = state.maximum;
  }
  if (info->fMask & SIF_PAGE) info->nPage = state.page;
  if (info->fMask & SIF_POS) info->nPos = state.position;
  if (info->fMask & SIF_TRACKPOS) info->nTrackPos = state.position;
  return TRUE;
}
