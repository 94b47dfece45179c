// The brelvo program as a Unix tool: the summary line, -q, --json, several
// pictures with one exit status, --version and --fit, all through the real
// program.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "settings/settings_fields.h"
#include "support/brelvo_runs.h"
#include "support/sheet_reader.h"

namespace {

using host_test::PrivateDirectory;
using host_test::ProgramRun;
using host_test::RunBrelvo;

// Data codewords of the symbols used here, from the QR standard's table.
constexpr host_test::SymbolKind kVersion10L{10, 274};
// What scripts with version=12 level=M give, while the runs here that name neither give 10-L. The
// tests pass the kind to ReadSheet, so it has to match the options of the run.
constexpr host_test::SymbolKind kVersion12M{12, 290};

using host_test::Gradient;
using host_test::JsonNumber;
using host_test::JsonText;

// Detail that grows with the quality: rings and a little noise.
std::uint32_t Busy(int x, int y) {
  // Depends only on x and y, so the picture is the same in each run. The unsigned multiplication
  // below may wrap, and only its top four bits are used, which adds 0 to 15 to the grey.
  std::uint32_t noise = static_cast<std::uint32_t>(x * 7919 + y * 104729);
  noise ^= noise >> 7;
  noise *= 2654435761u;
  // Worked through for (0, 0): noise stays 0, ring is (1600 + 900) / 23 = 108, and 108 * 37 = 3996
  // keeps its low byte, so grey is 156. The bytes packed below are then 156, 212 (468 & 0xFF), 99
  // and 255.
  const int ring = ((x - 40) * (x - 40) + (y - 30) * (y - 30)) / 23;
  const std::uint32_t grey = static_cast<std::uint32_t>((ring * 37 + static_cast<int>(noise >> 28)) & 0xFF);
  return grey << 24 | ((grey * 3) & 0xFF) << 16 | ((255 - grey) & 0xFF) << 8 | 0xFF;
}

// Splits at newlines and keeps empty lines in the middle. A newline at the very end adds no empty
// line, so text with and without it gives the same count, which the tests compare with the number
// of pictures.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// Runs a bash command line in directory (pipefail set), with the program's
// path in $BRELVO; what it prints on standard output is kept as bytes.
ProgramRun RunShell(const std::string& command, const PrivateDirectory& directory) {
  // The argument list is empty because .command is what runs. With pipefail a pipeline's status is
  // that of the last command in it that failed, or 0; without it a failing program in front of
  // zbarimg or jq would go unseen.
  return RunBrelvo({}, directory, {.command = {"bash", "-o", "pipefail", "-c", command}});
}

using Conventions = host_test::ProgramTest;

// The expected line is built from the sheet read back from disk, so it checks the summary against
// the file itself. Quality 80 and version 10-L are written out, which pins the defaults.
TEST_F(Conventions, TheSummarySaysWhatTheSheetHolds) {
  host_test::SavePicture(directory.file("photo.png"), 48, 36, Gradient);
  const ProgramRun run = Run({"photo.png", "--scale", "3", "--accept"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  const host_test::Sheet sheet = host_test::ReadSheet(directory.file("photo-sheet.png"), kVersion10L, 3);
  brelvo_test::LumImage image;
  ASSERT_EQ(host_test::LoadLum(directory.file("photo-sheet.png"), &image), 1);
  ASSERT_GT(sheet.symbols, 1);
  EXPECT_EQ(run.err, "Brelvo: " + std::to_string(sheet.symbols) + " symbols, version 10-L, JPEG " +
                         std::to_string(sheet.jpeg.size()) + " bytes at quality 80, sheet " +
                         std::to_string(image.width) + " x " + std::to_string(image.height) +
                         " pixels (scale 3) written to photo-sheet.png\n");
}

TEST_F(Conventions, QuietKeepsOnlyTheErrors) {
  host_test::SavePicture(directory.file("photo.png"), 16, 16, Gradient);
  const ProgramRun written = Run({"-q", "photo.png"});
  EXPECT_EQ(written.status, 0) << written.err;
  EXPECT_EQ(written.err, "");
  EXPECT_EQ(written.out, "");
  EXPECT_TRUE(directory.has("photo-sheet.png"));

  const ProgramRun cancelled = Run({"-q", "photo.png", "-o", "c.png", "--ui", "cancel"});
  EXPECT_EQ(cancelled.status, 1);
  EXPECT_NE(cancelled.err.find("cancelled"), std::string::npos) << cancelled.err;
  const ProgramRun missing = Run({"--quiet", "missing.png"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("missing.png"), std::string::npos) << missing.err;
}

TEST_F(Conventions, JsonGivesTheSameFactsAsOneObjectOnStandardOutput) {
  host_test::SavePicture(directory.file("photo.png"), 40, 30, Gradient);
  const ProgramRun run = Run({"photo.png", "-o", "out.png", "--json", "--ui", "quality=70 sampling=0 version=12 level=M protect ok"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 1u) << run.out;
  const std::string& json = lines[0];
  EXPECT_EQ(json.front(), '{');
  EXPECT_EQ(json.back(), '}');
  // Read at scale 4, what a run without --scale draws. The symbol and byte counts in the JSON line
  // are then compared with this sheet, not with the summary line.
  const host_test::Sheet sheet = host_test::ReadSheet(directory.file("out.png"), kVersion12M, 4);
  EXPECT_EQ(JsonNumber(json, "symbols"), sheet.symbols);
  EXPECT_EQ(JsonNumber(json, "version"), 12);
  EXPECT_EQ(JsonText(json, "level"), "M");
  EXPECT_EQ(JsonNumber(json, "jpeg_bytes"), static_cast<long>(sheet.jpeg.size()));
  EXPECT_EQ(JsonNumber(json, "quality"), 70);
  EXPECT_EQ(JsonNumber(json, "sampling"), 0);
  EXPECT_NE(json.find("\"protect\":true"), std::string::npos) << json;
  EXPECT_NE(json.find("\"progressive\":false"), std::string::npos) << json;
  EXPECT_EQ(JsonText(json, "path"), "out.png");
  EXPECT_EQ(JsonNumber(json, "exit_status"), 0);
  EXPECT_NE(json.find("\"written\":true"), std::string::npos) << json;
  // The person's line still goes to standard error.
  EXPECT_NE(run.err.find("written to out.png"), std::string::npos) << run.err;
}

TEST_F(Conventions, SeveralPicturesGiveOneSheetEachAndOneExitStatus) {
  host_test::SavePicture(directory.file("a.png"), 20, 20, Gradient);
  host_test::SavePicture(directory.file("b.bmp"), 30, 20, Gradient, "bmp");
  host_test::SavePicture(directory.file("c.jpg"), 24, 24, Gradient, "jpeg");
  // Noise compresses badly: at the default 10-L, sixteen symbols, the most that one QR sequence
  // can have, hold no more than 16 * 274 = 4384 bytes, and this picture needs more. The fixed
  // start value and the capture by reference give a new but repeatable colour for each pixel.
  std::uint32_t state = 99;
  host_test::SavePicture(directory.file("noise.png"), 200, 200, [&state](int, int) {
    state = state * 1664525u + 1013904223u;
    return state | 0xFFu;
  });
  struct Case {
    std::vector<std::string> pictures;
    int status;
    std::vector<std::string> sheets;  // written, in this order
  };
  // The run's status is the worst of its pictures' results: the last row ends with a picture that
  // gives 1 and still returns 2 for the missing one. A failure does not stop the pictures after
  // it.
  const std::vector<Case> cases = {
      {{"a.png", "b.bmp", "c.jpg"}, 0, {"a-sheet.png", "b-sheet.png", "c-sheet.png"}},
      {{"a.png", "noise.png", "c.jpg"}, 1, {"a-sheet.png", "c-sheet.png"}},
      {{"missing.gif", "b.bmp", "noise.png"}, 2, {"b-sheet.png"}},
  };
  for (const Case& c : cases) {
    // Sheets of the row before have to go first, or a picture left unwritten in this row would
    // seem to have one. remove does not mind a file that is not there.
    for (const char* sheet : {"a-sheet.png", "b-sheet.png", "c-sheet.png", "noise-sheet.png"}) {
      std::filesystem::remove(directory.file(sheet));
    }
    std::vector<std::string> arguments = c.pictures;
    arguments.push_back("--json");
    const ProgramRun run = Run(arguments);
    EXPECT_EQ(run.status, c.status) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), c.pictures.size()) << run.out;
    std::size_t written = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_NE(lines[i].find("\"picture\":\"" + c.pictures[i] + "\""), std::string::npos) << lines[i];
      if (lines[i].find("\"written\":true") == std::string::npos) continue;
      ASSERT_LT(written, c.sheets.size());
      EXPECT_EQ(JsonText(lines[i], "path"), c.sheets[written]);
      const host_test::Sheet sheet =
          host_test::ReadSheet(directory.file(c.sheets[written]), kVersion10L, 4);
      EXPECT_EQ(JsonNumber(lines[i], "symbols"), sheet.symbols);
      ++written;
    }
    EXPECT_EQ(written, c.sheets.size());
    EXPECT_FALSE(directory.has("noise-sheet.png"));
  }
}

TEST_F(Conventions, AScriptIsPlayedInTheFirstDialogAndTheOthersKeepItsOptions) {
  host_test::SavePicture(directory.file("a.png"), 20, 20, Gradient);
  host_test::SavePicture(directory.file("b.png"), 20, 20, Gradient);
  // protect is a click: played in both dialogs it would be undone in the second.
  const ProgramRun run = Run({"a.png", "b.png", "--json", "--ui", "protect version=12 level=M ok"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 2u);
  for (const std::string& line : lines) {
    EXPECT_NE(line.find("\"protect\":true"), std::string::npos) << line;
    EXPECT_EQ(JsonNumber(line, "version"), 12);
  }
  for (const char* name : {"a-sheet.png", "b-sheet.png"}) {
    const host_test::Sheet sheet = host_test::ReadSheet(directory.file(name), kVersion12M, 4);
    EXPECT_TRUE(host_test::InspectJpeg(sheet.jpeg).protectComment) << name;
  }

  // A picture that cannot be read opens no dialog: the script waits for the
  // next one. (protect toggles back from the run above.)
  std::filesystem::remove(directory.file("b-sheet.png"));
  // The settings are kept from the run above, where protect ended on. One click now turns it off,
  // so false in the JSON shows that the script was played for b.png and not a second time; with no
  // play protect would stay true and the version 12.
  const ProgramRun skipped = Run({"missing.png", "b.png", "--json", "--ui", "protect version=8 ok"});
  EXPECT_EQ(skipped.status, 2) << skipped.err;
  const std::vector<std::string> after = Lines(skipped.out);
  ASSERT_EQ(after.size(), 2u);
  EXPECT_NE(after[1].find("\"protect\":false"), std::string::npos) << after[1];
  EXPECT_EQ(JsonNumber(after[1], "version"), 8);
}

TEST_F(Conventions, VersionNamesTheProgramAndTheFilterFromItsVersionRecord) {
  for (const char* option : {"--version", "-V"}) {
    const ProgramRun run = Run({option});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "brelvo 0.1\nBrelvo filter 0.1.0.0 (" + library + ")\n");
    EXPECT_FALSE(directory.has(kSettingsFileName));
  }
  // A library without the filter's exports serves here. The program's own version is printed even
  // though the filter is then found unusable, so standard output keeps its first line.
  const ProgramRun notAFilter = RunBrelvo({"-V", "--filter", BRELVO_PLATFORM_LIBRARY}, directory);
  EXPECT_EQ(notAFilter.status, 2);
  EXPECT_EQ(notAFilter.out, "brelvo 0.1\n");
  EXPECT_NE(notAFilter.err.find("does not export FilterGetTitle"), std::string::npos) << notAFilter.err;
}

// --fit over a table of pictures: the program's own runs at the chosen quality
// and at one more show that it fits and that one more does not.
TEST_F(Conventions, FitChoosesTheHighestQualityThatFits) {
  struct Picture {
    const char* name;
    int width;
    int height;
    std::uint32_t (*colour)(int, int);
  };
  const Picture pictures[] = {{"gradient.png", 64, 48, Gradient}, {"busy.png", 80, 60, Busy}};
  for (const Picture& picture : pictures) {
    host_test::SavePicture(directory.file(picture.name), picture.width, picture.height, picture.colour);
  }
  // Data codewords at level L from the QR standard's table, for reading the sheet.
  struct Case {
    int symbols;
    int version;
    int dataCodewords;
  };
  const Case cases[] = {{1, 30, 1735}, {1, 40, 2956}, {4, 10, 274}, {4, 20, 861}, {16, 5, 108}, {16, 10, 274}};
  // Counts the runs whose answer can be tried one quality higher. Of the twelve, two pictures in
  // six cases, at least six must come here; refused runs and answers of 100 do not count.
  int chosenBelowTop = 0;
  for (const Picture& picture : pictures) {
    for (const Case& c : cases) {
      const std::string what = std::string(picture.name) + " in " + std::to_string(c.symbols) + " at version " +
                               std::to_string(c.version);
      const std::string version = "version=" + std::to_string(c.version);
      const ProgramRun fit = Run({picture.name, "-o", "fit.png", "--json", "--fit=" + std::to_string(c.symbols),
                                  "--ui", "quality=3 " + version + " level=L ok"});
      if (fit.status == 1) {
        // Nothing fits: quality 1 itself needs more.
        EXPECT_NE(fit.err.find("even quality 1 at version " + std::to_string(c.version) + "-L needs"),
                  std::string::npos)
            << what << ": " << fit.err;
        // A run that is refused still reports its symbols in the JSON line, so the count can be
        // read whether or not this one writes a sheet.
        const ProgramRun lowest = Run({picture.name, "-o", "low.png", "--json", "--ui", "quality=1 " + version + " ok"});
        EXPECT_GT(JsonNumber(lowest.out, "symbols"), c.symbols) << what << ": " << lowest.out;
        continue;
      }
      ASSERT_EQ(fit.status, 0) << what << ": " << fit.err;
      const long quality = JsonNumber(fit.out, "quality");
      EXPECT_LE(JsonNumber(fit.out, "symbols"), c.symbols) << what;
      EXPECT_EQ(JsonNumber(fit.out, "version"), c.version) << what;
      EXPECT_NE(fit.err.find("at quality " + std::to_string(quality) + " (the highest that fits in"), std::string::npos)
          << fit.err;
      const host_test::Sheet sheet =
          host_test::ReadSheet(directory.file("fit.png"), host_test::SymbolKind{c.version, c.dataCodewords}, 4);
      EXPECT_LE(sheet.symbols, c.symbols) << what;

      // The same quality is set through the script here, without --fit. Equal JPEG sizes show that
      // the search ended with the same picture a plain run would make.
      const ProgramRun same = Run({picture.name, "-o", "same.png", "--json", "--ui",
                                   "quality=" + std::to_string(quality) + " " + version + " ok"});
      EXPECT_EQ(same.status, 0) << what;
      EXPECT_LE(JsonNumber(same.out, "symbols"), c.symbols) << what;
      EXPECT_EQ(JsonNumber(same.out, "jpeg_bytes"), JsonNumber(fit.out, "jpeg_bytes")) << what;
      if (quality == 100) continue;
      ++chosenBelowTop;
      // One step higher must need too many symbols. Trying only the next step takes the JPEG to
      // grow with the quality.
      const ProgramRun more = Run({picture.name, "-o", "more.png", "--json", "--ui",
                                   "quality=" + std::to_string(quality + 1) + " " + version + " ok"});
      EXPECT_GT(JsonNumber(more.out, "symbols"), c.symbols) << what << ": " << more.out;
    }
  }
  // The table is of no use if the answer is always the top of the bar.
  EXPECT_GE(chosenBelowTop, 6);
}

TEST_F(Conventions, FitWithAutoVersionChoosesTheSmallestVersionThatFits) {
  host_test::SavePicture(directory.file("busy.png"), 64, 48, Busy);
  for (const int symbols : {1, 4, 16}) {
    const ProgramRun fit = Run({"busy.png", "-o", "fit.png", "--json", "--fit=" + std::to_string(symbols), "--ui",
                                "quality=40 version=auto level=M ok"});
    ASSERT_EQ(fit.status, 0) << fit.err;
    const long version = JsonNumber(fit.out, "version");
    EXPECT_EQ(JsonNumber(fit.out, "quality"), 40);
    EXPECT_LE(JsonNumber(fit.out, "symbols"), symbols);
    EXPECT_NE(fit.err.find("version " + std::to_string(version) + "-M (the smallest that fits in"), std::string::npos)
        << fit.err;
    if (version == 1) continue;
    // This run names only the version and takes the rest from the settings the fit run kept; the
    // last check makes sure of the quality. At another quality the two symbol counts could not be
    // compared.
    const ProgramRun smaller = Run({"busy.png", "-o", "smaller.png", "--json", "--ui",
                                    "version=" + std::to_string(version - 1) + " ok"});
    EXPECT_GT(JsonNumber(smaller.out, "symbols"), symbols) << version;
    EXPECT_EQ(JsonNumber(smaller.out, "quality"), 40);
  }
}

TEST_F(Conventions, WhenNothingFitsTheRunIsRefusedAndNothingIsKept) {
  std::uint32_t state = 5;
  host_test::SavePicture(directory.file("noise.png"), 900, 900, [&state](int, int) {
    state = state * 1664525u + 1013904223u;
    return state | 0xFFu;
  });
  struct Case {
    std::string fit;
    std::string script;
    std::string said;
  };
  // Bare --fit means 16 symbols. Where version=auto leaves the version free, the quality stays as
  // the script set it, so the message names only version 40-H, the largest; with a fixed version
  // it names quality 1, the lowest.
  const Case cases[] = {
      {"--fit", "version=40 level=H ok", "nothing fits in 16 symbols: even quality 1 at version 40-H needs "},
      {"--fit", "quality=1 version=auto level=H ok", "nothing fits in 16 symbols: even version 40-H needs "},
      {"--fit=1", "version=40 level=L ok", "nothing fits in 1 symbol: even quality 1 at version 40-L needs "},
  };
  for (const Case& c : cases) {
    const ProgramRun run = Run({"noise.png", "--json", c.fit, "--ui", c.script});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    EXPECT_GT(JsonNumber(run.out, "symbols"), c.fit == "--fit" ? 16 : 1) << run.out;
    EXPECT_FALSE(directory.has("noise-sheet.png"));
    // With no settings file kept, a row cannot start from the options of the one before.
    EXPECT_FALSE(directory.has(kSettingsFileName));
    EXPECT_FALSE(directory.has("TEMP.jpg"));
  }
}

TEST_F(Conventions, APipelineFromStandardInputToStandardOutputRecoversTheRecord) {
  host_test::SavePicture(directory.file("photo.jpg"), 40, 30, Gradient, "jpeg");
  const std::string options = " --filter '" + library + "' --ui 'quality=70 version=12 level=M ok'";
  // --raw leaves out zbarimg's type prefix and -Sbinary gives the bytes undecoded, as a JPEG
  // needs. zbarimg also joins the symbols of the sheet, so its output is one record.
  const ProgramRun piped =
      RunShell("cat photo.jpg | \"$BRELVO\" - -o -" + options + " | zbarimg --raw -q -Sbinary -", directory);
  ASSERT_EQ(piped.status, 0) << piped.err;
  const std::string prefix = "CNTS:TYPE:image/jpeg;LNG:";
  ASSERT_EQ(piped.out.compare(0, prefix.size(), prefix), 0) << piped.out.substr(0, 40);
  // The 6 is the length of ";BODY:", whose first match comes before the body bytes. With LNG:1234
  // body is 25 + 4 + 6 = 35 and the whole output 35 + 1234 + 2 = 1271 bytes; stoul stops at the
  // semicolon after the digits.
  const std::size_t body = piped.out.find(";BODY:") + 6;
  const std::size_t length = std::stoul(piped.out.substr(prefix.size()));
  ASSERT_EQ(piped.out.size(), body + length + 2);
  EXPECT_EQ(piped.out.substr(body + length), ";;");
  const std::vector<std::uint8_t> jpeg(piped.out.begin() + static_cast<std::ptrdiff_t>(body),
                                       piped.out.begin() + static_cast<std::ptrdiff_t>(body + length));
  EXPECT_EQ(host_test::DecodedSize(jpeg), std::make_pair(40, 30));

  // The same picture from its file, to a file, carries the same record.
  const ProgramRun file = RunShell("\"$BRELVO\" photo.jpg -o file.png" + options +
                                       " && zbarimg --raw -q -Sbinary file.png",
                                   directory);
  // The script sets values and clicks nothing, so settings kept from the first run cannot change
  // what this one writes.
  ASSERT_EQ(file.status, 0) << file.err;
  EXPECT_TRUE(file.out == piped.out);
}

TEST_F(Conventions, JsonLinesAreJsonObjects) {
  host_test::SavePicture(directory.file("a.png"), 20, 20, Gradient);
  // jq -s reads the lines into one array, and -e makes a false answer status 1. As jq comes last
  // in the pipeline, pipefail would report that 1 in place of brelvo's 2.
  const ProgramRun run = RunShell("\"$BRELVO\" --json -q a.png missing.png --filter '" + library +
                                      "' | jq -e -s 'length == 2 and .[0].written and .[0].sheet.path == \"a-sheet.png\" "
                                      "and (.[1].written | not) and .[1].exit_status == 2'",
                                  directory);
  EXPECT_EQ(run.status, 2) << run.out << run.err;  // brelvo's status, as jq said true
  EXPECT_EQ(run.out, "true\n") << run.err;
  EXPECT_NE(run.err.find("missing.png"), std::string::npos) << run.err;
}

}  // namespace
