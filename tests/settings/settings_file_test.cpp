#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "settings/settings_file.h"
#include "state/filter_state.h"
#include "test_directory.h"

namespace {

std::vector<std::uint8_t> RecordBytes() {
  const auto* begin = reinterpret_cast<const std::uint8_t*>(&filterSettings);
  return std::vector<std::uint8_t>(begin, begin + sizeof filterSettings);
}

// A record image whose every byte differs from its neighbours', little-endian
// like the file.
std::vector<std::uint8_t> PatternBytes(std::size_t size, std::uint8_t seed) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
  return bytes;
}

std::int32_t LittleEndianAt(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  return static_cast<std::int32_t>(bytes[offset] | (bytes[offset + 1] << 8) | (bytes[offset + 2] << 16) |
                                   (static_cast<std::uint32_t>(bytes[offset + 3]) << 24));
}

void SetSettingsPath(const std::string& path) {
  ASSERT_LT(path.size(), sizeof filterState.settingsPath);
  std::memcpy(filterState.settingsPath, path.c_str(), path.size() + 1);
}

class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(directory.ok());
    path = directory.file("brelvo.dat");
    SetSettingsPath(path);
    // Memory as an earlier run of the process might have left it.
    const std::vector<std::uint8_t> earlier = PatternBytes(sizeof filterSettings, 0x5A);
    std::memcpy(&filterSettings, earlier.data(), earlier.size());
  }
  void TearDown() override { filterState.settingsPath[0] = '\0'; }

  TestDirectory directory;
  std::string path;
};

TEST_F(SettingsFileTest, MissingFileGivesDefaultsAndKeepsReservedTail) {
  const std::vector<std::uint8_t> before = RecordBytes();
  EXPECT_EQ(LoadSettings(), 1);
  EXPECT_EQ(filterSettings.quality, 80);
  EXPECT_EQ(filterSettings.sampling, 2);
  EXPECT_EQ(filterSettings.progressive, 0);
  EXPECT_EQ(filterSettings.smoothing, 0);
  EXPECT_EQ(filterSettings.grayscale, 0);
  EXPECT_EQ(filterSettings.versionIndex, 9);
  EXPECT_EQ(filterSettings.levelIndex, 0);
  EXPECT_EQ(filterSettings.protect, 0);
  EXPECT_EQ(filterSettings.reserved[0], 0);
  const std::vector<std::uint8_t> after = RecordBytes();
  EXPECT_TRUE(std::equal(after.begin() + 33, after.end(), before.begin() + 33));
}

TEST_F(SettingsFileTest, SaveWritesTheRecordExactly) {
  filterSettings.quality = 55;
  filterSettings.levelIndex = 3;
  ASSERT_EQ(SaveSettings(), 1);
  EXPECT_EQ(ReadWholeFile(path), RecordBytes());
}

TEST_F(SettingsFileTest, FileFieldsLandAtTheirOffsets) {
  std::vector<std::uint8_t> file = PatternBytes(sizeof(FilterSettings), 0x11);
  WriteWholeFile(path, file);
  ASSERT_EQ(LoadSettings(), 1);
  EXPECT_EQ(filterSettings.quality, LittleEndianAt(file, 0));
  EXPECT_EQ(filterSettings.sampling, LittleEndianAt(file, 4));
  EXPECT_EQ(filterSettings.progressive, LittleEndianAt(file, 8));
  EXPECT_EQ(filterSettings.smoothing, LittleEndianAt(file, 12));
  EXPECT_EQ(filterSettings.grayscale, LittleEndianAt(file, 16));
  EXPECT_EQ(filterSettings.versionIndex, LittleEndianAt(file, 20));
  EXPECT_EQ(filterSettings.levelIndex, LittleEndianAt(file, 24));
  EXPECT_EQ(filterSettings.protect, LittleEndianAt(file, 28));
  // Nonzero reserved bytes survive a load and the next save unchanged.
  EXPECT_EQ(RecordBytes(), file);
  ASSERT_EQ(SaveSettings(), 1);
  EXPECT_EQ(ReadWholeFile(path), file);
}

TEST_F(SettingsFileTest, ShortFileFillsOnlyWhatItCovers) {
  const std::vector<std::uint8_t> before = RecordBytes();
  WriteWholeFile(path, {40, 0, 0, 0, 1, 0, 0, 0});
  ASSERT_EQ(LoadSettings(), 1);
  EXPECT_EQ(filterSettings.quality, 40);
  EXPECT_EQ(filterSettings.sampling, 1);
  const std::vector<std::uint8_t> after = RecordBytes();
  EXPECT_TRUE(std::equal(after.begin() + 8, after.end(), before.begin() + 8));
}

TEST_F(SettingsFileTest, LongFileLoadsItsHeadAndTheNextSaveShortensIt) {
  const std::vector<std::uint8_t> file = PatternBytes(sizeof(FilterSettings) + 4000, 0x23);
  WriteWholeFile(path, file);
  ASSERT_EQ(LoadSettings(), 1);
  EXPECT_TRUE(std::equal(file.begin(), file.begin() + sizeof(FilterSettings), RecordBytes().begin()));
  ASSERT_EQ(SaveSettings(), 1);
  const std::vector<std::uint8_t> saved = ReadWholeFile(path);
  ASSERT_EQ(saved.size(), sizeof(FilterSettings));
  EXPECT_TRUE(std::equal(saved.begin(), saved.end(), file.begin()));
}

TEST_F(SettingsFileTest, UncreatableFileLeavesTheSettingsInMemory) {
  const std::string unreachable = directory.file("missing/brelvo.dat");
  SetSettingsPath(unreachable);
  filterSettings.quality = 12;
  const std::vector<std::uint8_t> before = RecordBytes();
  EXPECT_EQ(SaveSettings(), 0);
  EXPECT_EQ(RecordBytes(), before);
  EXPECT_TRUE(ReadWholeFile(unreachable).empty());
}

TEST_F(SettingsFileTest, WriteCutShortAnswersZeroAndKeepsTheSettings) {
  filterSettings.quality = 33;
  const std::vector<std::uint8_t> before = RecordBytes();
  {
    FileSizeLimit limit(1000);
    EXPECT_EQ(SaveSettings(), 0);
  }
  EXPECT_EQ(RecordBytes(), before);
  EXPECT_LE(ReadWholeFile(path).size(), 1000u);
}

TEST_F(SettingsFileTest, DirectoryInPlaceOfTheFileGivesTheDefaults) {
  std::error_code error;
  ASSERT_TRUE(std::filesystem::create_directory(path, error)) << error.message();
  ASSERT_EQ(LoadSettings(), 1);
  EXPECT_EQ(filterSettings.quality, 80);
  EXPECT_EQ(filterSettings.sampling, 2);
  EXPECT_EQ(filterSettings.versionIndex, 9);
  EXPECT_EQ(filterSettings.reserved[0], 0);
  EXPECT_EQ(SaveSettings(), 0);
}

TEST_F(SettingsFileTest, EmptyPathLoadsDefaultsAndSavesNothing) {
  // The paths of a library directory that is too long are empty.
  filterState.settingsPath[0] = '\0';
  ASSERT_EQ(LoadSettings(), 1);
  EXPECT_EQ(filterSettings.quality, 80);
  EXPECT_EQ(filterSettings.versionIndex, 9);
  EXPECT_EQ(SaveSettings(), 0);
}

}  // namespace
