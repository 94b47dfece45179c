// The whole way through the real brelvo program: a picture file in, a sheet PNG
// out, every symbol on it read back by zxing-cpp and zbar (and the file by
// zbarimg).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/picture_input/picture_header.h"
#include "host/cli/command_line.h"
#include "settings/settings_fields.h"
#include "support/brelvo_runs.h"
#include "support/qr_readers.h"
#include "support/sheet_reader.h"

namespace {

using host_test::PrivateDirectory;
using host_test::ProgramRun;
using host_test::RunBrelvo;

using host_test::InspectJpeg;
using host_test::JpegFacts;
using host_test::ReadSheet;
using host_test::Sheet;
using host_test::SymbolKind;

// Data codewords of the symbols used here, from the QR standard's table.
constexpr SymbolKind kVersion10L{10, 274};
// The kind handed to ReadSheet has to match the symbols a run draws. This one goes with version=12
// level=M in a --ui script below and the next with version=8 level=Q, so script and constant
// change together.
constexpr SymbolKind kVersion12M{12, 290};
constexpr SymbolKind kVersion8Q{8, 110};

// The bytes zbarimg prints for a picture file, which it reads through its own
// image library: the record of a complete set, empty when it reads nothing.
std::string ZbarimgRecord(const std::string& path) {
  // The single quotes keep spaces in the path from splitting it; a path that itself holds a single
  // quote would end the quoting early. Error output is discarded, so a command that fails to start
  // looks the same as one that read nothing: an empty string.
  const std::string command = "zbarimg --nodbus --raw -q -Sbinary '" + path + "' 2>/dev/null";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  std::string out;
  char buffer[4096];
  // Appending by count keeps the zero bytes a JPEG contains, which appending the buffer as a C
  // string would cut at. A read of 0 bytes ends the loop.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  pclose(pipe);
  return out;
}

using host_test::Gradient;

using EndToEnd = host_test::ProgramTest;

TEST_F(EndToEnd, APngPictureBecomesASheetThatBothReadersRead) {
  // Half transparent on the left: laid on white, then compressed.
  host_test::SavePicture(directory.file("picture.png"), 48, 36, [](int x, int y) {
    // The low byte of a pixel is its alpha: the mask clears it, then columns 0 to 23 of the 48 get
    // 0x80 and the rest 0xFF.
    return (Gradient(x, y) & 0xFFFFFF00u) | (x < 24 ? 0x80u : 0xFFu);
  });
  const ProgramRun run = Run({"picture.png", "-o", "sheet.png", "--accept"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.err.find("Brelvo"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("sheet.png"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");

  // Neither version nor level was given, so the sheet must come out in the defaults, version 10 at
  // level L.
  const Sheet sheet = ReadSheet(directory.file("sheet.png"), kVersion10L, kDefaultScale);
  EXPECT_EQ(host_test::DecodedSize(sheet.jpeg), std::make_pair(48, 36));
  // The file as another program takes it: the command-line reader gives the
  // whole record.
  const std::string record = "CNTS:TYPE:image/jpeg;LNG:" + std::to_string(sheet.jpeg.size()) + ";BODY:" +
                             std::string(sheet.jpeg.begin(), sheet.jpeg.end()) + ";;";
  // Comparing inside EXPECT_TRUE keeps a failure from printing the binary record, as EXPECT_EQ
  // would. The match is exact, so even one extra trailing byte fails it.
  EXPECT_TRUE(ZbarimgRecord(directory.file("sheet.png")) == record) << "zbarimg did not read the record";
  const JpegFacts facts = InspectJpeg(sheet.jpeg);
  EXPECT_FALSE(facts.progressive);
  EXPECT_EQ(facts.components, 3);
  // A JPEG sampling byte holds the horizontal factor in its high half and the vertical in its low
  // half, so 0x22 means 2 by 2 for the first component.
  EXPECT_EQ(facts.firstSampling, 0x22);
  EXPECT_FALSE(facts.protectComment);
  // The export took the temporary JPEG; the options were saved beside the library.
  EXPECT_FALSE(directory.has("TEMP.jpg"));
  EXPECT_EQ(std::filesystem::file_size(directory.file(kSettingsFileName)), kSettingsFileSize);
}

TEST_F(EndToEnd, WithoutArgumentsTheSamplePictureGoesToTheDefaultSheetFile) {
  const ProgramRun run = Run({"--scale", "3"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  ASSERT_TRUE(directory.has("sample-sheet.png")) << run.out;
  const Sheet sheet = ReadSheet(directory.file("sample-sheet.png"), kVersion10L, 3);
  // The caller owns the returned reference. The size check below is an EXPECT, which does not
  // leave the test on a mismatch, so the unref after it is still reached.
  GdkPixbuf* sample = gdk_pixbuf_new_from_file(BRELVO_SAMPLE_PICTURE, nullptr);
  ASSERT_NE(sample, nullptr);
  EXPECT_EQ(host_test::DecodedSize(sheet.jpeg),
            std::make_pair(gdk_pixbuf_get_width(sample), gdk_pixbuf_get_height(sample)));
  g_object_unref(sample);
}

TEST_F(EndToEnd, AUiScriptChangesVersionLevelAndJpegOptionsAndTheyAreKept) {
  host_test::SavePicture(directory.file("picture.bmp"), 40, 30, Gradient, "bmp");
  // The zoom and preview steps sit between option changes, so the options have to survive them.
  // The sampling=0 step is what turns the 0x22 of a default run into the 0x11 expected below.
  const ProgramRun run = Run({"picture.bmp", "-o", "a.png", "--ui", "quality=60 smoothing=20 2x preview 1x sampling=0 version=12 level=M protect ok"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const Sheet first = ReadSheet(directory.file("a.png"), kVersion12M, kDefaultScale);
  EXPECT_EQ(host_test::DecodedSize(first.jpeg), std::make_pair(40, 30));
  JpegFacts facts = InspectJpeg(first.jpeg);
  EXPECT_EQ(facts.components, 3);
  EXPECT_EQ(facts.firstSampling, 0x11);
  EXPECT_TRUE(facts.protectComment);
  EXPECT_FALSE(facts.progressive);

  // The next run starts from the saved options; clicking toggles from there.
  const ProgramRun second =
      Run({"picture.bmp", "-o", "b.png", "--ui", "version=8 level=Q progressive grayscale protect ok"});
  ASSERT_EQ(second.status, 0) << second.out << second.err;
  const Sheet next = ReadSheet(directory.file("b.png"), kVersion8Q, kDefaultScale);
  facts = InspectJpeg(next.jpeg);
  EXPECT_TRUE(facts.progressive);
  EXPECT_EQ(facts.components, 1);
  // The first run saved protect as on, so the same word in the second script switches it off.
  EXPECT_FALSE(facts.protectComment);

  // The settings file holds what the last dialog showed.
  const std::vector<std::uint8_t> settings = ReadWholeFile(directory.file(kSettingsFileName));
  // This has to stop the test on a wrong size, because the copy below reads 32 bytes from the
  // vector.
  ASSERT_EQ(settings.size(), kSettingsFileSize);
  std::int32_t fields[8];
  std::memcpy(fields, settings.data(), sizeof fields);
  // Quality 60, sampling 0 and smoothing 20 come from the first run, as the second script leaves
  // them alone. Version is stored less one, so 8 becomes 7, and level counts from 0 in the order L
  // M Q H, so Q is 2. The last 0 is protect, switched off again.
  const std::int32_t expected[8] = {60, 0, 1, 20, 1, 7, 2, 0};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(fields[i], expected[i]) << "field " << i;
}

TEST_F(EndToEnd, WithoutADisplayTheDialogIsAcceptedAndTheSheetNotShownAndBrelvoSaysSo) {
  host_test::SavePicture(directory.file("picture.png"), 20, 20, Gradient);
  // Neither --accept nor --ui is given, so the run has to get past the dialog without a user and
  // still end with status 0.
  const ProgramRun run = Run({"picture.png", "-o", "sheet.png", "--show"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.err.find("no display"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("as with --accept"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("not shown"), std::string::npos) << run.err;
  EXPECT_GE(ReadSheet(directory.file("sheet.png"), kVersion10L, kDefaultScale).symbols, 1);
}

TEST_F(EndToEnd, AOnePixelPictureGoesThroughWhole) {
  // One opaque pixel is far smaller than the 8 by 8 blocks JPEG codes in, so the size check below
  // shows that the padding does not leak into the picture's stated size.
  host_test::SavePicture(directory.file("dot.png"), 1, 1, [](int, int) { return 0x2060A0FFu; });
  const ProgramRun run = Run({"dot.png", "-o", "dot-sheet.png", "--accept"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const Sheet sheet = ReadSheet(directory.file("dot-sheet.png"), kVersion10L, kDefaultScale);
  // The JPEG's tables alone need more than one symbol.
  EXPECT_GE(sheet.symbols, 1);
  EXPECT_EQ(host_test::DecodedSize(sheet.jpeg), std::make_pair(1, 1));
}

TEST_F(EndToEnd, APictureThatNeedsMoreThanSixteenSymbolsGivesNoSheet) {
  std::uint32_t state = 12345;
  // The fixed seed gives the same noise in each run, and the unsigned product wraps by definition.
  // Noise compresses badly: sixteen version 10 L symbols hold at most 16 * 274 = 4384 bytes,
  // little for 40000 pixels. Setting the low byte makes each pixel opaque.
  host_test::SavePicture(directory.file("noise.png"), 200, 200, [&state](int, int) {
    state = state * 1664525u + 1013904223u;
    return state | 0xFFu;
  });
  const ProgramRun run = Run({"noise.png", "-o", "noise-sheet.png", "--accept"});
  // Status 1 stands for a run that started properly but gave no sheet, as after a cancel; refused
  // input gives 2.
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_NE(run.err.find("no sheet"), std::string::npos) << run.err;
  EXPECT_FALSE(directory.has("noise-sheet.png"));
  EXPECT_FALSE(directory.has("TEMP.jpg"));
}

TEST_F(EndToEnd, CancelWritesNothing) {
  host_test::SavePicture(directory.file("picture.png"), 16, 16, Gradient);
  // Quality and level are changed before the cancel, so a settings file found afterwards would
  // mean that abandoned changes were saved.
  const ProgramRun run = Run({"picture.png", "-o", "sheet.png", "--ui", "quality=20 level=H cancel"});
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_NE(run.err.find("cancelled"), std::string::npos) << run.err;
  EXPECT_FALSE(directory.has("sheet.png"));
  EXPECT_FALSE(directory.has("TEMP.jpg"));
  EXPECT_FALSE(directory.has(kSettingsFileName));
}

TEST_F(EndToEnd, BadInputIsRefusedWithAClearMessageAndNothingRuns) {
  host_test::SavePicture(directory.file("picture.png"), 16, 16, Gradient);
  // This file serves twice below: as a picture of no known format and as a library that cannot be
  // loaded.
  WriteWholeFile(directory.file("notes.txt"), {'h', 'i', '\n'});
  std::filesystem::create_directory(directory.file("folder"));
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  // The platform library case differs from the two load failures: the file loads, but lacks a
  // function the host looks up.
  const std::vector<Case> cases = {
      {{"missing.png", "-o", "s.png", "--accept", "--filter", library}, "missing.png"},
      {{"notes.txt", "-o", "s.png", "--filter", library}, "not " + FormatList(kBrelvoFormats)},
      {{"picture.png", "-o", "s.png", "--filter", "nothere.so"}, "cannot load the filter library 'nothere.so'"},
      {{"picture.png", "-o", "s.png", "--filter", BRELVO_PLATFORM_LIBRARY}, "does not export FilterGetTitle"},
      {{"picture.png", "-o", "s.png", "--filter", "notes.txt"}, "cannot load the filter library"},
      {{"picture.png", "-o", "no/such/dir/s.png", "--filter", library}, "no directory"},
      {{"picture.png", "-o", "folder", "--filter", library}, "is a directory"},
      {{"picture.png", "-o", "s.png", "--ui", "quality=50", "--filter", library}, "must end with ok or cancel"},
      {{"picture.png", "--scale", "0", "--filter", library}, "--scale"},
  };
  for (const Case& c : cases) {
    // Calling RunBrelvo directly lets each case name its own --filter. The cases share one
    // directory, so a file left by one would also fail those after it.
    const ProgramRun run = RunBrelvo(c.arguments, directory);
    EXPECT_EQ(run.status, 2) << c.message << "\n" << run.out << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_FALSE(directory.has("s.png"));
    EXPECT_FALSE(directory.has(kSettingsFileName)) << c.message;
    EXPECT_FALSE(directory.has("TEMP.jpg")) << c.message;
  }
}

TEST(HostHelp, HelpNamesEveryOptionAndWhereTheSheetGoes) {
  PrivateDirectory directory;
  const ProgramRun run = RunBrelvo({"--help"}, directory);
  EXPECT_EQ(run.status, 0);
  // Help goes to standard output, unlike the messages of the other tests. The text "default 4" is
  // spelled out here, so a change of the default scale has to be made in this list too.
  for (const char* word : {"-o SHEET.png", "--scale N", "--filter LIBRARY", "--accept", "--ui SCRIPT", "-sheet.png",
                           "default 4", "quality=N", "level=L|M|Q|H", "cancel"}) {
    EXPECT_NE(run.out.find(word), std::string::npos) << word;
  }
}

}  // namespace
