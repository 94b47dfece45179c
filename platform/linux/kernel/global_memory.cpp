#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "fault_points.h"
#include "win32_memory.h"

namespace {

// A handle points at one of these; the memory itself is separate, as on the
// original, so that a handle is never mistaken for the block's address.
struct GlobalBlock {
  void* memory;
  SIZE_T size;
  unsigned lockCount;
};

// Every live handle, so that a stale, foreign or sentinel handle is refused
// instead of followed. Workers allocate at the same time, hence the lock.
std::mutex blocksLock;
std::unordered_set<GlobalBlock*>& LiveBlocks() {
  static auto* blocks = new std::unordered_set<GlobalBlock*>();  // outlives every user
  return *blocks;
}

GlobalBlock* FindBlock(HGLOBAL handle) {
  auto* block = static_cast<GlobalBlock*>(handle);
  return LiveBlocks().count(block) != 0 ? block : nullptr;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
  if (FaultPointFails(FaultPoint::allocation)) return nullptr;
  // Zero-byte blocks still get memory of their own so that a lock gives a
  // distinct address.
  const SIZE_T allocated = bytes == 0 ? 1 : bytes;
  void* memory = (flags & GMEM_ZEROINIT) != 0 ? std::calloc(1, allocated) : std::malloc(allocated);
  if (memory == nullptr) return nullptr;
  auto* block = static_cast<GlobalBlock*>(std::malloc(sizeof(GlobalBlock)));
  if (block == nullptr) {
    std::free(memory);
    return nullptr;
  }
  *block = GlobalBlock{memory, bytes, 0};
  std::lock_guard<std::mutex> guard(blocksLock);
  LiveBlocks().insert(block);
  return block;
}

LPVOID GlobalLock(HGLOBAL handle) {
  std::lock_guard<std::mutex> guard(blocksLock);
  GlobalBlock* block = FindBlock(handle);
  if (block == nullptr) return nullptr;
  ++block->lockCount;
  return block->memory;
}

BOOL GlobalUnlock(HGLOBAL handle) {
  std::lock_guard<std::mutex> guard(blocksLock);
  GlobalBlock* block = FindBlock(handle);
  if (block == nullptr || block->lockCount == 0) return FALSE;
  --block->lockCount;
  return block->lockCount != 0 ? TRUE : FALSE;
}

HGLOBAL GlobalFree(HGLOBAL handle) {
  if (handle == nullptr) return nullptr;
  GlobalBlock* block = nullptr;
  {
    std::lock_guard<std::mutex> guard(blocksLock);
    block = FindBlock(handle);
    if (block == nullptr) return handle;
    LiveBlocks().erase(block);
  }
  std::free(block->memory);
  std::free(block);
  return nullptr;
}

SIZE_T GlobalSize(HGLOBAL handle) {
  std::lock_guard<std::mutex> guard(blocksLock);
  GlobalBlock* block = FindBlock(handle);
  return block != nullptr ? block->size : 0;
}

std::int64_t CountLiveGlobalBlocks() {
  std::lock_guard<std::mutex> guard(blocksLock);
  return static_cast<std::int64_t>(LiveBlocks().size());
}
