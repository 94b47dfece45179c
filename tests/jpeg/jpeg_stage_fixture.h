// One run of the filter around each JPEG stage test: a temporary directory for
// TEMP.jpg, default settings, a picture from the test host, and a check that
// every heap block and every file of the stage was released (the library's
// own memory is LeakSanitizer's to watch).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "settings/filter_settings.h"
#include "state/filter_state.h"
#include "support/scratch_directory.h"
#include "support/test_host.h"
#include "test_switches.h"

inline void SetTempJpegPath(const std::string& path) {
  ASSERT_LT(path.size(), sizeof filterState.tempJpegPath);
  std::memcpy(filterState.tempJpegPath, path.c_str(), path.size() + 1);
}

// Option sets that between them reach every value path into the library:
// each sampling (and a value outside the three), smoothing, both frame kinds,
// grayscale and the comment marker.
struct JpegOptionSet {
  std::int32_t quality, sampling, progressive, smoothing, grayscale, protect;
};
inline constexpr JpegOptionSet kJpegOptionSets[] = {
    {80, 2, 0, 0, 0, 0},  {80, 2, 0, 50, 0, 0}, {80, 0, 0, 100, 0, 0}, {35, 1, 0, 0, 0, 0},
    {95, 7, 1, 20, 0, 1}, {60, 2, 1, 0, 1, 0},  {80, 0, 0, 10, 1, 1},
};

inline void ApplyOptionSet(const JpegOptionSet& o) {
  filterSettings.quality = o.quality;
  filterSettings.sampling = o.sampling;
  filterSettings.progressive = o.progressive;
  filterSettings.smoothing = o.smoothing;
  filterSettings.grayscale = o.grayscale;
  filterSettings.protect = o.protect;
}

inline ::testing::Message DescribeOptionSet(const JpegOptionSet& o) {
  return ::testing::Message() << "quality " << o.quality << " sampling " << o.sampling << " progressive "
                              << o.progressive << " smoothing " << o.smoothing << " grayscale " << o.grayscale
                              << " protect " << o.protect;
}

// The process's open file descriptors: a stage that leaves its file open shows.
inline std::size_t OpenDescriptorCount() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

class JpegStageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(directory.ok());
    jpegPath = directory.file("TEMP.jpg");
    SetTempJpegPath(jpegPath);
    PlatformResetFaults();
    liveBefore = PlatformLiveHeapBlocks();
    descriptorsBefore = OpenDescriptorCount();
    ApplyFieldDefaults(filterSettings);
  }

  void TearDown() override {
    if (runOpen) EndRun();
    PlatformResetFaults();
    EXPECT_EQ(PlatformLiveHeapBlocks(), liveBefore);
    EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore);
    filterState.tempJpegPath[0] = '\0';
  }

  void OpenRun(std::int32_t width, std::int32_t height, PixelFunction pixel) {
    if (runOpen) EndRun();
    ServePicture(width, height, pixel);
    runOpen = BeginRun(&testHost.image, &testHost.callbacks) == 1;
    ASSERT_TRUE(runOpen);
  }

  // Puts bytes in the temporary file as the run's own JPEG, as if its
  // compression had written them.
  void PlaceRunJpeg(const std::vector<std::uint8_t>& bytes) const {
    std::FILE* file = OpenFileStream(filterState.tempJpegPath, "wb");
    ASSERT_NE(file, nullptr);
    const bool written =
        (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size()) && std::fflush(file) == 0;
    const bool noted = written && NoteRunJpeg(file, static_cast<long>(bytes.size())) == 1;
    EXPECT_EQ(std::fclose(file), 0);
    ASSERT_TRUE(noted);
  }

  std::vector<std::uint8_t> Buffer() const {
    const std::size_t size = ImageBufferStride(filterState.imageWidth) * static_cast<std::size_t>(filterState.imageHeight);
    return std::vector<std::uint8_t>(filterState.imageBuffer, filterState.imageBuffer + size);
  }

  void FillBuffer(std::uint8_t value) {
    std::memset(filterState.imageBuffer, value,
                ImageBufferStride(filterState.imageWidth) * static_cast<std::size_t>(filterState.imageHeight));
  }

  // Pixel x of picture row y (0 is the top), blue first, from the bottom-up buffer.
  const std::uint8_t* BufferPixel(std::int32_t x, std::int32_t y) const {
    const std::size_t row = static_cast<std::size_t>(filterState.imageHeight - 1 - y);
    return filterState.imageBuffer + row * ImageBufferStride(filterState.imageWidth) + static_cast<std::size_t>(x) * 3;
  }

  ScratchDirectory directory;
  std::string jpegPath;
  std::int64_t liveBefore = 0;
  std::size_t descriptorsBefore = 0;
  bool runOpen = false;
};
