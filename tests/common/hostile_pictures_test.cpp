// brelvo and brelvo-read meet the same hostile pictures alike: each is refused
// from its header, by the name of its format, or as cut short, with the same
// words from both; a huge claim in a small file costs neither program memory
// near its claim.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/picture_input/picture_header.h"
#include "support/brelvo_runs.h"

namespace {

using host_test::PrivateDirectory;
using host_test::ProgramRun;

// Both programs run under the umask 027, standard input from the file given.
ProgramRun RunWithUmask027(const std::string& program, const std::vector<std::string>& arguments,
               const PrivateDirectory& directory, rusage* usage = nullptr, const std::string& standardInput = "") {
  // The leading zero makes 027 octal: files the program creates lose write permission for the
  // group and all permissions for others.
  return host_test::RunProgram(program, arguments, directory, {.standardInput = standardInput, .umaskBits = 027},
                               usage);
}

// A PNG of width x height white pixels: tiny for any size, as zlib packs the
// equal rows.
std::vector<std::uint8_t> WhitePngOfSize(std::uint32_t width, std::uint32_t height) {
  // Only a 4 x 4 white picture is encoded. The size asked for is then written over the one in the
  // header, so the claim costs no pixels and the file stays equally small for 0 x 0 and 20000 x
  // 20000.
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 4, 4);
  gdk_pixbuf_fill(pixbuf, 0xFFFFFFFF);
  gchar* buffer = nullptr;
  gsize length = 0;
  gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &length, "png", nullptr, nullptr);
  std::vector<std::uint8_t> png(buffer, buffer + length);
  g_free(buffer);
  g_object_unref(pixbuf);
  for (int i = 0; i < 4; ++i) {
    // Width and height are big-endian 32-bit numbers at offsets 16 and 20, after the 8-byte
    // signature and the IHDR chunk's length and type. A width of 20000 is 0x4E20 and is stored as
    // 00 00 4E 20.
    png[16 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
    png[20 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
  }
  return png;
}

// Gives each test a private directory of its own with a copy of the filter library and a sound 40
// x 30 BMP, which the tests use whole or cut short. Brelvo and Read run the two programs there
// with their usual arguments.
class HostilePictures : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no program runs without its
    // directory.
    ASSERT_TRUE(directory.ok());
    library = directory.CopyFilterLibrary();
    host_test::SavePicture(directory.file("picture.bmp"), 40, 30, host_test::Gradient, "bmp");
  }

  // The picture is named without its directory, and the expected messages quote that bare name.
  ProgramRun Brelvo(const std::string& picture, rusage* usage = nullptr) {
    return RunWithUmask027(BRELVO_PROGRAM, {picture, "-o", "s.png", "--filter", library, "--accept"}, directory, usage);
  }
  ProgramRun Read(const std::string& picture, rusage* usage = nullptr) {
    return RunWithUmask027(BRELVO_READ_PROGRAM, {picture, "-o", "r.jpg"}, directory, usage);
  }

  PrivateDirectory directory;
  std::string library;
};

// One file given to both programs, with the words each must print. The two texts differ where the
// programs read different formats.
struct PictureCase {
  const char* file;
  std::vector<std::uint8_t> bytes;
  std::string brelvoSays;  // empty: brelvo reads it
  std::string readerSays;
};

// Writes each case to a file, runs both programs on it and looks for the expected words in their
// error output. The cases cover a size of zero, missing data at the end, a format that only brelvo
// reads and one that neither reads.
TEST_F(HostilePictures, BothProgramsRefuseWhatTheyCannotReadWithTheSameWords) {
  const std::vector<std::uint8_t> bmp = ReadWholeFile(directory.file("picture.bmp"));
  std::vector<std::uint8_t> zero = WhitePngOfSize(0, 0);
  // Stored below as drawing.png, so the expected answer, an SVG picture, must come from the
  // content and not from the extension.
  const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"90\" height=\"90\"/>";
  const std::vector<std::uint8_t> gif = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00,
                                         0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00,
                                         0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
  // The format lists come from the same FormatList call and constants as the shared header
  // provides, so these expectations follow a change of the supported formats.
  const std::string notBrelvo = "not " + FormatList(kBrelvoFormats);
  const std::string notBrelvoRead = "not " + FormatList(kBrelvoReadFormats);
  // The cut files lose bytes only at the end, so their format can still be recognised. For cut.gif
  // the reader is expected to name the format rather than the missing data: a GIF is refused there
  // whether whole or cut.
  const std::vector<PictureCase> cases = {
      {"zero.png", zero, "cannot read picture 'zero.png': the PNG's header gives it 0 x 0 pixels",
       "cannot read picture 'zero.png': the PNG's header gives it 0 x 0 pixels"},
      {"cut.bmp", std::vector<std::uint8_t>(bmp.begin(), bmp.end() - 100), "cannot read picture 'cut.bmp': the BMP is cut short",
       "cannot read picture 'cut.bmp': the BMP is cut short"},
      {"cut.gif", std::vector<std::uint8_t>(gif.begin(), gif.end() - 2), "cannot read picture 'cut.gif': the GIF is cut short",
       "cannot read picture 'cut.gif': it is a GIF picture, " + notBrelvoRead},
      {"whole.gif", gif, "", "cannot read picture 'whole.gif': it is a GIF picture, " + notBrelvoRead},
      {"drawing.png", std::vector<std::uint8_t>(svg.begin(), svg.end()),
       "cannot read picture 'drawing.png': it is an SVG picture, " + notBrelvo,
       "cannot read picture 'drawing.png': it is an SVG picture, " + notBrelvoRead},
  };
  for (const PictureCase& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(WriteWholeFile(directory.file(c.file), c.bytes));
    const ProgramRun brelvo = Brelvo(c.file);
    if (c.brelvoSays.empty()) {
      EXPECT_EQ(brelvo.status, 0) << brelvo.err;
    } else {
      EXPECT_EQ(brelvo.status, 2) << brelvo.err;
      // The words are searched for within the output, so text before or after them does not fail
      // the test.
      EXPECT_NE(brelvo.err.find(c.brelvoSays), std::string::npos) << brelvo.err;
    }
    const ProgramRun read = Read(c.file);
    EXPECT_EQ(read.status, 2) << read.err;
    EXPECT_NE(read.err.find(c.readerSays), std::string::npos) << read.err;
    // All cases share this output name, so a refused picture must leave no file behind, or the
    // later cases would fail too.
    EXPECT_FALSE(directory.has("r.jpg"));
  }
}

// 389 bytes that claim 20000 x 20000 pixels: refused from the header by both,
// each with a peak far below the 1.2 GB that the pixels would take.
TEST_F(HostilePictures, AHugeClaimIsRefusedBeforeDecoding) {
  // Each side of 20000 is within the 65500 allowed, but the product, 400000000 pixels, is over the
  // limit of 100000000. The pixel count alone is thus what refuses it.
  ASSERT_TRUE(WriteWholeFile(directory.file("huge.png"), WhitePngOfSize(20000, 20000)));
  for (const bool reader : {false, true}) {
    SCOPED_TRACE(reader ? "brelvo-read" : "brelvo");
    rusage usage{};
    const ProgramRun run = reader ? Read("huge.png", &usage) : Brelvo("huge.png", &usage);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("cannot use picture 'huge.png': 20000 x 20000 pixels is too large (at most 100000000 "
                           "pixels and 65500 pixels a side)"),
              std::string::npos)
        << run.err;
    // Linux reports ru_maxrss in kilobytes, so the division gives megabytes.
    EXPECT_LT(usage.ru_maxrss / 1024, 100) << "peak megabytes of the refusing run";
  }
}

// "-" is standard input for both, named so in every message.
TEST_F(HostilePictures, StandardInputIsReadAndNamedAsSuch) {
  const std::vector<std::uint8_t> bmp = ReadWholeFile(directory.file("picture.bmp"));
  ASSERT_TRUE(WriteWholeFile(directory.file("cut.bmp"), std::vector<std::uint8_t>(bmp.begin(), bmp.end() - 100)));
  ProgramRun run = RunWithUmask027(BRELVO_PROGRAM, {"-", "-o", "s.png", "--filter", library, "--accept"}, directory,
                                   nullptr, directory.file("picture.bmp"));
  // This must succeed before the test goes on, because the s.png written here is the reader's
  // standard input in the next run.
  ASSERT_EQ(run.status, 0) << run.err;
  run = RunWithUmask027(BRELVO_READ_PROGRAM, {"-", "-o", "r.jpg"}, directory, nullptr, directory.file("s.png"));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(directory.has("r.jpg"));
  for (const char* program : {BRELVO_PROGRAM, BRELVO_READ_PROGRAM}) {
    SCOPED_TRACE(program);
    std::vector<std::string> arguments = {"-", "-o", "out"};
    // Only brelvo takes the filter options. The conversion to std::string compares the text of the
    // names; two char pointers would compare addresses.
    if (std::string(program) == BRELVO_PROGRAM) arguments.insert(arguments.end(), {"--filter", library, "--accept"});
    run = RunWithUmask027(program, arguments, directory, nullptr, directory.file("cut.bmp"));
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("cannot read picture from standard input: the BMP is cut short"), std::string::npos)
        << run.err;
    // The message must speak of standard input and must not show a path under /proc through which
    // it may have been opened.
    EXPECT_EQ(run.err.find("/proc/"), std::string::npos) << run.err;
  }
}

}  // namespace
