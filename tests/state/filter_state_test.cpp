#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <thread>

#include "state/filter_state.h"
#include "test_switches.h"

namespace {

struct StrideCase {
  std::int32_t width;
  std::size_t stride;
};

class ImageBufferStrideTest : public ::testing::TestWithParam<StrideCase> {};

TEST_P(ImageBufferStrideTest, RoundsThreeBytesPerPixelUpToFour) {
  EXPECT_EQ(ImageBufferStride(GetParam().width), GetParam().stride);
}

// Width 5 needs 15 bytes and is padded to 16, while width 4 needs 12 and gets no padding. The
// largest width needs 6442450941 bytes, padded to 6442450944. Zero and negative widths give 0.
INSTANTIATE_TEST_SUITE_P(Widths, ImageBufferStrideTest,
                         ::testing::Values(StrideCase{1, 4}, StrideCase{5, 16}, StrideCase{4, 12},
                                           StrideCase{3, 12}, StrideCase{1600, 4800},
                                           // Would wrap in 32 bits.
                                           StrideCase{std::numeric_limits<std::int32_t>::max(), 6442450944u},
                                           StrideCase{0, 0}, StrideCase{-7, 0}));

class BeginRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformResetFaults();
    liveBefore = PlatformLiveHeapBlocks();
  }
  // EndRun also runs here after a refused BeginRun or a test that already ended its run, so it has
  // to cope with having no buffer. It must come before the block count is compared.
  void TearDown() override {
    EndRun();
    PlatformResetFaults();
    EXPECT_EQ(PlatformLiveHeapBlocks(), liveBefore);
  }

  HostCallbacks callbacks{};
  std::int64_t liveBefore = 0;
};

TEST_F(BeginRunTest, StoresTheRunAndDescribesTheBuffer) {
  HostImage image{100, 50};
  ASSERT_EQ(BeginRun(&image, &callbacks), 1);
  EXPECT_EQ(filterState.hostImage, &image);
  EXPECT_EQ(filterState.hostCallbacks, &callbacks);
  EXPECT_EQ(filterState.imageWidth, 100);
  EXPECT_EQ(filterState.imageHeight, 50);
  ASSERT_NE(filterState.imageBuffer, nullptr);
  EXPECT_EQ(PlatformLiveHeapBlocks(), liveBefore + 1);
  // The whole stride * height must be there (AddressSanitizer sees an overrun).
  std::memset(filterState.imageBuffer, 0xAB, 300 * 50);

  const BITMAPINFOHEADER& header = filterState.imageInfo.header;
  EXPECT_EQ(header.biSize, 40u);
  EXPECT_EQ(header.biWidth, 100);
  EXPECT_EQ(header.biHeight, 50);
  EXPECT_EQ(header.biPlanes, 1);
  EXPECT_EQ(header.biBitCount, 24);
  EXPECT_EQ(header.biCompression, BI_RGB);
  EXPECT_EQ(header.biSizeImage, 0u);
  EXPECT_EQ(header.biXPelsPerMeter, 0);
  EXPECT_EQ(header.biYPelsPerMeter, 0);
  EXPECT_EQ(header.biClrUsed, 0u);
  EXPECT_EQ(header.biClrImportant, 0u);
  // The OR is zero only when all four bytes are zero.
  const RGBQUAD& color = filterState.imageInfo.colors[0];
  EXPECT_EQ(color.rgbBlue | color.rgbGreen | color.rgbRed | color.rgbReserved, 0);

  EndRun();
  EXPECT_EQ(filterState.imageBuffer, nullptr);
  EXPECT_EQ(PlatformLiveHeapBlocks(), liveBefore);
}

TEST_F(BeginRunTest, FailedAllocationLeavesNoBuffer) {
  HostImage image{100, 50};
  PlatformFailAllocation(1);
  RunRefusal refusal = RunRefusal::none;
  EXPECT_EQ(BeginRun(&image, &callbacks, &refusal), 0);
  EXPECT_EQ(refusal, RunRefusal::pictureTooLarge);
  EXPECT_EQ(PlatformAllocationFaultTaken(), 1);
  EXPECT_EQ(filterState.imageBuffer, nullptr);
  EXPECT_EQ(PlatformLiveHeapBlocks(), liveBefore);
}

// WithParamInterface adds only the parameter, because BeginRunTest already brings in the
// ::testing::Test base.
class BeginRunRefusedTest : public BeginRunTest, public ::testing::WithParamInterface<HostImage> {};

// Sizes that cannot be held are refused before the heap is asked; a request of
// several gigabytes would otherwise reach the allocator.
TEST_P(BeginRunRefusedTest, RefusesWithoutAskingTheHeap) {
  HostImage image = GetParam();
  RunRefusal refusal = RunRefusal::lock;
  EXPECT_EQ(BeginRun(&image, &callbacks, &refusal), 0);
  // A picture with pixels is too large to hold; one without is nothing to say.
  EXPECT_EQ(refusal, image.width > 0 && image.height > 0 ? RunRefusal::pictureTooLarge : RunRefusal::none);
  EXPECT_EQ(filterState.imageBuffer, nullptr);
  EXPECT_EQ(PlatformAllocationCount(), 0u);
}

// 40000 by 40000 needs 120000 * 40000 = 4800000000 bytes, more than 32 bits hold. The last case,
// about 1.38e19 bytes, is even beyond a signed 64-bit integer.
INSTANTIATE_TEST_SUITE_P(Sizes, BeginRunRefusedTest,
                         ::testing::Values(HostImage{0, 10}, HostImage{10, 0}, HostImage{-4, 10},
                                           HostImage{10, -4}, HostImage{40000, 40000},
                                           HostImage{std::numeric_limits<std::int32_t>::max(),
                                                     std::numeric_limits<std::int32_t>::max()}));

// A run begun owns the state until it ends: another BeginRun, here from a
// second thread as a host with two threads would call it, is refused at once
// and leaves the first run's buffer and records as they were; after EndRun a
// run begins again.
TEST_F(BeginRunTest, ASecondRunWhileOneIsBegunIsRefusedAndTouchesNothing) {
  HostImage first{100, 50};
  ASSERT_EQ(BeginRun(&first, &callbacks), 1);
  std::uint8_t* const buffer = filterState.imageBuffer;
  HostImage second{7, 7};
  HostCallbacks otherCallbacks{};
  int begun = -1;
  RunRefusal refusal = RunRefusal::none;
  std::thread other([&] { begun = BeginRun(&second, &otherCallbacks, &refusal); });
  other.join();
  EXPECT_EQ(begun, 0);
  EXPECT_EQ(refusal, RunRefusal::runInProgress);
  EXPECT_EQ(filterState.imageBuffer, buffer);
  EXPECT_EQ(filterState.hostImage, &first);
  EXPECT_EQ(filterState.hostCallbacks, &callbacks);
  EXPECT_EQ(filterState.imageWidth, 100);
  EXPECT_EQ(PlatformLiveHeapBlocks(), liveBefore + 1);
  EndRun();
  ASSERT_EQ(BeginRun(&second, &otherCallbacks), 1);
  EXPECT_EQ(filterState.imageWidth, 7);
}

// Width 16384 gives a stride of 49152 with no padding, and the height is the limit divided by
// that, rounded down, so the buffer is less than one row short of the limit.
TEST_F(BeginRunTest, LargestAllowedBufferIsAskedFor) {
  // Just under the limit: the heap is asked (and made to say no, to keep the
  // test small), so the limit does not refuse sizes it should let through.
  HostImage image{1 << 14, static_cast<std::int32_t>(kMaxImageBufferBytes / ((1 << 14) * 3))};
  PlatformFailAllocation(1);
  EXPECT_EQ(BeginRun(&image, &callbacks), 0);
  // BeginRun returns 0 for a refused size too, so only the taken fault proves that the heap was
  // asked.
  EXPECT_EQ(PlatformAllocationFaultTaken(), 1);
}

}  // namespace
