// Switches and counts for tests of the drawing and clipboard calls: how many
// bitmaps and drawing contexts are alive, and an unavailable clipboard. Only
// the tests' build of the platform library has them.
#pragma once

#include <cstdint>

// Bitmap sections and memory drawing contexts not yet deleted (a bitmap on the
// clipboard counts as alive until the clipboard deletes it).
std::int64_t PlatformLiveGdiBitmaps();
std::int64_t PlatformLiveGdiContexts();

// While true, OpenClipboard fails as if another program held the clipboard.
void PlatformFailOpenClipboard(bool fail);

// 1 while the clipboard is open, else 0: a run must never leave it open.
int PlatformClipboardIsOpen();
