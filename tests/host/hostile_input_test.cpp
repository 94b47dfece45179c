// Pictures and paths that a careless or hostile user gives brelvo: huge
// claims in tiny files, damaged JPEGs, FIFOs, the picture itself as the
// sheet, and the standard streams. Devices and links as the sheet are in
// tests/common/output_rules_test.cpp, with brelvo-read's.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "host/files/picture_file.h"
#include "program_runs.h"
#include "support/brelvo_runs.h"

namespace {

using host_test::PrivateDirectory;
using host_test::ProgramRun;
using host_test::ProgramSetup;

// A GIF of 821 bytes whose screen and only frame claim 65535 x 65535 pixels.
std::vector<std::uint8_t> HugeGif() {
  // Signature, then width and height as 0xFFFF each. The flag byte 0x80 announces a global table
  // of two colours, black and white, which ends this part at 19 bytes.
  std::vector<std::uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0, 0,
                                   0,   0,   0,   0xFF, 0xFF, 0xFF};
  // The frame's descriptor with the same claimed size, no colour table of its own, and the code
  // size byte: 11 bytes, 30 so far.
  gif.insert(gif.end(), {',', 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 2});
  std::size_t data = 785;
  while (data > 0) {
    // A block's length is a single byte, so 785 bytes go out as 255 + 255 + 255 + 20. With the
    // four length bytes that makes 789.
    const std::size_t block = data < 255 ? data : 255;
    gif.push_back(static_cast<std::uint8_t>(block));
    gif.insert(gif.end(), block, 0x84);
    data -= block;
  }
  // The empty block ends the frame's data and the semicolon ends the file: 30 + 789 + 2 = 821
  // bytes.
  gif.insert(gif.end(), {0, ';'});
  return gif;
}

// Red follows x, green follows y, blue is 0x40 and alpha full: (10, 4) gives 0x321C40FF. The cast
// comes before the shift so that a red of 128 or more can't run into a sign bit.
std::uint32_t Gradient(int x, int y) {
  return static_cast<std::uint32_t>((x * 5) & 0xFF) << 24 | static_cast<std::uint32_t>((y * 7) & 0xFF) << 16 |
         0x4000FFu;
}

class HostileInput : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(directory.ok());
    // The filter keeps its settings file beside the library, so a copy in the private directory
    // starts each test without saved options and lets the tests look for that file.
    library = directory.CopyFilterLibrary();
    host_test::SavePicture(directory.file("picture.png"), 40, 30, Gradient);
  }

  // The arguments are taken by value, since the filter and --accept are appended to them. A caller
  // that wants the child's resource counters passes usage.
  ProgramRun Run(std::vector<std::string> arguments, const ProgramSetup& setup = {}, rusage* usage = nullptr) {
    arguments.insert(arguments.end(), {"--filter", library, "--accept"});
    return host_test::RunBrelvo(arguments, directory, setup, usage);
  }

  PrivateDirectory directory;
  std::string library;
};

// Refused from the header alone: the child's own counters show that nothing
// near the claimed size was ever allocated.
TEST_F(HostileInput, PicturesThatClaimTooManyPixelsAreRefusedBeforeDecoding) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* size;
  };
  // The GIF breaks both limits, its sides being 35 pixels too long. The PNG's sides are allowed,
  // but its 676000000 pixels are not, so each limit on the product is tested apart from the one on
  // the sides.
  const std::vector<Case> cases = {{"huge.gif", HugeGif(), "65535 x 65535"},
                                   {"huge.png", host_test::WhitePng(26000, 26000), "26000 x 26000"}};
  ASSERT_EQ(cases[0].bytes.size(), 821u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteWholeFile(directory.file(c.name), c.bytes);
    rusage usage{};
    const ProgramRun run = Run({c.name, "-o", "s.png"}, {}, &usage);
    EXPECT_EQ(run.status, 2) << run.out << run.err;
    EXPECT_NE(run.err.find(std::string(c.size) + " pixels is too large (at most 100000000 pixels and 65500 pixels a side)"),
              std::string::npos)
        << run.err;
    // Linux reports the peak in kilobytes. At three bytes a pixel the PNG alone would take about
    // 1934 MB, far beyond the bound of 100.
    const long peakMegabytes = usage.ru_maxrss / 1024;
    EXPECT_LT(peakMegabytes, 100) << "peak memory of the refusing run";
    const double seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    // Time and peak are recorded for the reader of the results; only the peak is checked.
    RecordProperty(std::string(c.name) + "_peak_kilobytes", std::to_string(usage.ru_maxrss));
    RecordProperty(std::string(c.name) + "_processor_seconds", std::to_string(seconds));
    std::printf("%s: refused with a peak of %ld KB in %.3f s of processor time\n", c.name, usage.ru_maxrss, seconds);
    EXPECT_FALSE(directory.has("s.png"));
    EXPECT_FALSE(directory.has(kSettingsFileName)) << "the filter must not have run";
  }
}

// The largest pictures within the limits are still read, in a small multiple
// of their pixels' memory: the child that reads one reports its own peak.
TEST_F(HostileInput, APictureWithinTheLimitsIsStillRead) {
  const std::string path = directory.file("big.png");
  // Exactly 100000000 pixels, the most that is allowed, so this also shows that the limit itself
  // is included.
  WriteWholeFile(path, host_test::WhitePng(10000, 10000));
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  // The picture is loaded in a child so that its memory peak is not mixed with that of earlier
  // tests in this process.
  const pid_t child = fork();
  if (child == 0) {
    LentPicture picture;
    std::string error;
    const int loaded = LoadPicture(path, picture, error);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const long facts[4] = {loaded, picture.width, picture.height, usage.ru_maxrss};
    // Leaves with _exit so that the copy of the test program neither runs the remaining tests nor
    // flushes inherited output buffers a second time.
    _exit(write(report[1], facts, sizeof facts) == static_cast<ssize_t>(sizeof facts) ? 0 : 1);
  }
  // The parent must give up its write end before reading: if the child died without a report, the
  // read would otherwise wait forever instead of returning 0.
  close(report[1]);
  long facts[4] = {0, 0, 0, 0};
  const ssize_t got = read(report[0], facts, sizeof facts);
  close(report[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_EQ(got, static_cast<ssize_t>(sizeof facts));
  EXPECT_EQ(facts[0], 1);
  EXPECT_EQ(facts[1], 10000);
  EXPECT_EQ(facts[2], 10000);
  // 292968 KB at three bytes a pixel, so the peak must stay below 878904 KB.
  const long pixelKilobytes = 10000L * 10000L * 3L / 1024L;
  std::printf("10000 x 10000 read with a peak of %ld KB, %.2f times its pixels\n", facts[3],
              static_cast<double>(facts[3]) / static_cast<double>(pixelKilobytes));
  EXPECT_LT(facts[3], 3 * pixelKilobytes);
}

TEST_F(HostileInput, AJpegThatTheDecoderFindsDamagedIsRefusedWithItsMessage) {
  host_test::SavePicture(directory.file("whole.jpg"), 64, 48, Gradient, "jpeg");
  const std::vector<std::uint8_t> whole = ReadWholeFile(directory.file("whole.jpg"));
  ASSERT_GT(whole.size(), 200u);
  // Five bytes take away the two-byte end marker and the last three bytes before it, a much
  // smaller loss than in half.jpg.
  WriteWholeFile(directory.file("cut.jpg"), std::vector<std::uint8_t>(whole.begin(), whole.end() - 5));
  WriteWholeFile(directory.file("half.jpg"),
                        std::vector<std::uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2)));
  for (const char* name : {"cut.jpg", "half.jpg"}) {
    SCOPED_TRACE(name);
    const ProgramRun run = Run({name, "-o", "s.png"});
    EXPECT_EQ(run.status, 2) << run.out << run.err;
    // For libjpeg this message is only a warning, after which it fills in the rest and goes on;
    // brelvo has to treat it as a failure.
    EXPECT_NE(run.err.find(std::string("cannot read picture '") + name +
                           "': the JPEG is damaged: Premature end of JPEG file"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(directory.has("s.png"));
  }
  // The uncut file must pass, which ties the refusals above to the missing bytes.
  EXPECT_EQ(Run({"whole.jpg", "-o", "s.png"}).status, 0);
}

TEST_F(HostileInput, OnlyARegularFileOrStandardInputIsReadAsThePicture) {
  // Nobody writes to this FIFO, so a program that simply opened it for reading would hang here
  // instead of failing.
  ASSERT_EQ(mkfifo(directory.file("fifo").c_str(), 0600), 0);
  struct Case {
    std::string picture;
    const char* said;
  };
  const std::vector<Case> cases = {
      {"fifo", "cannot read picture 'fifo': it is not a regular file but a FIFO (give - to read the picture from standard input)"},
      {"/dev/zero", "cannot read picture '/dev/zero': it is not a regular file but a character device"},
      {".", "cannot read picture '.': it is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    const ProgramRun run = Run({c.picture, "-o", "s.png"});
    EXPECT_EQ(run.status, 2) << run.out << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
  }

  // "-" reads it from standard input; an empty one is refused.
  ProgramSetup fromFile;
  fromFile.standardInput = directory.file("picture.png");
  ProgramRun run = Run({"-", "-o", "s.png"}, fromFile);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(host_test::DecodedSize(host_test::JpegOnSheet(directory.file("s.png"))), std::make_pair(40, 30));
  WriteWholeFile(directory.file("empty"), {});
  fromFile.standardInput = directory.file("empty");
  run = Run({"-", "-o", "e.png"}, fromFile);
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("cannot read picture from standard input: standard input is empty"), std::string::npos)
      << run.err;
}

TEST_F(HostileInput, TheSheetNeverReplacesThePicture) {
  const std::vector<std::uint8_t> picture = ReadWholeFile(directory.file("picture.png"));
  std::filesystem::create_hard_link(directory.file("picture.png"), directory.file("hard.png"));
  std::filesystem::create_symlink("picture.png", directory.file("soft.png"));
  // The same file under another spelling, a second hard link and a symbolic link: comparing the
  // path strings would catch just the first of the four.
  for (const char* sheet : {"picture.png", "./picture.png", "hard.png", "soft.png"}) {
    SCOPED_TRACE(sheet);
    const ProgramRun run = Run({"picture.png", "-o", sheet});
    EXPECT_EQ(run.status, 2) << run.out << run.err;
    EXPECT_NE(run.err.find("the sheet would overwrite the picture"), std::string::npos) << run.err;
    EXPECT_TRUE(ReadWholeFile(directory.file("picture.png")) == picture);
  }
  EXPECT_FALSE(directory.has(kSettingsFileName)) << "refused before the filter ran";
}

TEST_F(HostileInput, TheSheetGoesToStandardOutputAndTheWordsToStandardError) {
  const ProgramRun run = Run({"picture.png", "-o", "-"});
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_GT(run.out.size(), 8u);
  // The signature holds both a carriage return with line feed and a lone line feed, so any newline
  // conversion on the way out would show here.
  EXPECT_EQ(run.out.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0);
  EXPECT_NE(run.err.find("written to standard output"), std::string::npos) << run.err;
  // JpegOnSheet takes a path, so the captured bytes go through a file. Copying by iterators keeps
  // the zero bytes of the PNG.
  WriteWholeFile(directory.file("from-stdout.png"), std::vector<std::uint8_t>(run.out.begin(), run.out.end()));
  EXPECT_EQ(host_test::DecodedSize(host_test::JpegOnSheet(directory.file("from-stdout.png"))), std::make_pair(40, 30));
}

}  // namespace
