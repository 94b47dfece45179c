// The parallel batch: every symbol made and readable, one worker per symbol,
// and every failure way ending with all slots failed and nothing left behind.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "qr/symbol_batch.h"
#include "support/qr_readers.h"
#include "support/structured_segments.h"
#include "test_switches.h"
#include "win32.h"

namespace {

using brelvo_test::LumImage;
using brelvo_test::PlanFor;
using brelvo_test::SegmentPayload;
using brelvo_test::TestRecord;

// Clears the fault switches on both sides of a test, so a fault armed in one can't reach the next,
// and counts leftovers once the body is done. A test has to free its bitmaps before it returns, or
// TearDown fails it.
class SymbolBatch : public ::testing::Test {
 protected:
  void SetUp() override { PlatformResetFaults(); }
  void TearDown() override {
    PlatformResetFaults();
    EXPECT_EQ(PlatformLiveGlobalBlocks(), 0);
    EXPECT_EQ(PlatformLiveThreadHandles(), 0);
    EXPECT_EQ(PlatformRunningThreads(), 0);
    // The workers' code is the filter's, which the host may unload right after.
    EXPECT_EQ(PlatformThreadsInsideStartRoutine(), 0);
  }
};

// The bitmap as a luminance image; the bitmap stays the caller's.
LumImage ImageOf(SymbolBitmap bitmap, int scale) {
  // If the lock fails the image stays empty, so the test fails on the reader's symbol count
  // instead of reading through a null pointer.
  LumImage image;
  const auto* memory = static_cast<const std::uint8_t*>(GlobalLock(bitmap));
  if (memory != nullptr) brelvo_test::LumFromDib1(memory, GlobalSize(bitmap), scale, &image);
  GlobalUnlock(bitmap);
  return image;
}

// For batches that succeeded: after a failure the slots hold kSymbolBitmapFailure, which is no
// handle to free.
void FreeAll(SegmentPlan* plan) {
  for (std::uint32_t k = 0; k < plan->count; ++k) GlobalFree(plan->bitmaps[k]);
}

// Walks plan.count slots, so the count must lie within the plan's array. The test of bad counts
// works out its own slot range instead.
void ExpectFailedBatch(const SegmentPlan& plan, std::int32_t result) {
  EXPECT_EQ(result, 0);
  EXPECT_EQ(plan.succeeded, 0);
  for (std::uint32_t k = 0; k < plan.count; ++k) EXPECT_EQ(plan.bitmaps[k], kSymbolBitmapFailure) << "slot " << k;
  EXPECT_EQ(PlatformLiveGlobalBlocks(), 0) << "bitmaps made before the failure were freed";
}

TEST_F(SymbolBatch, SixteenFullVersion40SymbolsAllReadBackInOrder) {
  // A record of exactly 16 payloads fills each segment, the last one too, so no symbol has spare
  // room.
  const std::vector<std::uint8_t> record = TestRecord(16 * SegmentPayload(39, 0), 40);
  auto plan = PlanFor(record, 39, 0);
  ASSERT_EQ(plan->count, 16u);

  ASSERT_EQ(EncodeAllSymbols(plan.get()), 1);
  EXPECT_EQ(plan->succeeded, 1);
  EXPECT_EQ(PlatformThreadStartCount(), 16u);
  // One block per symbol and no more: whatever else the batch may allocate has to be gone when it
  // returns.
  EXPECT_EQ(PlatformLiveGlobalBlocks(), 16);

  std::vector<LumImage> images;
  for (std::uint32_t k = 0; k < plan->count; ++k) {
    SCOPED_TRACE(k);
    ASSERT_NE(plan->bitmaps[k], kSymbolBitmapFailure);
    // 177 modules and 8 of quiet zone make 185 pixels, 24 bytes a row once padded, so 48 + 185 *
    // 24 = 4488.
    EXPECT_EQ(GlobalSize(plan->bitmaps[k]), 4488u);
    images.push_back(ImageOf(plan->bitmaps[k], 2));
    const auto symbols = brelvo_test::ReadWithZxing(images.back(), true);
    ASSERT_EQ(symbols.size(), 1u);
    EXPECT_EQ(symbols[0].sequenceIndex, static_cast<int>(k)) << "each slot holds its own segment";
    EXPECT_EQ(symbols[0].sequenceSize, 16);
  }
  std::vector<std::uint8_t> joined;
  // The single reads prove the slot order; the merge proves that the payloads join into the record
  // with no byte lost or doubled at a cut.
  ASSERT_EQ(brelvo_test::ReadMergedWithZxing(images, true, &joined), 1);
  EXPECT_EQ(joined, record);
  FreeAll(plan.get());
}

TEST_F(SymbolBatch, OneSymbolStartsOneWorkerAndTouchesNoOtherSlot) {
  // A partial version 10 segment: shorter than the symbol, with its terminator.
  const std::vector<std::uint8_t> record = TestRecord(100, 1);
  auto plan = PlanFor(record, 9, 1);
  ASSERT_EQ(plan->count, 1u);

  ASSERT_EQ(EncodeAllSymbols(plan.get()), 1);
  EXPECT_EQ(plan->succeeded, 1);
  EXPECT_EQ(PlatformThreadStartCount(), 1u);
  ASSERT_NE(plan->bitmaps[0], kSymbolBitmapFailure);
  EXPECT_EQ(GlobalSize(plan->bitmaps[0]), 828u);
  // Slots past count stay null after a success; they don't get the failure value.
  for (int k = 1; k < kMaxSymbols; ++k) EXPECT_EQ(plan->bitmaps[k], nullptr) << "slot " << k;
  const auto symbols = brelvo_test::ReadWithZxing(ImageOf(plan->bitmaps[0], 2), true);
  ASSERT_EQ(symbols.size(), 1u);
  EXPECT_EQ(symbols[0].bytes, record);
  FreeAll(plan.get());
}

TEST_F(SymbolBatch, OneSegmentThatFitsNoVersionFailsTheWholeBatch) {
  auto plan = PlanFor(TestRecord(8 * SegmentPayload(9, 0), 2), 9, 0);
  ASSERT_EQ(plan->count, 8u);
  // The other seven segments still fit, so their bitmaps may already exist when slot 5 fails. They
  // must be freed and their slots overwritten as well.
  plan->lengths[5] = 2957;  // more than version 40-L holds
  ExpectFailedBatch(*plan, EncodeAllSymbols(plan.get()));
  // All eight starts are counted: the bad length does not keep the batch from starting the rest.
  EXPECT_EQ(PlatformThreadStartCount(), 8u);
}

TEST_F(SymbolBatch, PlanOutsideItsRangesIsRefused) {
  struct Case {
    const char* name;
    std::uint32_t count;
    std::int32_t levelIndex;
    std::int32_t versionIndex;
  };
  // Each case breaks one field and keeps the other two valid, so a refusal can be put down to that
  // field.
  const Case cases[] = {
      {"no symbols", 0, 0, 9},         {"seventeen symbols", 17, 0, 9}, {"level index 4", 4, 4, 9},
      {"negative level index", 4, -1, 9}, {"version index 40", 4, 0, 40}, {"negative version index", 4, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto plan = PlanFor(TestRecord(4 * SegmentPayload(9, 0), 3), 9, 0);
    plan->count = c.count;
    plan->levelIndex = c.levelIndex;
    plan->versionIndex = c.versionIndex;
    const std::int32_t result = EncodeAllSymbols(plan.get());
    EXPECT_EQ(result, 0);
    EXPECT_EQ(plan->succeeded, 0);
    // With a usable count the slots below it are checked. A count of 0 or one above kMaxSymbols
    // can't bound the loop, so then the whole array must hold the failure value: a count of 4
    // checks slots 0 to 3, a count of 17 checks them all.
    const std::uint32_t slots = c.count == 0 || c.count > kMaxSymbols ? kMaxSymbols : c.count;
    for (std::uint32_t k = 0; k < slots; ++k) EXPECT_EQ(plan->bitmaps[k], kSymbolBitmapFailure) << "slot " << k;
    EXPECT_EQ(PlatformLiveGlobalBlocks(), 0);
  }
}

// Fail the k-th allocation, then the k-th thread start, for every k in turn,
// until k passes the last one and the batch succeeds again.
TEST_F(SymbolBatch, EveryFailedAllocationOrThreadStartFailsTheBatchCleanly) {
  // arm makes the k-th call of one kind fail; taken tells afterwards whether that call was ever
  // reached.
  struct Switch {
    const char* name;
    void (*arm)(std::uint32_t);
    std::int32_t (*taken)();
  };
  const Switch switches[] = {
      {"allocation", PlatformFailAllocation, PlatformAllocationFaultTaken},
      {"thread start", PlatformFailThreadStart, PlatformThreadStartFaultTaken},
  };
  // Seven bytes short of five payloads still needs five segments, with the last one not full.
  const std::vector<std::uint8_t> record = TestRecord(5 * SegmentPayload(4, 2) - 7, 4);
  for (const Switch& s : switches) {
    std::uint32_t k = 1;
    for (;; ++k) {
      SCOPED_TRACE(std::string(s.name) + " " + std::to_string(k));
      auto plan = PlanFor(record, 4, 2);
      ASSERT_EQ(plan->count, 5u);
      // Clears the round before: the start count checked below must be 5 in each round, not a
      // running total.
      PlatformResetFaults();
      s.arm(k);
      const std::int32_t result = EncodeAllSymbols(plan.get());
      // No fault taken means the batch made fewer than k such calls. It ran undisturbed, so it
      // must succeed, and the loop ends here.
      if (s.taken() == 0) {
        EXPECT_EQ(result, 1);
        EXPECT_EQ(plan->succeeded, 1);
        FreeAll(plan.get());
        break;
      }
      ExpectFailedBatch(*plan, result);
      EXPECT_EQ(PlatformThreadStartCount(), 5u) << "the other workers still run and are waited for";
    }
    // Rounds 1 to 5 each hit one symbol's call and round 6 finds none left. A second allocation
    // per symbol would move this number.
    EXPECT_EQ(k, 6u) << s.name << ": one per symbol";
  }
}

}  // namespace
