// Memory: movable global blocks behind handles, and the process heap.
#pragma once

#include "win32_types.h"

using SIZE_T = std::size_t;

// GlobalAlloc flags. Every block is reached through its handle; GMEM_ZEROINIT
// zero-fills it, otherwise its contents are unspecified.
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

// A new block of bytes bytes, or null when it cannot be had. A handle is never
// null and never all bits set, and it stays valid, locked or not, until
// GlobalFree.
HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes);

// The block's memory, or null for a handle that is not a live block. Each lock
// must be matched by one GlobalUnlock; the memory does not move while the
// handle lives.
LPVOID WINAPI GlobalLock(HGLOBAL block);

// Nonzero while the block is still locked after this call, 0 when it is now
// unlocked (or was not locked, or is not a live block).
BOOL WINAPI GlobalUnlock(HGLOBAL block);

// Frees the block, locked or not, and returns null. Null is harmless and
// returns null; a handle that is not a live block is left alone and returned.
HGLOBAL WINAPI GlobalFree(HGLOBAL block);

// The size the block was allocated with, or 0 for a handle that is not a live
// block.
SIZE_T WINAPI GlobalSize(HGLOBAL block);

// The process heap, for a stage's own buffers. HEAP_ZERO_MEMORY zero-fills.
constexpr DWORD HEAP_ZERO_MEMORY = 0x00000008;

HANDLE WINAPI GetProcessHeap();

// bytes bytes from the heap (16-byte aligned), or null when they cannot be had
// or heap is not the process heap.
LPVOID WINAPI HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes);

// Releases memory from HeapAlloc. Null memory is harmless and returns TRUE.
BOOL WINAPI HeapFree(HANDLE heap, DWORD flags, LPVOID memory);
