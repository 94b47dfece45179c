#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "jpeg/compress_host_image.h"
#include "jpeg/jpeg_markers.h"
#include "jpeg/jpeg_stage_fixture.h"
#include "support/library_jpeg.h"

// After the platform's TRUE and FALSE.
#include <jpeglib.h>

namespace {

class CompressHostImageTest : public JpegStageTest {
 protected:
  std::vector<JpegSegment> CompressAndWalk() {
    std::vector<JpegSegment> segments;
    EXPECT_EQ(CompressHostImage(), 1);
    EXPECT_TRUE(WalkJpegMarkers(ReadWholeFile(jpegPath), segments));
    return segments;
  }
};

bool HasMarker(const std::vector<JpegSegment>& segments, std::uint8_t marker) {
  return std::any_of(segments.begin(), segments.end(),
                     [marker](const JpegSegment& segment) { return segment.marker == marker; });
}

// Every combination of the options that shape the markers.
TEST_F(CompressHostImageTest, MarkersFollowTheOptions) {
  OpenRun(40, 24, ColourBlocks);
  const std::vector<std::uint8_t> comment{'c', 'o', 'p', 'y', '=', '"', 'N', 'O', '"'};
  for (int options = 0; options < 8 * 3; ++options) {
    filterSettings.progressive = options & 1;
    filterSettings.grayscale = (options >> 1) & 1;
    filterSettings.protect = (options >> 2) & 1;
    filterSettings.sampling = options / 8;
    SCOPED_TRACE(::testing::Message() << "progressive " << filterSettings.progressive << " grayscale "
                                      << filterSettings.grayscale << " protect " << filterSettings.protect
                                      << " sampling " << filterSettings.sampling);
    const std::vector<JpegSegment> segments = CompressAndWalk();
    ASSERT_GE(segments.size(), 2u);
    EXPECT_EQ(segments[0].marker, kSOI);
    EXPECT_FALSE(HasMarker(segments, kAPP0));
    EXPECT_FALSE(HasMarker(segments, kAPP14));
    if (filterSettings.protect != 0) {
      const std::vector<std::uint8_t> file = ReadWholeFile(jpegPath);
      const std::vector<std::uint8_t> head{0xFF, 0xD8, 0xFF, 0xFE, 0x00, 0x0B};
      ASSERT_GE(file.size(), head.size() + comment.size());
      EXPECT_TRUE(std::equal(head.begin(), head.end(), file.begin()));
      EXPECT_TRUE(std::equal(comment.begin(), comment.end(), file.begin() + head.size()));
      EXPECT_EQ(std::count_if(segments.begin(), segments.end(),
                              [](const JpegSegment& segment) { return segment.marker == kCOM; }),
                1);
    } else {
      EXPECT_FALSE(HasMarker(segments, kCOM));
    }
    EXPECT_EQ(HasMarker(segments, kSOF2), filterSettings.progressive != 0);
    EXPECT_EQ(HasMarker(segments, kSOF0), filterSettings.progressive == 0);
  }
}

struct SamplingCase {
  std::int32_t sampling;
  std::int32_t grayscale;
  std::vector<FrameComponent> components;
};

class CompressSamplingTest : public CompressHostImageTest, public ::testing::WithParamInterface<SamplingCase> {};

TEST_P(CompressSamplingTest, FrameCarriesTheSamplingFactors) {
  OpenRun(40, 24, ColourBlocks);
  filterSettings.sampling = GetParam().sampling;
  filterSettings.grayscale = GetParam().grayscale;
  const std::vector<FrameComponent> components = FrameComponents(CompressAndWalk());
  ASSERT_EQ(components.size(), GetParam().components.size());
  for (std::size_t i = 0; i < components.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(components[i].id, GetParam().components[i].id);
    EXPECT_EQ(components[i].horizontal, GetParam().components[i].horizontal);
    EXPECT_EQ(components[i].vertical, GetParam().components[i].vertical);
  }
}

const std::vector<FrameComponent> k444{{1, 1, 1}, {2, 1, 1}, {3, 1, 1}};
const std::vector<FrameComponent> k422{{1, 2, 1}, {2, 1, 1}, {3, 1, 1}};
const std::vector<FrameComponent> k420{{1, 2, 2}, {2, 1, 1}, {3, 1, 1}};
const std::vector<FrameComponent> kGray{{1, 1, 1}};

INSTANTIATE_TEST_SUITE_P(Choices, CompressSamplingTest,
                         ::testing::Values(SamplingCase{0, 0, k444}, SamplingCase{1, 0, k422},
                                           SamplingCase{2, 0, k420},
                                           // Any other value is 2 by 1.
                                           SamplingCase{7, 0, k422}, SamplingCase{-1, 0, k422},
                                           // Grayscale whatever the sampling says.
                                           SamplingCase{0, 1, kGray}, SamplingCase{2, 1, kGray}));

// The tables the library's own quality scaling gives, in zigzag order.
std::vector<std::vector<std::uint16_t>> LibraryTables(int quality) {
  jpeg_compress_struct library{};
  jpeg_error_mgr errors{};
  library.err = jpeg_std_error(&errors);
  jpeg_create_compress(&library);
  library.in_color_space = JCS_RGB;
  library.input_components = 3;
  jpeg_set_defaults(&library);
  jpeg_set_quality(&library, quality, TRUE);
  // Zigzag order: walk the anti-diagonals, alternating direction.
  std::vector<int> zigzag;
  for (int sum = 0; sum < 15; ++sum) {
    for (int i = 0; i <= sum; ++i) {
      const int row = sum % 2 == 0 ? sum - i : i;
      const int column = sum - row;
      if (row < 8 && column < 8) zigzag.push_back(row * 8 + column);
    }
  }
  std::vector<std::vector<std::uint16_t>> tables;
  for (int t = 0; t < 2; ++t) {
    std::vector<std::uint16_t> values;
    for (int k : zigzag) values.push_back(library.quant_tbl_ptrs[t]->quantval[k]);
    tables.push_back(values);
  }
  jpeg_destroy_compress(&library);
  return tables;
}

TEST_F(CompressHostImageTest, QualityReachesTheQuantisationTables) {
  OpenRun(40, 24, ColourBlocks);
  std::vector<std::uint16_t> previous;
  for (int quality : {0, 1, 10, 50, 80, 100}) {
    SCOPED_TRACE(quality);
    filterSettings.quality = quality;
    const QuantTables tables = ReadQuantTables(CompressAndWalk());
    const std::vector<std::vector<std::uint16_t>> expected = LibraryTables(quality);
    EXPECT_TRUE(tables.allEightBit);
    EXPECT_EQ(tables.byNumber[0], expected[0]);
    EXPECT_EQ(tables.byNumber[1], expected[1]);
    for (std::uint16_t value : tables.byNumber[0]) EXPECT_LE(value, 255);
    if (quality > 1) {
      EXPECT_NE(tables.byNumber[0], previous);
    }
    previous = tables.byNumber[0];
  }
}

// The same picture, in the library's red, green, blue order, compressed in
// memory with the library's calls and the settings' values, written out here
// on their own.
std::vector<std::uint8_t> LibraryCompression(std::int32_t width, std::int32_t height, PixelFunction pixel) {
  brelvo_test::LibraryJpegOptions options;
  options.width = width;
  options.height = height;
  options.rgb = true;
  options.quality = filterSettings.quality;
  const std::int32_t sampling = filterSettings.sampling;
  options.lumaHorizontal = sampling == 0 ? 1 : 2;
  options.lumaVertical = sampling == 2 ? 2 : 1;
  options.smoothing = filterSettings.smoothing;
  options.grayscale = filterSettings.grayscale != 0;
  options.progressive = filterSettings.progressive != 0;
  options.jfifMarker = false;
  options.comment = filterSettings.protect != 0;
  options.commentBytes = {'c', 'o', 'p', 'y', '=', '"', 'N', 'O', '"'};
  std::vector<std::uint8_t> rgb;
  rgb.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      const HostPixel host = pixel(x, y);
      rgb.insert(rgb.end(), {host[2], host[1], host[0]});
    }
  }
  return brelvo_test::LibraryJpeg(options, rgb);
}

// The file is the library's own output for the host's pixels under every
// option, smoothing included: byte for byte, so a value that did not reach the
// library, a row out of order or a mixed-up colour order shows.
TEST_F(CompressHostImageTest, FileIsTheLibrarysOutputForTheHostsPixels) {
  OpenRun(53, 37, BusyPattern);
  std::vector<std::uint8_t> unsmoothed;
  for (const JpegOptionSet& o : kJpegOptionSets) {
    SCOPED_TRACE(DescribeOptionSet(o));
    ApplyOptionSet(o);
    ASSERT_EQ(CompressHostImage(), 1);
    const std::vector<std::uint8_t> file = ReadWholeFile(jpegPath);
    EXPECT_EQ(file, LibraryCompression(53, 37, BusyPattern));
    if (o.smoothing == 0 && o.sampling == 2 && o.grayscale == 0) unsmoothed = file;
    if (o.smoothing != 0 && o.sampling == 2 && o.grayscale == 0) {
      EXPECT_NE(file, unsmoothed) << "smoothing tells";
    }
  }
}

TEST_F(CompressHostImageTest, FetchesEveryRowTopFirst) {
  for (const HostImage size : {HostImage{37, 23}, HostImage{1, 5}}) {
    SCOPED_TRACE(size.width);
    OpenRun(size.width, size.height, ColourBlocks);
    ASSERT_EQ(CompressHostImage(), 1);
    ASSERT_EQ(testHost.calls.size(), static_cast<std::size_t>(size.height));
    for (std::int32_t y = 0; y < size.height; ++y) {
      const FetchRowCall& call = testHost.calls[static_cast<std::size_t>(y)];
      EXPECT_EQ(call.y, y);
      EXPECT_EQ(call.first, 0);
      EXPECT_EQ(call.last, size.width - 1);
      EXPECT_NE(call.row, nullptr);
      EXPECT_EQ(call.reserved, 0);
    }
  }
}

TEST_F(CompressHostImageTest, UnopenableFileTouchesNothing) {
  OpenRun(16, 16, ColourBlocks);
  // Neither a file in a missing directory nor one in place of a directory can
  // be written, root or not.
  for (const std::string& path : {directory.file("missing/TEMP.jpg"), directory.path()}) {
    SCOPED_TRACE(path);
    SetTempJpegPath(path);
    EXPECT_EQ(CompressHostImage(), 0);
    EXPECT_TRUE(testHost.calls.empty());
  }
  EXPECT_FALSE(std::filesystem::exists(directory.file("missing")));
  EXPECT_TRUE(std::filesystem::is_directory(directory.path()));
}

TEST_F(CompressHostImageTest, MissingRowBufferLeavesTheOldFile) {
  OpenRun(16, 16, ColourBlocks);
  const std::vector<std::uint8_t> old{1, 2, 3};
  WriteWholeFile(jpegPath, old);
  PlatformFailAllocation(1);
  EXPECT_EQ(CompressHostImage(), 0);
  EXPECT_EQ(PlatformAllocationFaultTaken(), 1);
  EXPECT_EQ(ReadWholeFile(jpegPath), old);
  EXPECT_TRUE(testHost.calls.empty());
}

// Each compression writes a new file in place of the old one rather than
// cutting the old one to nothing, which the file system would send to the disk
// on close: another name of the old file keeps its bytes.
TEST_F(CompressHostImageTest, ReplacesTheOldFileRatherThanRewritingIt) {
  OpenRun(16, 16, ColourBlocks);
  const std::vector<std::uint8_t> old{1, 2, 3};
  WriteWholeFile(jpegPath, old);
  const std::string otherName = directory.file("old.jpg");
  std::error_code error;
  std::filesystem::create_hard_link(jpegPath, otherName, error);
  ASSERT_FALSE(error) << error.message();
  ASSERT_EQ(CompressHostImage(), 1);
  EXPECT_EQ(ReadWholeFile(otherName), old);
  std::vector<JpegSegment> segments;
  EXPECT_TRUE(WalkJpegMarkers(ReadWholeFile(jpegPath), segments));
  EXPECT_EQ(std::filesystem::hard_link_count(jpegPath), 1u);
}

// An error the library raises before any row (a picture wider than a JPEG
// can be) takes the saved way back: nothing fetched, no file left.
TEST_F(CompressHostImageTest, LibraryErrorBeforeTheFirstRowLeavesNoFile) {
  OpenRun(70000, 2, ColourBlocks);
  WriteWholeFile(jpegPath, {1, 2, 3});
  EXPECT_EQ(CompressHostImage(), 0);
  EXPECT_TRUE(testHost.calls.empty());
  EXPECT_FALSE(std::filesystem::exists(jpegPath));
}

TEST_F(CompressHostImageTest, WriteFailingPartWayLeavesNoFile) {
  OpenRun(400, 300, BusyPattern);
  filterSettings.quality = 100;
  filterSettings.sampling = 0;
  {
    FileSizeLimit limit(6000);
    EXPECT_EQ(CompressHostImage(), 0);
  }
  // The library stopped part way: not every row was asked for.
  EXPECT_FALSE(testHost.calls.empty());
  EXPECT_LT(testHost.calls.size(), 300u);
  EXPECT_FALSE(std::filesystem::exists(jpegPath));
  // Without the limit the same picture is written whole and is larger.
  testHost.calls.clear();
  EXPECT_EQ(CompressHostImage(), 1);
  EXPECT_GT(std::filesystem::file_size(jpegPath), 6000u);
}

}  // namespace
