// The content record read from the temporary file, the capacity arithmetic, the
// Structured Append segments and the grid.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "export_fixture.h"
#include "filter/content_record.h"
#include "filter/grid_shape.h"
#include "filter/segment_plan.h"
#include "portable_calls.h"
#include "support/expected_record.h"
#include "test_switches.h"

namespace {

using brelvo_test::ExpectedRecord;
using export_test::FileExists;
using export_test::TempJpegPath;

// The framing is a fixed 33 bytes plus the decimal digits of the JPEG length, so the cases sit
// where a digit is gained: 9 gives 33 + 1 = 34, 10 gives 35, and the largest 32-bit length, with
// ten digits, gives 43.
TEST(CapacityArithmetic, FramingLengthCountsPrefixDigitsAndTrailer) {
  struct Case {
    std::uint32_t jpegLength, framing;
  };
  const Case cases[] = {{0, 34}, {9, 34}, {10, 35}, {999, 36}, {1000, 37}, {3000, 37}, {4294967295u, 43}};
  for (const Case& c : cases) EXPECT_EQ(framingLength(c.jpegLength), c.framing) << c.jpegLength;
}

TEST(CapacityArithmetic, SymbolPayloadIsCapacityLessTheHeader) {
  struct Case {
    // Both settings are zero-based indices: version index 9 is version 10, and levels 0 to 3 are
    // L, M, Q and H.
    std::int32_t version, level, payload;
  };
  // Indices 8 and 9 straddle the step from a 4-byte to a 5-byte header: version index 9 at level L
  // holds 274 bytes, which leaves 269.
  const Case cases[] = {{0, 0, 15},   {0, 3, 5},      {8, 0, 228},     {9, 0, 269},
                        {39, 0, 2951}, {39, 3, 1271}, {24, 2, 713}, {9, 3, 117}};
  for (const Case& c : cases) EXPECT_EQ(symbolPayload(c.version, c.level), c.payload) << c.version << "," << c.level;
  // A setting outside 0 to 39 or 0 to 3 must give zero or less, which no valid pair does, so the
  // sign alone tells a refusal.
  for (const auto& [version, level] : {std::pair{40, 0}, {-1, 0}, {0, 4}, {0, -1}, {INT_MIN, 0}}) {
    EXPECT_LE(symbolPayload(version, level), 0) << version << "," << level;
  }
}

class BuildRecord : public testing::Test {
 protected:
  // Faults are disarmed first so that one armed by a test cannot reach the next. The heap count
  // then has to be back at its starting value, which catches a record left unreleased on any path.
  void TearDown() override {
    PlatformResetFaults();
    EXPECT_EQ(PlatformLiveHeapBlocks(), liveHeap_);
  }
  TempJpegPath temp_;
  // Taken when the fixture is built, before the test body runs, as the baseline for TearDown.
  std::int64_t liveHeap_ = PlatformLiveHeapBlocks();
};

TEST_F(BuildRecord, WrapsTheFileAndDeletesIt) {
  for (const std::uint32_t length : {0u, 1000u, 3000u}) {
    SCOPED_TRACE(length);
    std::vector<std::uint8_t> jpeg(length);
    // The product alone repeats every 256 bytes; adding the block number makes neighbouring blocks
    // differ, so a block copied to the wrong place shows up in the comparison.
    for (std::uint32_t i = 0; i < length; ++i) jpeg[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
    ASSERT_TRUE(temp_.Write(jpeg));
    ContentRecord record{};
    ASSERT_EQ(BuildContentRecord(&record), 1);
    const std::vector<std::uint8_t> expected = ExpectedRecord(jpeg);
    // Has to stop the test on a mismatch, since the comparison below reads expected.size() bytes
    // from the record.
    ASSERT_EQ(record.length, expected.size());
    EXPECT_EQ(record.length, framingLength(length) + length);
    EXPECT_EQ(std::memcmp(record.bytes, expected.data(), expected.size()), 0);
    // The zero lies one past length and is not counted in it: a 1000-byte JPEG gives length 1037
    // with the zero at index 1037.
    EXPECT_EQ(record.bytes[record.length], 0) << "the terminating zero";
    EXPECT_FALSE(FileExists(temp_.path()));
    ReleaseContentRecord(&record);
    EXPECT_EQ(record.bytes, nullptr);
  }
}

// Only the file the run wrote goes into the record: not another file renamed
// onto its name in a shared folder, nor the run's own file grown since (a
// sparse giant is never read in). Neither is left behind.
TEST_F(BuildRecord, AnotherFileOnTheNameOrAFileGrownSinceGivesNoRecord) {
  const std::vector<std::uint8_t> own(700, 0x11);
  // Same length as the run's own file, so the size cannot tell the two apart.
  const std::vector<std::uint8_t> foreign(700, 0x22);
  struct Case {
    const char* what;
    void (*change)(const std::string& path, const std::vector<std::uint8_t>& foreign);
  };
  const Case cases[] = {
      {"renamed onto it",
       [](const std::string& path, const std::vector<std::uint8_t>& bytes) {
         ASSERT_TRUE(WriteWholeFile(path + ".his", bytes));
         // The rename replaces the file at path, so the name stays while the file behind it is a
         // different one.
         std::filesystem::rename(path + ".his", path);
       }},
      {"grown to a sparse giant",
       [](const std::string& path, const std::vector<std::uint8_t>&) {
         // 2000 MiB is 2,097,152,000 bytes, still a positive value in a 32-bit long, and extending
         // the file this way writes no data.
         std::filesystem::resize_file(path, std::uintmax_t{2000} << 20);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Write also notes the file as the run's own, so it must come before the change for there to
    // be something to differ from.
    ASSERT_TRUE(temp_.Write(own));
    c.change(temp_.path(), foreign);
    ContentRecord record{};
    EXPECT_EQ(BuildContentRecord(&record), 0);
    EXPECT_EQ(record.bytes, nullptr);
    EXPECT_FALSE(FileExists(temp_.path()));
  }
}

TEST_F(BuildRecord, MissingFileGivesNoRecord) {
  // Starts with a non-null pointer and a false length to show that a failed build clears both. The
  // pointer is not a heap block, so it must be overwritten and not freed.
  ContentRecord record{reinterpret_cast<std::uint8_t*>(&record), 99};
  EXPECT_EQ(BuildContentRecord(&record), 0);
  EXPECT_EQ(record.bytes, nullptr);
  EXPECT_EQ(record.length, 0u);
}

TEST_F(BuildRecord, FailedAllocationGivesNoRecordAndStillDeletesTheFile) {
  ASSERT_TRUE(temp_.Write(std::vector<std::uint8_t>(500, 0xAB)));
  // Armed after the file is written, so that the failure falls inside the build.
  PlatformFailAllocation(1);
  ContentRecord record{};
  EXPECT_EQ(BuildContentRecord(&record), 0);
  // Confirms that the fault was really met; otherwise the missing record could have another cause.
  EXPECT_EQ(PlatformAllocationFaultTaken(), 1);
  EXPECT_EQ(record.bytes, nullptr);
  EXPECT_FALSE(FileExists(temp_.path()));
}

// Files whose length says more than a read gives, as a file that shrank after
// its length was taken: no record with unread bytes in it.
TEST_F(BuildRecord, ShortReadGivesNoRecord) {
  int tried = 0;
  // Sysfs files usually report a whole page however little they hold. What a path does varies by
  // system, so each is probed before use.
  for (const char* path : {"/sys/devices/system/cpu/online", "/tmp"}) {
    std::FILE* probe = std::fopen(path, "rb");
    if (probe == nullptr) continue;
    const long reported = FileStreamLength(probe);
    std::vector<char> buffer(reported > 0 ? static_cast<std::size_t>(reported) : 1);
    const std::size_t readable = std::fread(buffer.data(), 1, buffer.size(), probe);
    std::fclose(probe);
    // A path counts when its reported length is positive and a read of that size comes back
    // shorter.
    if (reported <= 0 || readable >= static_cast<std::size_t>(reported)) continue;
    ++tried;
    std::snprintf(filterState.tempJpegPath, sizeof filterState.tempJpegPath, "%s", path);
    ContentRecord record{};
    EXPECT_EQ(BuildContentRecord(&record), 0) << path;
    EXPECT_EQ(record.bytes, nullptr) << path;
  }
  // With no usable path the loop has checked nothing, so the test is marked skipped and does not
  // pass emptily.
  if (tried == 0) GTEST_SKIP() << "no file here reads shorter than its length";
}

// A record of length bytes that uses every byte value, with its terminator.
struct Record {
  std::vector<std::uint8_t> bytes;
  // Points into bytes and owns nothing; a copied Record would have a view of the original's
  // buffer.
  ContentRecord view;
  // The generator's output is fixed by the seed, so a failing case can be repeated with the same
  // bytes.
  explicit Record(std::uint32_t length, unsigned seed = 1) : bytes(length + 1) {
    std::mt19937 random(seed);
    for (std::uint32_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(random());
    bytes[length] = 0;
    view = ContentRecord{bytes.data(), length};
  }
  // The XOR of the whole record, without the terminator; all symbols of one sequence carry this
  // same value.
  std::uint8_t Parity() const {
    std::uint8_t parity = 0;
    for (std::uint32_t i = 0; i < view.length; ++i) parity ^= bytes[i];
    return parity;
  }
};

// Checks every segment of the plan byte for byte against its record.
void ExpectSegments(const SegmentPlan& plan, const Record& record, std::int32_t version, std::int32_t level,
                    std::uint32_t count) {
  const std::uint32_t capacity = SymbolCapacity(static_cast<std::uint32_t>(version), static_cast<std::uint32_t>(level));
  // Structured Append takes 20 bits (mode, position, total, parity) and the byte mode marker 4.
  // The byte count takes 8 bits up to version 9 and 16 from version 10, making 32 or 40 bits.
  const std::uint32_t header = version <= 8 ? 4 : 5;
  const std::uint32_t payload = capacity - header;
  const std::uint8_t parity = record.Parity();
  ASSERT_EQ(plan.count, count);
  EXPECT_EQ(plan.versionIndex, version);
  EXPECT_EQ(plan.levelIndex, level);
  for (std::uint32_t i = 0; i < count; ++i) {
    SCOPED_TRACE(testing::Message() << "segment " << i);
    const std::uint8_t* segment = plan.segments[i];
    const std::uint32_t offset = i * payload;
    const std::uint32_t carried = std::min(payload, record.view.length - offset);
    const bool partial = carried < payload;
    EXPECT_EQ(segment[0], 0x30 + i);
    // The total is stored less one, so 16 symbols fit in four bits. The parity byte straddles two
    // bytes here because the fields before it end in mid-byte.
    EXPECT_EQ(segment[1], ((count - 1) << 4) | (parity >> 4));
    EXPECT_EQ(segment[2], ((parity & 0x0F) << 4) | 0x04);
    const std::uint32_t counted = header == 4 ? segment[3] : (segment[3] << 8 | segment[4]);
    EXPECT_EQ(counted, carried);
    EXPECT_EQ(std::memcmp(segment + header, record.bytes.data() + offset, carried), 0);
    // A partial segment has room for the four-bit terminator, padded to one zero byte, and its
    // length includes that byte. A full one has no room left and ends with its data.
    if (partial) {
      EXPECT_EQ(segment[header + carried], 0) << "terminator after a partial segment";
      EXPECT_EQ(plan.lengths[i], header + carried + 1);
    } else {
      EXPECT_EQ(plan.lengths[i], capacity) << "a full segment fills the symbol";
    }
    EXPECT_EQ(partial, i == count - 1 && record.view.length % payload != 0) << "only the last can be partial";
  }
}

TEST(PlanSegments, TheTypicalExport) {
  // Defaults (version 10, level L) and a 3000-byte JPEG: a 3037-byte record.
  const Record record(3037, 7);
  SegmentPlan plan{};
  ASSERT_EQ(PlanSegments(&record.view, 9, 0, &plan), 12u);
  ExpectSegments(plan, record, 9, 0, 12);
  const std::uint8_t parity = record.Parity();
  for (std::uint32_t i = 0; i < 11; ++i) {
    // 0xB0 holds the total less one, 12 - 1 = 11, in its high half; 0x01 0x0D is the count of 269,
    // high byte first.
    const std::uint8_t header[5] = {static_cast<std::uint8_t>(0x30 + i), static_cast<std::uint8_t>(0xB0 | parity >> 4),
                                    static_cast<std::uint8_t>((parity & 0x0F) << 4 | 0x04), 0x01, 0x0D};
    EXPECT_EQ(std::memcmp(plan.segments[i], header, 5), 0) << i;
  }
  EXPECT_EQ(plan.segments[11][0], 0x3B);
  EXPECT_EQ(plan.segments[11][3], 0);
  // Eleven full segments carry 11 * 269 = 2959 bytes, which leaves 3037 - 2959 = 78.
  EXPECT_EQ(plan.segments[11][4], 78);
  EXPECT_EQ(plan.lengths[11], 5u + 78u + 1u);
}

TEST(PlanSegments, BoundariesOfThePayload) {
  struct Case {
    std::int32_t version, level;
    std::uint32_t length, count;  // count 0: refused
  };
  // Lengths lie on and just past whole payloads. At version index 0, level L, the payload is 15:
  // 240 bytes fill 16 symbols, and 241 would need a seventeenth, which the four-bit position
  // cannot number.
  const Case cases[] = {
      {0, 0, 1, 1},            {0, 0, 15, 1},        {0, 0, 16, 2},         {0, 0, 240, 16},
      {0, 0, 241, 0},          {0, 3, 80, 16},       {8, 0, 456, 2},        {8, 0, 457, 3},
      {8, 0, 228 * 16, 16},    {9, 0, 269, 1},       {9, 0, 270, 2},        {9, 0, 269 * 16, 16},
      {9, 0, 269 * 16 + 1, 0}, {9, 3, 1000, 9},      {9, 3, 117 * 16 + 1, 0}, {24, 2, 713 * 5, 5}, {24, 2, 713 * 5 + 1, 6},
      {39, 0, 2951 * 16, 16},  {39, 0, 2951 * 16 + 1, 0},                    {39, 3, 1271 * 3 + 1, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "version index " << c.version << " level " << c.level << " length "
                                    << c.length);
    const Record record(c.length, c.length);
    SegmentPlan plan{};
    ASSERT_EQ(PlanSegments(&record.view, c.version, c.level, &plan), c.count);
    if (c.count == 0) {
      EXPECT_EQ(plan.count, 0u) << "a refused plan is left alone";
    } else {
      ExpectSegments(plan, record, c.version, c.level, c.count);
    }
  }
}

TEST(PlanSegments, DamagedSettingsAreRefusedBeforeAnyArithmetic) {
  // At 100 bytes the record would fit one symbol at version index 9, level L, so its length is no
  // reason for refusal there.
  const Record record(100);
  for (const auto& [version, level] :
       {std::pair{40, 0}, {-1, 0}, {INT_MIN, 0}, {INT_MAX, 0}, {9, 4}, {9, -1}, {0, INT_MIN}}) {
    SegmentPlan plan{};
    EXPECT_EQ(PlanSegments(&record.view, version, level, &plan), 0u) << version << "," << level;
    EXPECT_EQ(plan.count, 0u);
  }
}

TEST(GridShape, ColumnsRowsAndCell) {
  struct Case {
    std::uint32_t count;
    std::int32_t version, columns, rows, cell;
  };
  // Columns are the smallest number whose square reaches the count, and rows are as many as then
  // needed: 10 symbols give 4 columns and 3 rows. A cell is the symbol's side plus a four-module
  // margin on both sides: 57 + 8 = 65 for version 10.
  const Case cases[] = {{1, 9, 1, 1, 65},  {2, 0, 2, 1, 29},  {3, 0, 2, 2, 29},   {4, 0, 2, 2, 29},
                        {5, 0, 3, 2, 29},  {7, 0, 3, 3, 29},  {9, 0, 3, 3, 29},   {10, 9, 4, 3, 65},
                        {12, 9, 4, 3, 65}, {13, 0, 4, 4, 29}, {16, 39, 4, 4, 185}};
  for (const Case& c : cases) {
    const GridShapeResult grid = GridShape(c.count, c.version);
    EXPECT_EQ(grid.columns, c.columns) << c.count;
    EXPECT_EQ(grid.rows, c.rows) << c.count;
    EXPECT_EQ(grid.cell, c.cell) << c.count;
  }
  for (const auto& [count, version] : {std::pair{0u, 0}, {17u, 0}, {1u, 40}, {1u, -1}, {1u, INT_MAX}, {1u, INT_MIN}}) {
    const GridShapeResult grid = GridShape(count, version);
    // A refused shape has at least one zero member, so the product is zero whichever it is.
    EXPECT_EQ(grid.columns * grid.rows * grid.cell, 0) << count << "," << version;
  }
}

}  // namespace
