#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "settings/settings_file.h"
#include "state/filter_state.h"
#include "support/scratch_directory.h"
#include "test_switches.h"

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

void PutLittleEndian(std::vector<std::uint8_t>& bytes, std::size_t offset, std::int32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A file image whose fields hold values the dialog can store, each different
// from its default and from the others, and whose reserved bytes are a pattern.
std::vector<std::uint8_t> ValidFileBytes(std::size_t size, std::uint8_t seed) {
  std::vector<std::uint8_t> bytes = PatternBytes(size, seed);
  const std::int32_t fields[8] = {61, 1, 1, 23, 1, 17, 2, 1};
  for (std::size_t i = 0; i < 8 && i * 4 + 4 <= size; ++i) PutLittleEndian(bytes, i * 4, fields[i]);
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
    filterState.settingsLoaded = 1;
  }
  void TearDown() override { filterState.settingsPath[0] = '\0'; }

  ScratchDirectory directory;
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
  std::vector<std::uint8_t> file = ValidFileBytes(sizeof(FilterSettings), 0x11);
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

// The first load of a process starts from the defaults: what a short or empty
// file does not reach keeps them, where it used to keep the zeros of a record
// never loaded (quality 0, 4:4:4, version 1).
TEST_F(SettingsFileTest, AShortFileAtTheFirstLoadLeavesTheDefaultsBeyondIt) {
  const std::vector<std::uint8_t> full = ValidFileBytes(sizeof(FilterSettings), 0x31);
  const std::int32_t defaults[8] = {80, 2, 0, 0, 0, 9, 0, 0};
  for (const std::size_t length : {std::size_t{0}, std::size_t{3}, std::size_t{8}, std::size_t{30},
                                   std::size_t{32}, std::size_t{33}, sizeof(FilterSettings) - 1}) {
    SCOPED_TRACE(length);
    std::memset(&filterSettings, 0, sizeof filterSettings);
    filterState.settingsLoaded = 0;
    const std::vector<std::uint8_t> file(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length));
    WriteWholeFile(path, file);
    ASSERT_EQ(LoadSettings(), 1);
    const std::vector<std::uint8_t> record = RecordBytes();
    EXPECT_TRUE(std::equal(file.begin(), file.end(), record.begin())) << "the file's bytes where it reaches";
    for (std::size_t field = 0; field < 8; ++field) {
      if (field * 4 < length) continue;
      EXPECT_EQ(LittleEndianAt(record, field * 4), defaults[field]) << "field " << field;
    }
    if (length <= 32) {
      EXPECT_EQ(filterSettings.reserved[0], 0);
    }
    EXPECT_EQ(filterState.settingsLoaded, 1);
  }
  // A later load in the same process keeps what the one before left.
  filterSettings.quality = 41;
  WriteWholeFile(path, {});
  ASSERT_EQ(LoadSettings(), 1);
  EXPECT_EQ(filterSettings.quality, 41);
}

// A file that others may plant in a shared folder: a FIFO, a device, a link to
// another file are not settings (the FIFO used to hang the load for good);
// the save never writes through a link in the place of its temporary file.
TEST_F(SettingsFileTest, OnlyARegularFileIsReadAndTheSaveNeverFollowsALink) {
  const std::string notes = directory.file("notes.txt");
  const std::vector<std::uint8_t> noteBytes = ValidFileBytes(sizeof(FilterSettings), 0x44);
  ASSERT_TRUE(WriteWholeFile(notes, noteBytes));
  struct Case {
    const char* what;
    void (*plant)(const std::string& path, const std::string& notes);
  };
  const Case cases[] = {
      {"a FIFO", [](const std::string& p, const std::string&) { ASSERT_EQ(mkfifo(p.c_str(), 0666), 0); }},
      {"a device", [](const std::string& p, const std::string&) {
         ASSERT_EQ(mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
       }},
      {"a link to a file", [](const std::string& p, const std::string& n) { std::filesystem::create_symlink(n, p); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.plant(path, notes);
    filterSettings.quality = 12;
    ASSERT_EQ(LoadSettings(), 1);
    EXPECT_EQ(filterSettings.quality, 80) << "the defaults, as for no file";
    std::filesystem::remove(path);
  }
  const std::string temporary = directory.file("brelvo.tmp");
  std::filesystem::create_symlink(notes, temporary);
  filterSettings.quality = 33;
  ASSERT_EQ(SaveSettings(), 1);
  EXPECT_EQ(ReadWholeFile(notes), noteBytes) << "the link's file is untouched";
  EXPECT_EQ(LittleEndianAt(ReadWholeFile(path), 0), 33);
  EXPECT_FALSE(std::filesystem::exists(temporary));
  EXPECT_FALSE(std::filesystem::is_symlink(temporary));
}

TEST_F(SettingsFileTest, LongFileLoadsItsHeadAndTheNextSaveShortensIt) {
  const std::vector<std::uint8_t> file = ValidFileBytes(sizeof(FilterSettings) + 4000, 0x23);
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

// A save that fails at any of its steps answers 0, leaves the old file byte
// for byte as it was and no temporary file beside it; the settings in memory
// are kept, and the next save goes through.
TEST_F(SettingsFileTest, SaveFailingAtAnyStepLeavesTheOldFileWhole) {
  const std::vector<std::uint8_t> old = ValidFileBytes(sizeof(FilterSettings), 0x31);
  struct Step {
    PlatformFileCall call;
    const char* name;
  };
  constexpr Step kSteps[] = {{PlatformFileCall::create, "create"},
                             {PlatformFileCall::write, "write"},
                             {PlatformFileCall::flush, "flush"},
                             {PlatformFileCall::close, "close"},
                             {PlatformFileCall::rename, "rename"}};
  for (const Step& step : kSteps) {
    // Every call of this kind that a save makes, in turn, until one is not taken.
    for (std::uint32_t k = 1;; ++k) {
      SCOPED_TRACE(std::string(step.name) + " #" + std::to_string(k));
      ASSERT_TRUE(WriteWholeFile(path, old));
      filterSettings.quality = 7;
      filterSettings.versionIndex = 30;
      const std::vector<std::uint8_t> inMemory = RecordBytes();
      PlatformFailFileCall(step.call, k);
      const int saved = SaveSettings();
      const bool taken = PlatformFileCallFaultTaken() == 1;
      PlatformResetFaults();
      if (!taken) {
        EXPECT_GT(k, 1u) << "the save never makes this call";
        EXPECT_EQ(saved, 1);
        EXPECT_EQ(ReadWholeFile(path), inMemory);
        break;
      }
      EXPECT_EQ(saved, 0);
      EXPECT_EQ(ReadWholeFile(path), old);
      EXPECT_EQ(RecordBytes(), inMemory);
      EXPECT_FALSE(std::filesystem::exists(directory.file("brelvo.tmp")));
      ASSERT_EQ(SaveSettings(), 1);
      EXPECT_EQ(ReadWholeFile(path), inMemory);
    }
  }
}

TEST_F(SettingsFileTest, SaveThatRunsIntoTheFileSizeLimitKeepsTheOldFile) {
  const std::vector<std::uint8_t> old = ValidFileBytes(sizeof(FilterSettings), 0x44);
  ASSERT_TRUE(WriteWholeFile(path, old));
  filterSettings.quality = 3;
  {
    FileSizeLimit limit(4096);
    EXPECT_EQ(SaveSettings(), 0);
  }
  EXPECT_EQ(ReadWholeFile(path), old);
  EXPECT_FALSE(std::filesystem::exists(directory.file("brelvo.tmp")));
}

// Damaged files: each field out of range, all 0x00, all 0xFF, random bytes.
// A bad field loads as its default, a good one as it was, the reserved bytes
// as they were; the next save writes a file that loads back unchanged.
TEST_F(SettingsFileTest, DamagedFieldsLoadAsTheirDefaultsAndTheRestAsTheyWere) {
  constexpr std::int32_t kDefaults[8] = {80, 2, 0, 0, 0, 9, 0, 0};
  constexpr std::int32_t kLowest[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  constexpr std::int32_t kHighest[8] = {100, 2, 1, 100, 1, 39, 3, 1};
  struct Damage {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<Damage> cases;
  const char* const kFieldNames[8] = {"quality", "sampling", "progressive", "smoothing",
                                      "grayscale", "versionIndex", "levelIndex", "protect"};
  for (std::size_t field = 0; field < 8; ++field) {
    for (const std::int32_t bad : {kLowest[field] - 1, kHighest[field] + 1, std::int32_t{-2147483647 - 1}}) {
      std::vector<std::uint8_t> bytes = ValidFileBytes(sizeof(FilterSettings), 0x52);
      PutLittleEndian(bytes, field * 4, bad);
      cases.push_back({kFieldNames[field], bytes});
    }
  }
  cases.push_back({"all 0x00", std::vector<std::uint8_t>(sizeof(FilterSettings), 0x00)});
  cases.push_back({"all 0xFF", std::vector<std::uint8_t>(sizeof(FilterSettings), 0xFF)});
  std::uint32_t state = 0x2545F491u;
  for (int i = 0; i < 4; ++i) {
    std::vector<std::uint8_t> bytes(sizeof(FilterSettings));
    for (std::uint8_t& byte : bytes) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      byte = static_cast<std::uint8_t>(state);
    }
    cases.push_back({"random", bytes});
  }
  // Files torn inside a field: what the field then holds is judged whole.
  std::vector<std::uint8_t> torn = ValidFileBytes(22, 0x10);
  torn[20] = 0x7F;
  cases.push_back({"torn in versionIndex", torn});
  cases.push_back({"torn in quality", {50, 0}});

  for (const Damage& damage : cases) {
    SCOPED_TRACE(damage.name);
    const std::vector<std::uint8_t> before = PatternBytes(sizeof filterSettings, 0x66);
    std::memcpy(&filterSettings, before.data(), before.size());
    ASSERT_TRUE(WriteWholeFile(path, damage.bytes));
    ASSERT_EQ(LoadSettings(), 1);
    const std::vector<std::uint8_t> loaded = RecordBytes();
    for (std::size_t field = 0; field < 8; ++field) {
      const std::size_t offset = field * 4;
      const std::int32_t got = LittleEndianAt(loaded, offset);
      if (offset >= damage.bytes.size()) {
        // Not reached by the file: kept from before the load, whatever it was.
        EXPECT_EQ(got, LittleEndianAt(before, offset)) << kFieldNames[field];
        continue;
      }
      // The file's bytes of the field, the rest from before the load.
      std::vector<std::uint8_t> mixed(before.begin() + static_cast<std::ptrdiff_t>(offset),
                                      before.begin() + static_cast<std::ptrdiff_t>(offset + 4));
      for (std::size_t i = offset; i < offset + 4 && i < damage.bytes.size(); ++i) mixed[i - offset] = damage.bytes[i];
      const std::int32_t inFile = LittleEndianAt(mixed, 0);
      const bool valid = inFile >= kLowest[field] && inFile <= kHighest[field];
      EXPECT_EQ(got, valid ? inFile : kDefaults[field]) << kFieldNames[field] << " was " << inFile;
    }
    const std::size_t covered = std::min(damage.bytes.size(), sizeof(FilterSettings));
    for (std::size_t i = 32; i < covered; ++i) ASSERT_EQ(loaded[i], damage.bytes[i]) << "reserved byte " << i;
    if (damage.bytes.size() < sizeof(FilterSettings)) continue;
    ASSERT_EQ(SaveSettings(), 1);
    const std::vector<std::uint8_t> saved = ReadWholeFile(path);
    EXPECT_EQ(saved, loaded);
    ASSERT_EQ(LoadSettings(), 1);
    EXPECT_EQ(RecordBytes(), loaded) << "a saved file loads back unchanged";
  }
}

}  // namespace
