// Movable global blocks and heap blocks: contents, handle life, refusals.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "test_switches.h"
#include "win32.h"

namespace {

// Walks global and heap blocks through their whole life and holds the calls' results against the
// platform's live-block and allocation counters. Global blocks are locked, written, unlocked and
// freed, and the same calls are then given handles that name no block. Heap blocks are allocated
// from the process heap and freed through the right and a wrong heap handle. The fixture tests arm
// a fault shared by both kinds of allocation, so TearDown has to disarm it before another test
// allocates.
const HGLOBAL kSentinel = reinterpret_cast<HGLOBAL>(static_cast<std::intptr_t>(-1));

// A size of 0 gives true, since no byte differs. Callers assert that the pointer is not null
// first.
bool AllBytesAre(const void* memory, SIZE_T size, std::uint8_t value) {
  const auto* bytes = static_cast<const std::uint8_t*>(memory);
  for (SIZE_T i = 0; i < size; ++i) {
    if (bytes[i] != value) return false;
  }
  return true;
}

TEST(GlobalMemory, ZeroInitBlocksKeepTheirContentsWhileUnlocked) {
  // Sizes the filter uses: the smallest and largest symbol bitmaps, a sheet.
  for (SIZE_T size : {SIZE_T{1}, SIZE_T{164}, SIZE_T{4488}, SIZE_T{1u << 20}}) {
    SCOPED_TRACE(size);
    const std::int64_t liveBefore = PlatformLiveGlobalBlocks();
    // GMEM_MOVEABLE makes the result a handle, so the bytes can be reached only through
    // GlobalLock.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    ASSERT_NE(block, nullptr);
    ASSERT_NE(block, kSentinel);
    EXPECT_EQ(GlobalSize(block), size);
    EXPECT_EQ(PlatformLiveGlobalBlocks(), liveBefore + 1);

    auto* memory = static_cast<std::uint8_t*>(GlobalLock(block));
    ASSERT_NE(memory, nullptr);
    EXPECT_NE(static_cast<void*>(memory), block) << "a handle is not the block's address";
    EXPECT_TRUE(AllBytesAre(memory, size, 0));
    // A value other than the zero fill, so the second check cannot pass on memory that was merely
    // zeroed again.
    std::memset(memory, 0x5A, size);
    // FALSE here says that the lock count reached zero, not that the call failed.
    EXPECT_EQ(GlobalUnlock(block), FALSE);

    // Still valid after the unlock, with what was written.
    memory = static_cast<std::uint8_t*>(GlobalLock(block));
    ASSERT_NE(memory, nullptr);
    EXPECT_TRUE(AllBytesAre(memory, size, 0x5A));
    EXPECT_EQ(GlobalUnlock(block), FALSE);

    // GlobalFree gives null on success and hands the handle back on failure.
    EXPECT_EQ(GlobalFree(block), nullptr);
    EXPECT_EQ(PlatformLiveGlobalBlocks(), liveBefore);
  }
}

TEST(GlobalMemory, LocksNestAndUnlockReportsWhetherStillLocked) {
  HGLOBAL block = GlobalAlloc(GHND, 16);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(GlobalUnlock(block), FALSE) << "not locked yet";
  void* first = GlobalLock(block);
  void* second = GlobalLock(block);
  EXPECT_EQ(first, second);
  // Two locks are held: the first unlock leaves one and gives TRUE, the second leaves none and
  // gives FALSE. A third finds nothing to release, and the count does not go below zero.
  EXPECT_EQ(GlobalUnlock(block), TRUE);
  EXPECT_EQ(GlobalUnlock(block), FALSE);
  EXPECT_EQ(GlobalUnlock(block), FALSE);
  // Freeing a locked block frees it all the same.
  ASSERT_NE(GlobalLock(block), nullptr);
  EXPECT_EQ(GlobalFree(block), nullptr);
  EXPECT_EQ(GlobalLock(block), nullptr);
}

TEST(GlobalMemory, HandlesThatAreNoLiveBlockAreRefused) {
  HGLOBAL freed = GlobalAlloc(GHND, 8);
  ASSERT_NE(freed, nullptr);
  ASSERT_EQ(GlobalFree(freed), nullptr);
  // Its address plays a pointer that never came from the allocator; the check after the loop shows
  // that no call wrote through it.
  int local = 0;

  struct Case {
    const char* name;
    HGLOBAL handle;
  };
  const Case cases[] = {
      {"null", nullptr}, {"failure sentinel", kSentinel}, {"freed", freed}, {"foreign address", &local}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GlobalLock(c.handle), nullptr);
    EXPECT_EQ(GlobalUnlock(c.handle), FALSE);
    EXPECT_EQ(GlobalSize(c.handle), 0u);
    // Null frees harmlessly; anything else that is no block comes back.
    EXPECT_EQ(GlobalFree(c.handle), c.handle);
  }
  EXPECT_EQ(local, 0);
}

TEST(HeapMemory, ZeroMemoryFillsAndEveryBlockIsCountedUntilFreed) {
  HANDLE heap = GetProcessHeap();
  ASSERT_NE(heap, nullptr);
  const std::int64_t liveBefore = PlatformLiveHeapBlocks();
  constexpr SIZE_T kSize = 3 * 1024 * 1024;  // a large preview picture
  auto* zeroed = static_cast<std::uint8_t*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, kSize));
  ASSERT_NE(zeroed, nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(zeroed) % 16, 0u);
  EXPECT_TRUE(AllBytesAre(zeroed, kSize, 0));
  // A request for 0 bytes still gives a real block, which is counted and has to be freed, hence
  // the live count of plus 2.
  void* empty = HeapAlloc(heap, 0, 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(PlatformLiveHeapBlocks(), liveBefore + 2);

  EXPECT_EQ(HeapFree(heap, 0, zeroed), TRUE);
  EXPECT_EQ(HeapFree(heap, 0, empty), TRUE);
  EXPECT_EQ(HeapFree(heap, 0, nullptr), TRUE);
  EXPECT_EQ(PlatformLiveHeapBlocks(), liveBefore);
}

TEST(HeapMemory, AnotherHeapHandleIsRefused) {
  int notAHeap = 0;
  EXPECT_EQ(HeapAlloc(&notAHeap, 0, 16), nullptr);
  void* memory = HeapAlloc(GetProcessHeap(), 0, 16);
  ASSERT_NE(memory, nullptr);
  // The refused free leaves the block alive, so the next call can still free it through its own
  // heap.
  EXPECT_EQ(HeapFree(&notAHeap, 0, memory), FALSE);
  EXPECT_EQ(HeapFree(GetProcessHeap(), 0, memory), TRUE);
}

// The allocation switch counts global and heap allocations as one sequence.
class AllocationSwitch : public ::testing::Test {
 protected:
  void TearDown() override { PlatformResetFaults(); }
};

TEST_F(AllocationSwitch, OnlyTheKthAllocationOfEitherKindFails) {
  constexpr int kSteps = 4;  // global, heap, global, heap
  // With k = 0 no fault is armed, and k = 5 lies past the four allocations, so all succeed in both
  // rounds. With k = 3 the fault hits step 2, which is blocks[1].
  for (std::uint32_t k = 0; k <= kSteps + 1; ++k) {
    SCOPED_TRACE(k);
    // Arming also restarts the count, which is why each round ends at exactly 4.
    PlatformFailAllocation(k);
    HGLOBAL blocks[2] = {};
    void* buffers[2] = {};
    for (int step = 0; step < kSteps; ++step) {
      const bool mustFail = static_cast<std::uint32_t>(step + 1) == k;
      if (step % 2 == 0) {
        blocks[step / 2] = GlobalAlloc(GHND, 32);
        EXPECT_EQ(blocks[step / 2] == nullptr, mustFail) << "step " << step;
      } else {
        buffers[step / 2] = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, 32);
        EXPECT_EQ(buffers[step / 2] == nullptr, mustFail) << "step " << step;
      }
    }
    EXPECT_EQ(PlatformAllocationCount(), static_cast<std::uint32_t>(kSteps));
    EXPECT_EQ(PlatformAllocationFaultTaken(), (k >= 1 && k <= kSteps) ? 1 : 0);
    // The slot that failed holds null, which both free calls accept.
    for (HGLOBAL block : blocks) GlobalFree(block);
    for (void* buffer : buffers) HeapFree(GetProcessHeap(), 0, buffer);
  }
}

TEST_F(AllocationSwitch, ResetTurnsTheFaultOffAndRestartsTheCount) {
  PlatformFailAllocation(1);
  PlatformResetFaults();
  HGLOBAL block = GlobalAlloc(GHND, 8);
  EXPECT_NE(block, nullptr);
  // Allocations are counted even with no fault armed; the reset put the count back to 0 before
  // this one.
  EXPECT_EQ(PlatformAllocationCount(), 1u);
  EXPECT_EQ(PlatformAllocationFaultTaken(), 0);
  GlobalFree(block);
}

}  // namespace
