#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <iterator>
#include <vector>

#include "jpeg/compress_host_image.h"
#include "jpeg/decode_preview_jpeg.h"
#include "jpeg/jpeg_stage_fixture.h"

// After the platform's TRUE and FALSE.
#include <jpeglib.h>

namespace {

class DecodePreviewJpegTest : public JpegStageTest {
 protected:
  // Compresses the run's picture and decodes it back.
  void RoundTrip() {
    ASSERT_EQ(CompressHostImage(), 1);
    FillBuffer(0x77);
    ASSERT_EQ(DecodePreviewJpeg(), 1);
  }
};

TEST_F(DecodePreviewJpegTest, FillsTheBufferBottomUpInBlueGreenRed) {
  filterSettings.quality = 100;
  filterSettings.sampling = 0;
  for (const HostImage size : {HostImage{64, 48}, HostImage{1, 5}, HostImage{21, 19}}) {
    SCOPED_TRACE(size.width);
    OpenRun(size.width, size.height, ColourBlocks);
    RoundTrip();
    EXPECT_EQ(filterState.jpegLength, static_cast<std::int32_t>(std::filesystem::file_size(jpegPath)));
    // Block centres, away from the blocks' edges.
    for (std::int32_t y = 0; y < size.height; ++y) {
      for (std::int32_t x = 0; x < size.width; ++x) {
        if (size.width > 16 && (x % 16 < 4 || x % 16 > 11)) continue;
        if (size.height > 16 && (y % 16 < 4 || y % 16 > 11)) continue;
        const HostPixel expected = ColourBlocks(x, y);
        const std::uint8_t* actual = BufferPixel(x, y);
        for (int c = 0; c < 3; ++c) {
          EXPECT_NEAR(actual[c], expected[c], 6) << "x " << x << " y " << y << " byte " << c;
        }
      }
    }
  }
}

// The file decoded by the library through its stdio source into red, green,
// blue rows, top first, each row turned into blue, green, red here.
std::vector<std::vector<std::uint8_t>> LibraryDecode(const std::string& path) {
  std::vector<std::vector<std::uint8_t>> rows;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return rows;
  jpeg_decompress_struct library{};
  jpeg_error_mgr errors{};
  library.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&library);
  jpeg_stdio_src(&library, file);
  jpeg_read_header(&library, TRUE);
  library.out_color_space = JCS_RGB;
  jpeg_start_decompress(&library);
  while (library.output_scanline < library.output_height) {
    std::vector<std::uint8_t> row(static_cast<std::size_t>(library.output_width) * 3);
    JSAMPROW at = row.data();
    jpeg_read_scanlines(&library, &at, 1);
    for (std::size_t i = 0; i < row.size(); i += 3) std::swap(row[i], row[i + 2]);
    rows.push_back(row);
  }
  jpeg_finish_decompress(&library);
  jpeg_destroy_decompress(&library);
  std::fclose(file);
  return rows;
}

// Under every option the buffer holds exactly the library's own decoding of
// the file, row for row from the bottom, with the rows' padding untouched: a
// file larger than the stdio source's buffer, of a width whose rows are padded.
TEST_F(DecodePreviewJpegTest, BufferIsTheLibrarysDecodingOfTheFile) {
  constexpr std::int32_t kWidth = 203;
  constexpr std::int32_t kHeight = 157;
  OpenRun(kWidth, kHeight, BusyPattern);
  const std::size_t stride = ImageBufferStride(kWidth);
  ASSERT_GT(stride, static_cast<std::size_t>(kWidth) * 3);
  for (const JpegOptionSet& o : kJpegOptionSets) {
    SCOPED_TRACE(DescribeOptionSet(o));
    ApplyOptionSet(o);
    RoundTrip();
    ASSERT_GT(filterState.jpegLength, 4096);
    const std::vector<std::vector<std::uint8_t>> expected = LibraryDecode(jpegPath);
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(kHeight));
    for (std::int32_t y = 0; y < kHeight; ++y) {
      const std::uint8_t* actual = BufferPixel(0, y);
      const std::vector<std::uint8_t>& want = expected[static_cast<std::size_t>(y)];
      ASSERT_TRUE(std::equal(want.begin(), want.end(), actual)) << "row " << y;
      for (std::size_t pad = want.size(); pad < stride; ++pad) ASSERT_EQ(actual[pad], 0x77) << "row " << y;
    }
  }
}

TEST_F(DecodePreviewJpegTest, GrayscaleGivesEqualBytes) {
  OpenRun(40, 24, ColourBlocks);
  filterSettings.grayscale = 1;
  RoundTrip();
  bool someNotBlack = false;
  for (std::int32_t y = 0; y < 24; ++y) {
    for (std::int32_t x = 0; x < 40; ++x) {
      const std::uint8_t* pixel = BufferPixel(x, y);
      ASSERT_EQ(pixel[0], pixel[1]);
      ASSERT_EQ(pixel[1], pixel[2]);
      someNotBlack = someNotBlack || pixel[0] != 0;
    }
  }
  EXPECT_TRUE(someNotBlack);
}

TEST_F(DecodePreviewJpegTest, LengthCountsTheCommentMarker) {
  OpenRun(40, 24, BusyPattern);
  for (int progressive : {0, 1}) {
    SCOPED_TRACE(progressive);
    filterSettings.progressive = progressive;
    filterSettings.protect = 0;
    RoundTrip();
    const std::int32_t plain = filterState.jpegLength;
    filterSettings.protect = 1;
    RoundTrip();
    EXPECT_EQ(filterState.jpegLength, plain + 13);
    EXPECT_EQ(filterState.jpegLength, static_cast<std::int32_t>(std::filesystem::file_size(jpegPath)));
  }
}

TEST_F(DecodePreviewJpegTest, MissingFileChangesNothing) {
  OpenRun(16, 16, ColourBlocks);
  filterState.jpegLength = 1234;
  FillBuffer(0x5C);
  const std::vector<std::uint8_t> before = Buffer();
  EXPECT_EQ(DecodePreviewJpeg(), 0);
  EXPECT_EQ(filterState.jpegLength, 1234);
  EXPECT_EQ(Buffer(), before);
}

// Only the file the run's compression wrote is decoded: not another file
// renamed onto its name in a shared folder (here one with the very same
// bytes), nor the run's own file grown since (a sparse giant is never read).
TEST_F(DecodePreviewJpegTest, OnlyTheFileTheRunWroteIsDecoded) {
  OpenRun(16, 16, ColourBlocks);
  const std::string other = jpegPath + ".other";
  const std::vector<std::function<void()>> changes = {
      [&] {
        std::filesystem::copy_file(jpegPath, other);
        std::filesystem::rename(other, jpegPath);
      },
      [&] { std::filesystem::resize_file(jpegPath, std::uintmax_t{2000} << 20); },
  };
  for (std::size_t i = 0; i < changes.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(CompressHostImage(), 1);
    changes[i]();
    filterState.jpegLength = 1234;
    FillBuffer(0x5C);
    const std::vector<std::uint8_t> before = Buffer();
    EXPECT_EQ(DecodePreviewJpeg(), 0);
    EXPECT_EQ(filterState.jpegLength, 1234);
    EXPECT_EQ(Buffer(), before);
  }
}

// Without a block for the file's bytes nothing is decoded, but the length
// stands and the file is closed again.
TEST_F(DecodePreviewJpegTest, MissingReadBufferKeepsTheBufferWithTheLength) {
  OpenRun(16, 16, ColourBlocks);
  ASSERT_EQ(CompressHostImage(), 1);
  filterState.jpegLength = 0;
  FillBuffer(0x5C);
  const std::vector<std::uint8_t> before = Buffer();
  PlatformFailAllocation(1);
  EXPECT_EQ(DecodePreviewJpeg(), 0);
  EXPECT_EQ(PlatformAllocationFaultTaken(), 1);
  EXPECT_EQ(filterState.jpegLength, static_cast<std::int32_t>(std::filesystem::file_size(jpegPath)));
  EXPECT_EQ(Buffer(), before);
}

TEST_F(DecodePreviewJpegTest, DamagedFileIsRefusedWithItsLength) {
  OpenRun(16, 16, ColourBlocks);
  ASSERT_EQ(CompressHostImage(), 1);
  std::vector<std::uint8_t> file = ReadWholeFile(jpegPath);
  struct Damage {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<std::uint8_t> badFrame = file;
  // The width of the frame header becomes 0.
  for (std::size_t at = 2; at + 8 < badFrame.size(); ++at) {
    if (badFrame[at] == 0xFF && badFrame[at + 1] == 0xC0) {
      badFrame[at + 7] = 0;
      badFrame[at + 8] = 0;
      break;
    }
  }
  const std::vector<Damage> damages{
      {"not a JPEG", std::vector<std::uint8_t>(300, 0x42)},
      {"empty", {}},
      {"only SOI", {0xFF, 0xD8}},
      {"zero width", badFrame},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.name);
    PlaceRunJpeg(damage.bytes);
    FillBuffer(0x5C);
    const std::vector<std::uint8_t> before = Buffer();
    EXPECT_EQ(DecodePreviewJpeg(), 0);
    EXPECT_EQ(filterState.jpegLength, static_cast<std::int32_t>(damage.bytes.size()));
    EXPECT_EQ(Buffer(), before);
  }
}

TEST_F(DecodePreviewJpegTest, TruncatedFileKeepsTheRowsDecodedBeforeTheCut) {
  OpenRun(64, 64, BusyPattern);
  RoundTrip();
  const std::vector<std::uint8_t> whole = Buffer();
  const std::vector<std::uint8_t> file = ReadWholeFile(jpegPath);
  const std::vector<std::uint8_t> cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(file.size() * 2 / 3));
  PlaceRunJpeg(cut);
  FillBuffer(0x5C);
  EXPECT_EQ(DecodePreviewJpeg(), 0);
  EXPECT_EQ(filterState.jpegLength, static_cast<std::int32_t>(cut.size()));
  // The top 16 picture rows (one row of 4:2:0 blocks) lie well before the cut:
  // they are the buffer's last rows.
  const std::size_t stride = ImageBufferStride(64);
  const std::vector<std::uint8_t> decoded = Buffer();
  EXPECT_TRUE(std::equal(decoded.end() - static_cast<std::ptrdiff_t>(16 * stride), decoded.end(),
                         whole.end() - static_cast<std::ptrdiff_t>(16 * stride)));
}

// A table segment too short to be one (a DHT of length 3) before the marker
// at the given occurrence (0 is the first): the library raises an error when
// its marker reader reaches it.
std::vector<std::uint8_t> WithBadTableBefore(std::vector<std::uint8_t> file, std::uint8_t marker, int occurrence) {
  for (std::size_t at = 2; at + 1 < file.size(); ++at) {
    if (file[at] != 0xFF || file[at + 1] != marker || occurrence-- > 0) continue;
    const std::uint8_t bad[] = {0xFF, 0xC4, 0x00, 0x03, 0x00};
    file.insert(file.begin() + static_cast<std::ptrdiff_t>(at), std::begin(bad), std::end(bad));
    return file;
  }
  return {};
}

// Errors raised once decoding has begun take the saved way back too: what was
// decoded stays, the length is the file's, and nothing of the library is left
// (LeakSanitizer watches).
TEST_F(DecodePreviewJpegTest, LibraryErrorAfterTheStartKeepsWhatWasDecoded) {
  OpenRun(64, 48, BusyPattern);
  RoundTrip();
  const std::vector<std::uint8_t> whole = Buffer();
  // Baseline: every row is decoded before the reader meets the table behind
  // the scan, in the finish.
  const std::vector<std::uint8_t> baseline = WithBadTableBefore(ReadWholeFile(jpegPath), 0xD9, 0);
  ASSERT_FALSE(baseline.empty());
  PlaceRunJpeg(baseline);
  FillBuffer(0x5C);
  EXPECT_EQ(DecodePreviewJpeg(), 0);
  EXPECT_EQ(filterState.jpegLength, static_cast<std::int32_t>(baseline.size()));
  EXPECT_EQ(Buffer(), whole);

  // Progressive: the start reads every scan, and meets the table before the
  // second, so no row is written.
  filterSettings.progressive = 1;
  ASSERT_EQ(CompressHostImage(), 1);
  const std::vector<std::uint8_t> progressive = WithBadTableBefore(ReadWholeFile(jpegPath), 0xDA, 1);
  ASSERT_FALSE(progressive.empty());
  PlaceRunJpeg(progressive);
  FillBuffer(0x5C);
  const std::vector<std::uint8_t> before = Buffer();
  EXPECT_EQ(DecodePreviewJpeg(), 0);
  EXPECT_EQ(filterState.jpegLength, static_cast<std::int32_t>(progressive.size()));
  EXPECT_EQ(Buffer(), before);
}

struct OtherSize {
  std::int32_t width;
  std::int32_t height;
};

class DecodeOtherSizeTest : public DecodePreviewJpegTest, public ::testing::WithParamInterface<OtherSize> {};

// A file of other dimensions would write past the buffer or leave it half
// filled: it is refused before any row is written.
TEST_P(DecodeOtherSizeTest, IsRefusedAndLeavesTheBuffer) {
  OpenRun(20, 10, ColourBlocks);
  HostImage other{GetParam().width, GetParam().height};
  filterState.hostImage = &other;
  ASSERT_EQ(CompressHostImage(), 1);
  filterState.hostImage = &testHost.image;
  FillBuffer(0x5C);
  const std::vector<std::uint8_t> before = Buffer();
  EXPECT_EQ(DecodePreviewJpeg(), 0);
  EXPECT_EQ(filterState.jpegLength, static_cast<std::int32_t>(std::filesystem::file_size(jpegPath)));
  EXPECT_EQ(Buffer(), before);
}

INSTANTIATE_TEST_SUITE_P(Sizes, DecodeOtherSizeTest,
                         ::testing::Values(OtherSize{21, 10}, OtherSize{20, 11}, OtherSize{19, 10},
                                           OtherSize{20, 9}, OtherSize{200, 100}, OtherSize{1, 1}));

}  // namespace
