// The clipboard: one per process, shared by the filter and the host. It holds
// bitmaps only.
#pragma once

#include "win32_types.h"

constexpr UINT CF_BITMAP = 2;

// Opens the clipboard for the calling thread, with or without an owner window.
// FALSE while it is already open (as when another program holds it).
BOOL WINAPI OpenClipboard(HWND owner);

// Closes it. FALSE when it was not open.
BOOL WINAPI CloseClipboard();

// Deletes what the clipboard holds. Only while open; FALSE otherwise.
BOOL WINAPI EmptyClipboard();

// Puts a bitmap (CF_BITMAP) on the open clipboard, which owns it from then on:
// the bitmap it held before is deleted. Returns the bitmap, or null when the
// clipboard is not open, the format is not CF_BITMAP or the handle is not a
// live bitmap (the caller keeps it then).
HANDLE WINAPI SetClipboardData(UINT format, HANDLE data);

// The bitmap on the open clipboard, or null. It stays the clipboard's.
HANDLE WINAPI GetClipboardData(UINT format);

// Counts every change of the contents (emptied or set); starts at 0.
DWORD WINAPI GetClipboardSequenceNumber();
