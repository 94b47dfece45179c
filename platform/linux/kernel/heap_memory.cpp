/*
 * Serves heap requests from the C allocator behind one recognisable handle and keeps an atomic
 * count of the blocks given out and not yet freed.
 */
#include <atomic>
#include <cstdlib>

#include "fault_points.h"
#include "win32_memory.h"

namespace {

// One process heap; its handle only has to be recognisable.
int processHeapTag;
std::atomic<std::int64_t> liveHeapBlocks{0};

bool IsProcessHeap(HANDLE heap) { return heap == &processHeapTag; }

}  // namespace

HANDLE GetProcessHeap() { return &processHeapTag; }

LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes) {
  if (!IsProcessHeap(heap)) return nullptr;
  if (FaultPointFails(FaultPoint::allocation)) return nullptr;
  // malloc(0) may return null, which a caller would take for failure, so zero bytes become one.
  const SIZE_T allocated = bytes == 0 ? 1 : bytes;
  void* memory = (flags & HEAP_ZERO_MEMORY) != 0 ? std::calloc(1, allocated) : std::malloc(allocated);
  if (memory != nullptr) liveHeapBlocks.fetch_add(1);
  return memory;
}

BOOL HeapFree(HANDLE heap, DWORD /*flags*/, LPVOID memory) {
  // Null succeeds whatever the heap handle, and the count stays put.
  if (memory == nullptr) return TRUE;
  if (!IsProcessHeap(heap)) return FALSE;
  std::free(memory);
  liveHeapBlocks.fetch_sub(1);
  return TRUE;
}

std::int64_t CountLiveHeapBlocks() { return liveHeapBlocks.load(); }
