// The process's clipboard. It owns the bitmap put on it and deletes it when it
// is emptied or replaced.
#include <atomic>
#include <mutex>

#include "fault_points.h"
#include "win32_clipboard.h"
#include "win32_gdi.h"

namespace {

std::mutex clipboardLock;
bool isOpen = false;
HANDLE heldBitmap = nullptr;
DWORD sequence = 0;

// The caller must hold clipboardLock, which guards all three variables above.
void DropHeldBitmap() {
  if (heldBitmap != nullptr) DeleteObject(heldBitmap);
  heldBitmap = nullptr;
}

}  // namespace

BOOL OpenClipboard(HWND /*owner*/) {
  if (FaultPointFails(FaultPoint::openClipboard)) return FALSE;
  const std::lock_guard<std::mutex> hold(clipboardLock);
  // No owner is recorded, so a second open fails even for the same window until CloseClipboard.
  if (isOpen) return FALSE;
  isOpen = true;
  return TRUE;
}

BOOL CloseClipboard() {
  const std::lock_guard<std::mutex> hold(clipboardLock);
  if (!isOpen) return FALSE;
  isOpen = false;
  return TRUE;
}

BOOL EmptyClipboard() {
  const std::lock_guard<std::mutex> hold(clipboardLock);
  if (!isOpen) return FALSE;
  DropHeldBitmap();
  // Emptying and then setting a bitmap raises the number by two.
  ++sequence;
  return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
  const std::lock_guard<std::mutex> hold(clipboardLock);
  if (!isOpen || format != CF_BITMAP || data == nullptr) return nullptr;
  BITMAP probe{};
  // Checked before the old bitmap is dropped, so a refused handle leaves the clipboard as it was.
  if (GetObjectA(data, sizeof probe, &probe) == 0) return nullptr;
  // Setting the held bitmap again must not delete the handle being kept.
  if (data != heldBitmap) DropHeldBitmap();
  heldBitmap = data;
  ++sequence;
  return data;
}

HANDLE GetClipboardData(UINT format) {
  const std::lock_guard<std::mutex> hold(clipboardLock);
  if (!isOpen || format != CF_BITMAP) return nullptr;
  // Still owned here, so callers must not delete it; the next EmptyClipboard or replacement does.
  return heldBitmap;
}

DWORD GetClipboardSequenceNumber() {
  const std::lock_guard<std::mutex> hold(clipboardLock);
  return sequence;
}

bool ClipboardIsOpen() {
  const std::lock_guard<std::mutex> hold(clipboardLock);
  return isOpen;
}
