// brelvo-read the whole way: sheets made by brelvo (or by our encoder where
// brelvo cannot make them), photos of them made here, and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "encoded_sheet.h"
#include "ordinary_symbols.h"
#include "page_in_space.h"
#include "photo_maker.h"
#include "reader_test_support.h"
#include "settings/settings_fields.h"
#include "support/expected_record.h"

namespace {

using host_test::PrivateDirectory;

// top above bottom on white, as wide as the wider, gap pixels apart.
brelvo_test::LumImage Stack(const brelvo_test::LumImage& top, const brelvo_test::LumImage& bottom, int gap) {
  brelvo_test::LumImage both;
  both.width = std::max(top.width, bottom.width);
  both.height = top.height + gap + bottom.height;
  both.pixels.assign(static_cast<std::size_t>(both.width) * static_cast<std::size_t>(both.height), 255);
  for (const auto& [image, offset] : {std::pair{&top, 0}, std::pair{&bottom, top.height + gap}})
    for (int y = 0; y < image->height; ++y)
      for (int x = 0; x < image->width; ++x)
        both.pixels[static_cast<std::size_t>((offset + y) * both.width + x)] = image->pixels[static_cast<std::size_t>(y * image->width + x)];
  return both;
}

// Whites out the cells of positions of a sheet laid out in columns of cell pixels.
void BlankCells(brelvo_test::LumImage& sheet, int columns, int cell, std::initializer_list<int> positions) {
  for (int position : positions)
    for (int y = position / columns * cell; y < (position / columns + 1) * cell; ++y)
      for (int x = position % columns * cell; x < (position % columns + 1) * cell; ++x)
        sheet.pixels[static_cast<std::size_t>(y * sheet.width + x)] = 255;
}
using host_test::ProgramRun;
using reader_test::JsonList;

class ReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(directory.ok());
    library = directory.CopyFilterLibrary();
  }

  // A picture of width x height with noise, through brelvo with the dialog
  // played by ui, as a sheet at scale pixels per module. Returns the sheet's path.
  std::string MakeSheet(const std::string& name, int width, int height, int noise, const std::string& ui, int scale) {
    host_test::SavePicture(directory.file(name + ".png"), width, height,
                           [noise](int x, int y) { return reader_test::Texture(x, y, noise); });
    // Every sheet starts from the default options, not the last run's.
    std::filesystem::remove(directory.file(kSettingsFileName));
    const ProgramRun run = host_test::RunProgram(
        BRELVO_PROGRAM, {name + ".png", "-o", name + "-sheet.png", "--scale", std::to_string(scale), "--ui", ui, "--filter", library},
        directory);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    return directory.file(name + "-sheet.png");
  }

  brelvo_test::LumImage Load(const std::string& path) {
    brelvo_test::LumImage image;
    EXPECT_EQ(host_test::LoadLum(path, &image), 1) << path;
    return image;
  }

  ProgramRun Read(const std::vector<std::string>& arguments) {
    return host_test::RunProgram(BRELVO_READ_PROGRAM, arguments, directory);
  }

  // A photo of the clean sheet taken with options (a JPEG when they compress,
  // else a PNG), read by brelvo-read into out.jpg (removed first).
  void ReadPhoto(const brelvo_test::LumImage& clean, const reader_test::PhotoOptions& options, ProgramRun* run) {
    const std::string photo = options.jpegQuality > 0 ? "photo.jpg" : "photo.png";
    ASSERT_EQ(reader_test::MakePhoto(clean, options, directory.file(photo)), 1);
    std::filesystem::remove(directory.file("out.jpg"));
    *run = Read({photo, "-o", "out.jpg"});
  }

  PrivateDirectory directory;
  std::string library;
};

struct RoundTripCase {
  const char* name;
  int width, height, noise;
  const char* ui;
  int symbols;
  const char* version;  // as the reader prints it
};

// From one symbol to sixteen, small and large versions, low and high levels.
constexpr RoundTripCase kRoundTrips[] = {
    {"one-25q", 8, 8, 0, "version=25 level=Q ok", 1, "25-Q"},
    {"five-10l", 40, 40, 40, "ok", 5, "10-L"},
    {"twelve-10l", 66, 66, 60, "ok", 12, "10-L"},
    {"twelve-25q", 120, 120, 60, "version=25 level=Q ok", 12, "25-Q"},
    {"sixteen-40l", 222, 222, 255, "quality=90 version=40 level=L ok", 16, "40-L"},
    {"six-40h", 100, 100, 100, "version=40 level=H ok", 6, "40-H"},
};

TEST_F(ReaderTest, EverySheetBrelvoMakesReadsBackToItsExactJpeg) {
  for (const RoundTripCase& c : kRoundTrips) {
    SCOPED_TRACE(c.name);
    const std::string sheet = MakeSheet(c.name, c.width, c.height, c.noise, c.ui, 4);
    const std::vector<std::uint8_t> expected = reader_test::JpegOnSheet(Load(sheet));
    ASSERT_FALSE(expected.empty()) << "zbar did not join the sheet";

    const std::string output = std::string(c.name) + ".jpg";
    const ProgramRun run = Read({sheet, "-o", output, "--json"});
    ASSERT_EQ(run.status, 0) << run.err << run.out;
    EXPECT_TRUE(ReadWholeFile(directory.file(output)) == expected);
    const std::string summary = std::to_string(c.symbols) + " of " + std::to_string(c.symbols) +
                                (c.symbols == 1 ? " symbol, version " : " symbols, version ") +
                                c.version + ", parity 0x";
    EXPECT_NE(run.err.find(summary), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("JPEG " + std::to_string(expected.size()) + " bytes"), std::string::npos) << run.err;
    EXPECT_EQ(JsonList(run.out, "missing"), "");
    EXPECT_EQ(reader_test::Count(run.out, "\"passed\""), 4) << run.out;
    // Every symbol read by our own decoding, the marking found in every block
    // and undone, nothing left to mend on a clean sheet.
    EXPECT_EQ(reader_test::Count(run.out, "\"reader\": \"brelvo\""), c.symbols) << run.out;
    EXPECT_EQ(reader_test::Count(run.out, "\"marking\": true"), c.symbols) << run.out;
    EXPECT_EQ(reader_test::Count(run.out, "\"errors\": 0, \"erasures\": 0"), c.symbols) << run.out;
    if (c.symbols != 1) continue;
    // Read from two pictures, each is counted on its own line, in the singular.
    ASSERT_EQ(reader_test::SaveLumBmp(Load(sheet), directory.file("copy.bmp")), 1);
    const ProgramRun twice = Read({sheet, "copy.bmp", "-o", output});
    ASSERT_EQ(twice.status, 0) << twice.err;
    EXPECT_NE(twice.err.find("copy.bmp: 1 symbol read\n"), std::string::npos) << twice.err;
    EXPECT_EQ(twice.err.find("symbols"), std::string::npos) << twice.err;
  }
}

TEST_F(ReaderTest, StandardOutputTheDefaultNameAndABmpGetTheSameBytes) {
  const std::string sheet = MakeSheet("picture", 40, 40, 40, "ok", 3);
  const std::vector<std::uint8_t> expected = reader_test::JpegOnSheet(Load(sheet));
  ASSERT_FALSE(expected.empty());
  const ProgramRun piped = Read({sheet, "-o", "-"});
  ASSERT_EQ(piped.status, 0) << piped.err;
  EXPECT_TRUE(std::vector<std::uint8_t>(piped.out.begin(), piped.out.end()) == expected);
  const ProgramRun named = Read({sheet});
  ASSERT_EQ(named.status, 0) << named.err;
  EXPECT_TRUE(ReadWholeFile(directory.file("picture-sheet-read.jpg")) == expected);
  ASSERT_EQ(reader_test::SaveLumBmp(Load(sheet), directory.file("screen.bmp")), 1);
  const ProgramRun bitmap = Read({"screen.bmp", "-o", "bitmap.jpg"});
  ASSERT_EQ(bitmap.status, 0) << bitmap.err;
  EXPECT_TRUE(ReadWholeFile(directory.file("bitmap.jpg")) == expected);
  // A whole read with nowhere to put it is bad input, and leaves nothing behind.
  const ProgramRun nowhere = Read({sheet, "-o", "missing/x.jpg"});
  EXPECT_EQ(nowhere.status, 2) << nowhere.err;
  EXPECT_NE(nowhere.err.find("cannot write the JPEG to 'missing/x.jpg': no directory 'missing'"), std::string::npos)
      << nowhere.err;
}

TEST_F(ReaderTest, VersionOneSymbolsOfOurEncoderCarryASmallJpegBack) {
  // brelvo's smallest JPEG (about 600 bytes) exceeds 16 version 1-L symbols
  // (240 bytes), so this sheet comes from the encoder directly.
  const std::vector<std::uint8_t> jpeg = reader_test::TinyJpeg();
  const std::vector<std::uint8_t> record = brelvo_test::ExpectedRecord(jpeg);
  ASSERT_LE(record.size(), 16u * 15u) << jpeg.size();
  const brelvo_test::LumImage sheet = reader_test::EncodeSheet(record, 0, 0, reader_test::RecordParity(record));
  ASSERT_GT(sheet.width, 0);
  ASSERT_EQ(reader_test::SaveLumPng(reader_test::Enlarge(sheet, 4), directory.file("v1.png")), 1);
  const ProgramRun run = Read({"v1.png", "-o", "v1.jpg"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(ReadWholeFile(directory.file("v1.jpg")) == jpeg);
  const std::size_t total = (record.size() + 14) / 15;
  EXPECT_NE(run.err.find(std::to_string(total) + " of " + std::to_string(total) + " symbols, version 1-L"), std::string::npos)
      << run.err;
}

struct PhotoCase {
  const char* name;
  reader_test::PhotoOptions options;
  int status;  // as measured: 0 read back whole, 1 positions missing, 2 no symbol at all
};

reader_test::PhotoOptions Shaded(reader_test::PhotoOptions options, double shade) {
  options.shade = shade;
  return options;
}

// The 12-symbol version 10-L sheet photographed in many ways.
const PhotoCase kPhotos[] = {
    {"2 pixels per module", {2.0}, 0},
    {"2.5 pixels per module", {2.5}, 0},
    {"3 pixels per module", {3.0}, 0},
    {"4 pixels per module", {4.0}, 0},
    {"2.5 pixels per module turned 8 degrees", {2.5, 8}, 0},
    {"2.8 pixels per module turned 8 degrees", {2.8, 8}, 0},
    {"3.5 pixels per module turned 3 degrees", {3.5, -3}, 0},
    {"turned 20 degrees", {3.0, 20}, 0},
    {"turned 45 degrees", {3.0, 45}, 0},
    {"upside down", {3.0, 180}, 0},
    {"perspective", {3.5, 2, 0.15}, 0},
    {"strong perspective", {3.0, 0, 0.25}, 0},
    {"blur", {4.0, 0, 0, 1}, 0},
    {"noise", {4.0, 0, 0, 0, 30}, 0},
    {"strong noise", {4.0, 0, 0, 0, 60}, 0},
    {"JPEG quality 70", {3.0, 0, 0, 0, 0, 70}, 0},
    {"JPEG quality 40", {3.0, 0, 0, 0, 0, 40}, 0},
    {"light falling off to a quarter", Shaded({3.0}, 0.75), 0},
    {"a camera's 8 pixels per module, soft and compressed", {8.0, 3, 0, 3, 5, 85}, 0},
    {"all at once at 3.5 pixels per module", {3.5, 5, 0.1, 1, 15, 70}, 0},
    // Blur and JPEG noise on the far edge's 2.7 pixels per module: our own
    // sampling reads what the readers' libraries could not.
    {"all at once at 3 pixels per module", {3.0, 5, 0.1, 1, 15, 70}, 0},
    // A blur over two modules wide still reads: sampled sharper, and decoded
    // with unsure codewords erased only as far as the margin needs.
    {"heavy blur", {4.0, 0, 0, 2}, 0},
    // One over three modules wide leaves no finder pattern to see.
    {"blur over three modules wide", {4.0, 0, 0, 3}, 2},
};

// Photos of the 12-symbol sheet made each case's way read back to its exact
// JPEG, or fail as measured, naming what is missing and writing nothing.
class PhotoCasesTest : public ReaderTest {
 protected:
  template <std::size_t N>
  void ExpectPhotoCases(const PhotoCase (&cases)[N]) {
    const std::string sheet = MakeSheet("sheet", 66, 66, 60, "ok", 1);
    const brelvo_test::LumImage clean = Load(sheet);
    const std::vector<std::uint8_t> expected = reader_test::JpegOnSheet(reader_test::Enlarge(clean, 4));
    ASSERT_FALSE(expected.empty());
    for (const PhotoCase& c : cases) {
      SCOPED_TRACE(c.name);
      ProgramRun run;
      ASSERT_NO_FATAL_FAILURE(ReadPhoto(clean, c.options, &run));
      EXPECT_EQ(run.status, c.status) << run.err;
      if (c.status == 0) {
        EXPECT_TRUE(ReadWholeFile(directory.file("out.jpg")) == expected);
        continue;
      }
      EXPECT_NE(run.err.find(c.status == 1 ? "missing position" : "no symbol of a sheet found"), std::string::npos)
          << run.err;
      EXPECT_FALSE(directory.has("out.jpg"));
    }
  }
};

TEST_F(PhotoCasesTest, PhotosOfASheetReadBackOrNameWhatIsMissing) { ExpectPhotoCases(kPhotos); }

// The base photo with change made to it.
template <typename Change>
reader_test::PhotoOptions With(reader_test::PhotoOptions base, Change change) {
  change(base);
  return base;
}

// A phone's photo of small modules, a little soft and compressed.
constexpr reader_test::PhotoOptions kPhone{3.2, 4, 0.05, 0, 0, 85};

// What a phone does to a page that a flat scan does not, on the same 12-symbol sheet.
const PhotoCase kPhoneEffects[] = {
    {"glare that saturates over part of a symbol", With(kPhone, [](auto& o) { o.glare = 0.06, o.glareX = 0.35, o.glareY = 0.4; }), 0},
    {"a soft shadow over half the page", With(kPhone, [](auto& o) { o.shadow = 0.7; }), 0},
    {"a deep shadow", With(kPhone, [](auto& o) { o.shadow = 0.85, o.shadowEdge = 0.3; }), 0},
    {"out of focus by a disk of 1.5 pixels", With(kPhone, [](auto& o) { o.defocus = 1.5; }), 0},
    {"moved by 3 pixels while taken", With(kPhone, [](auto& o) { o.motion = 3, o.motionDegrees = 25; }), 0},
    {"a colour sensor's mosaic", With(kPhone, [](auto& o) { o.bayer = true; }), 0},
    {"sharpened with halos", With(kPhone, [](auto& o) { o.blurSigma = 0.8, o.sharpen = 1.2; }), 0},
    {"2.2 pixels per module, as a video frame of a whole sheet", With(kPhone, [](auto& o) { o.pixelsPerModule = 2.2, o.blurSigma = 0.5; }), 0},
    {"the page curled", With(kPhone, [](auto& o) { o.curl = 8; }), 0},
    {"the page curled by a tenth of its height", With(kPhone, [](auto& o) { o.curl = 60; }), 0},
    {"curled and tilted", With(kPhone, [](auto& o) { o.curl = 40, o.perspective = 0.25; }), 0},
    {"curled and tilted at 2.65 pixels per module",
     With(kPhone, [](auto& o) { o.curl = 25, o.perspective = 0.2, o.pixelsPerModule = 2.65; }), 0},
    // Curled to a radius of two page widths, so the rows bow by about a
    // sixteenth of the page's width, and tilted by about 30 degrees: one
    // perspective fitted over a cell's neighbours put it a module off.
    {"curled round two page widths and tilted 30 degrees at 2.65 pixels per module",
     With(kPhone, [](auto& o) { o.curl = 44, o.perspective = 0.33, o.pixelsPerModule = 2.65; }), 0},
    // Tilted further: the curl turns an edge symbol's middle alignment
    // pattern modules off where its finders put it, and a likeness of it in
    // the data lies nearer.
    {"curled round two page widths and tilted further at 2.65 pixels per module",
     With(kPhone, [](auto& o) { o.curl = 44, o.perspective = 0.4, o.pixelsPerModule = 2.65; }), 0},
    {"the page folded", With(kPhone, [](auto& o) { o.fold = 0.04, o.foldAt = 0.45; }), 0},
    // Folded by about ten degrees inside a column of symbols, between the
    // alignment patterns: the grid through them misses by a module there.
    {"the page folded inside a column of symbols", With(kPhone, [](auto& o) { o.fold = 0.18, o.foldAt = 0.6; }), 0},
    {"the page folded the other way", With(kPhone, [](auto& o) { o.fold = -0.18, o.foldAt = 0.4; }), 0},
    // Folded by 11 to 14 degrees beside a column of symbols: the cells past
    // the fold were placed through the symbols before it, a column missed.
    {"the page folded by a quarter beside a column of symbols", With(kPhone, [](auto& o) { o.fold = 0.25, o.foldAt = 0.35; }), 0},
    {"the page folded by a fifth beside a column of symbols", With(kPhone, [](auto& o) { o.fold = 0.2, o.foldAt = 0.55; }), 0},
    // Folded by 14 to 17 degrees through the middle of the sheet, down the
    // strip beside the left timing pattern of a column of symbols: the
    // alignment patterns on the fold and the strip between the finders are
    // placed by the timing patterns followed module by module.
    {"the page folded by a quarter through the middle of the sheet", With(kPhone, [](auto& o) { o.fold = 0.25, o.foldAt = 0.5; }), 0},
    {"the page folded by 0.3 through the middle of the sheet", With(kPhone, [](auto& o) { o.fold = 0.3, o.foldAt = 0.5; }), 0},
    {"the page folded by a quarter the other way inside a column of symbols",
     With(kPhone, [](auto& o) { o.fold = -0.25, o.foldAt = 0.55; }), 0},
    {"all at once", With(kPhone, [](auto& o) {
       o.bayer = true, o.sharpen = 0.8, o.motion = 1.5, o.shadow = 0.5, o.glare = 0.04, o.glareX = 0.7, o.curl = 4, o.noise = 6;
     }), 0},
};

TEST_F(PhotoCasesTest, PhotosAsAPhoneTakesThemReadBack) { ExpectPhotoCases(kPhoneEffects); }

// Pages bent in space and photographed at an angle, every symbol clear (each
// module readable at its true place): folded, curled, or both, drawn from the
// bent pages bench's seeds. Small modules, blurred and thresholded, leave a
// finder pattern's centre on two or three rows; and a cell predicted from
// neighbours across a fold lies modules off its own finder patterns.
TEST_F(ReaderTest, BentPagesPhotographedAtAnAngleReadBack) {
  struct Case {
    const char* name;
    int version, level, symbols;
    std::uint32_t seed;
  };
  const Case cases[] = {
      {"10-H folded by 21 degrees and curled, 1.9 pixels per module", 10, 3, 16, 36},
      {"30-Q folded by 22 degrees", 30, 2, 9, 2017},
      {"30-Q curled round 2.5 page widths", 30, 2, 9, 2037},
      {"30-Q folded by 14 degrees and curled the other way", 30, 2, 9, 2040},
      {"40-L folded by 21 degrees, 2.1 pixels per module", 40, 0, 6, 3028},
      {"40-L curled round 2.5 page widths and tilted 29 degrees, 2 pixels per module", 40, 0, 6, 3032},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    brelvo_test::LumImage sheet;
    std::vector<std::uint8_t> jpeg, record;
    std::vector<std::vector<std::uint8_t>> pieces;
    ASSERT_EQ(reader_test::SheetOfSymbols(c.version, c.level, c.symbols, sheet, jpeg, record, pieces), 1);
    const reader_test::PagePose pose = reader_test::BentPagePose(c.seed);
    reader_test::BentPagePhoto photo;
    ASSERT_EQ(reader_test::PhotographBentPage(sheet, c.version, c.symbols, pose, photo), 1);
    for (const reader_test::SymbolTruth& s : photo.symbols) EXPECT_EQ(reader_test::IsClear(photo.photo, s), 1) << s.position;
    ASSERT_EQ(reader_test::SaveBentPagePhoto(photo, pose, directory.file("bent.jpg")), 1);
    std::filesystem::remove(directory.file("out.jpg"));
    const ProgramRun run = Read({"bent.jpg", "-o", "out.jpg"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(ReadWholeFile(directory.file("out.jpg")) == jpeg);
  }
}

TEST_F(ReaderTest, ASymbolGlareHidesInEveryPhotoReadsFromThemTogether) {
  const std::string sheet = MakeSheet("sheet", 66, 66, 60, "ok", 1);
  const brelvo_test::LumImage clean = Load(sheet);
  const std::vector<std::uint8_t> expected = reader_test::JpegOnSheet(reader_test::Enlarge(clean, 4));
  ASSERT_FALSE(expected.empty());
  // Position 6 (row 2, column 2): glare over its left half in one photo,
  // over its right half in the other, each past what it alone can mend.
  std::vector<std::string> photos;
  for (const double across : {0.3, 0.45}) {
    reader_test::PhotoOptions o = With(kPhone, [&](auto& p) { p.glare = 0.09, p.glareX = across, p.glareY = 0.5; });
    o.seed = static_cast<std::uint32_t>(across * 100);
    o.noise = 4;
    photos.push_back("glare-" + std::to_string(photos.size()) + ".jpg");
    ASSERT_EQ(reader_test::MakePhoto(clean, o, directory.file(photos.back())), 1);
    const ProgramRun alone = Read({photos.back(), "-o", "out.jpg"});
    EXPECT_EQ(alone.status, 1) << alone.err;
    EXPECT_NE(alone.err.find("missing position 6"), std::string::npos) << alone.err;
  }
  const ProgramRun both = Read({photos[0], photos[1], "-o", "out.jpg", "--json"});
  ASSERT_EQ(both.status, 0) << both.err;
  EXPECT_TRUE(ReadWholeFile(directory.file("out.jpg")) == expected);
  EXPECT_EQ(reader_test::Count(both.out, "\"foundBy\": \"looks combined\""), 1) << both.out;
}

// A phone's photo with its other effects held moderate, as reader_join_sets draws them.
reader_test::PhotoOptions ModeratePhoneEffects(std::uint32_t seed) {
  reader_test::PhotoOptions o = reader_test::PhoneEffectsPhoto(seed);
  o.pixelsPerModule = std::max(o.pixelsPerModule, 3.2);
  o.perspective = std::clamp(o.perspective, -0.15, 0.15);
  o.defocus = std::min(o.defocus, 0.8);
  o.motion = std::min(o.motion, 0.8);
  return o;
}

// o with saturating glare at (x, y), of the part of the sheet from left to right.
reader_test::PhotoOptions Glared(reader_test::PhotoOptions o, double glare, double x, double y, double left = 0, double right = 1) {
  o.glare = glare, o.glareX = x, o.glareY = y, o.left = left, o.right = right;
  return o;
}

// A frame of a video, as HandHeldPass draws them, at 2.5 pixels per module.
reader_test::PhotoOptions VideoFrame(std::uint32_t seed) { return reader_test::HandHeldPass(1, 2.5, seed)[0]; }

// Glare that saturates over a symbol's corner washes its finder out: no fit
// there says which corner lacks one, and the symbol is not read turned a
// quarter. Two photos that each hold part of the sheet, with glare across a
// symbol both hold, from its left in one and its right in the other, past
// what either mends alone: where the glare's rim shows a likeness of an
// alignment pattern, the grid taken through it would miss the modules
// around (on a curled page most), so the pattern is placed by its neighbours.
TEST_F(ReaderTest, GlareOverFindersAndAlignmentPatternsReadsFromOnePhotoOrTwo) {
  struct Case {
    const char* name;
    int sheet;  // of kSheets
    std::vector<reader_test::PhotoOptions> photos;
    bool combined;  // a symbol read from the looks together
  };
  struct Sheet {
    int side;
    const char* ui;
  };
  const Sheet kSheets[] = {{96, "version=30 level=Q ok"}, {78, "version=20 level=M ok"}, {46, "version=10 level=H ok"}};
  const Case cases[] = {
      // Glare over 0.2 of a 10-H symbol and the finders of two, on a page folded by 0.03.
      {"one photo, glare over two symbols' finders", 2, {Glared(ModeratePhoneEffects(1), 0.0877, 0.4316, 0.7840)}, false},
      // Glare over 0.35 of position 5 from its left in the first, curled, and from its right in the second.
      {"two curled photos, glare over a symbol from either side", 0,
       {Glared(ModeratePhoneEffects(6), 0.1851, 0.5549, 0.5742, 0, 0.6621), Glared(ModeratePhoneEffects(7), 0.1503, 0.5263, 0.7809, 0.3379, 1)},
       false},
      // Frames of a video: glare over 0.35 of position 2 from its left, then from its right.
      {"two video frames, glare over a symbol from either side", 1,
       {Glared(VideoFrame(12), 0.1657, 0.6360, 0.2699, 0, 0.6603), Glared(VideoFrame(13), 0.1791, 0.3817, 0.2705, 0.3397, 1)},
       true},
  };
  brelvo_test::LumImage clean[3];
  std::vector<std::uint8_t> expected[3];
  for (int k = 0; k < 3; ++k) {
    clean[k] = Load(MakeSheet("sheet-" + std::to_string(k), kSheets[k].side, kSheets[k].side, 60, kSheets[k].ui, 1));
    expected[k] = reader_test::JpegOnSheet(reader_test::Enlarge(clean[k], 4));
    ASSERT_FALSE(expected[k].empty());
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> arguments;
    for (const reader_test::PhotoOptions& o : c.photos) {
      arguments.push_back("glared-" + std::to_string(arguments.size()) + ".jpg");
      ASSERT_EQ(reader_test::MakePhoto(clean[c.sheet], o, directory.file(arguments.back())), 1);
      if (c.photos.size() == 1) continue;
      const ProgramRun alone = Read({arguments.back(), "-o", "out.jpg"});
      EXPECT_EQ(alone.status, 1) << alone.err;
    }
    std::filesystem::remove(directory.file("out.jpg"));
    arguments.insert(arguments.end(), {"-o", "out.jpg", "--json"});
    const ProgramRun run = Read(arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    if (run.status != 0) continue;
    EXPECT_TRUE(ReadWholeFile(directory.file("out.jpg")) == expected[c.sheet]);
    EXPECT_EQ(reader_test::Count(run.out, "\"foundBy\": \"looks combined\""), c.combined ? 1 : 0) << run.out;
  }
}

TEST_F(ReaderTest, FramesOfAHandHeldPassReadBackTogether) {
  const std::string sheet = MakeSheet("sheet", 66, 66, 60, "ok", 1);
  const brelvo_test::LumImage clean = Load(sheet);
  const std::vector<std::uint8_t> expected = reader_test::JpegOnSheet(reader_test::Enlarge(clean, 4));
  ASSERT_FALSE(expected.empty());
  // Modules of about 2.2 pixels, as a 1080p frame of a whole sheet gives them.
  std::vector<std::string> arguments;
  for (const reader_test::PhotoOptions& frame : reader_test::HandHeldPass(12, 2.2, 5)) {
    arguments.push_back("frame-" + std::to_string(arguments.size()) + ".jpg");
    ASSERT_EQ(reader_test::MakePhoto(clean, frame, directory.file(arguments.back())), 1);
  }
  arguments.insert(arguments.end(), {"-o", "out.jpg"});
  const ProgramRun run = Read(arguments);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(ReadWholeFile(directory.file("out.jpg")) == expected);
}

TEST_F(ReaderTest, ASixteenSymbolVersion40SheetReadsFromPhotos) {
  const std::string sheet = MakeSheet("big", 222, 222, 255, "quality=90 version=40 level=L ok", 1);
  const brelvo_test::LumImage clean = Load(sheet);
  const std::vector<std::uint8_t> expected = reader_test::JpegOnSheet(reader_test::Enlarge(clean, 4));
  ASSERT_FALSE(expected.empty());
  const PhotoCase photos[] = {
      {"4 pixels per module", {4.0}, 0},
      {"3 pixels per module turned 4 degrees", {3.0, 4}, 0},
      {"3.5 pixels per module, perspective, JPEG 70", {3.5, 0, 0.1, 0, 0, 70}, 0},
      // Folds through a column of symbols: one column of four was lost.
      {"folded by a quarter inside the second column", With(reader_test::PhotoOptions{3.5, 0, 0.05, 0, 0, 85}, [](auto& o) {
         o.fold = 0.25, o.foldAt = 0.4;
       }), 0},
      {"folded by 0.15 inside the third column", With(reader_test::PhotoOptions{3.5, 0, 0.05, 0, 0, 85}, [](auto& o) {
         o.fold = 0.15, o.foldAt = 0.6;
       }), 0},
  };
  for (const PhotoCase& c : photos) {
    SCOPED_TRACE(c.name);
    ProgramRun run;
    ASSERT_NO_FATAL_FAILURE(ReadPhoto(clean, c.options, &run));
    ASSERT_EQ(run.status, c.status) << run.err;
    EXPECT_TRUE(ReadWholeFile(directory.file("out.jpg")) == expected);
  }
}

TEST_F(ReaderTest, TwoOverlappingPartialPhotosJoinAndEachAloneNamesWhatItLacks) {
  const std::string sheet = MakeSheet("sheet", 66, 66, 60, "ok", 1);
  const brelvo_test::LumImage clean = Load(sheet);
  const std::vector<std::uint8_t> expected = reader_test::JpegOnSheet(reader_test::Enlarge(clean, 4));
  ASSERT_FALSE(expected.empty());
  // Four columns of three rows: the left photo holds columns 1 and 2 whole,
  // the right one columns 3 and 4; both show part of the middle.
  reader_test::PhotoOptions left{3.0, 2};
  left.right = 0.6;
  reader_test::PhotoOptions right{3.2, -3};
  right.left = 0.4;
  ASSERT_EQ(reader_test::MakePhoto(clean, left, directory.file("left.png")), 1);
  ASSERT_EQ(reader_test::MakePhoto(clean, right, directory.file("right.png")), 1);

  const ProgramRun alone = Read({"left.png", "-o", "out.jpg", "--json"});
  EXPECT_EQ(alone.status, 1) << alone.err;
  EXPECT_NE(alone.err.find("missing positions 3, 4, 7, 8, 11, 12"), std::string::npos) << alone.err;
  EXPECT_EQ(JsonList(alone.out, "missing"), "3, 4, 7, 8, 11, 12");
  EXPECT_FALSE(directory.has("out.jpg"));
  const ProgramRun other = Read({"right.png", "-o", "out.jpg"});
  EXPECT_EQ(other.status, 1) << other.err;
  EXPECT_NE(other.err.find("missing positions 1, 2, 5, 6, 9, 10"), std::string::npos) << other.err;

  const ProgramRun both = Read({"left.png", "right.png", "-o", "out.jpg"});
  ASSERT_EQ(both.status, 0) << both.err;
  EXPECT_TRUE(ReadWholeFile(directory.file("out.jpg")) == expected);

  // With a screenshot of the whole sheet too, every symbol is read twice, alike.
  ASSERT_EQ(reader_test::SaveLumPng(reader_test::Enlarge(clean, 3), directory.file("screen.png")), 1);
  std::filesystem::remove(directory.file("out.jpg"));
  const ProgramRun all = Read({"left.png", "right.png", "screen.png", "-o", "out.jpg"});
  ASSERT_EQ(all.status, 0) << all.err;
  EXPECT_TRUE(ReadWholeFile(directory.file("out.jpg")) == expected);
}

TEST_F(ReaderTest, ABlankedSymbolIsNamedAndNothingIsWritten) {
  const std::string sheet = MakeSheet("sheet", 66, 66, 60, "ok", 4);
  brelvo_test::LumImage image = Load(sheet);
  // Position 7 is row 2, column 3 of the four-column grid; cells are 65 modules.
  const int cell = 65 * 4;
  for (int y = cell; y < 2 * cell; ++y)
    for (int x = 2 * cell; x < 3 * cell; ++x) image.pixels[static_cast<std::size_t>(y * image.width + x)] = 255;
  ASSERT_EQ(reader_test::SaveLumPng(image, directory.file("blanked.png")), 1);
  const ProgramRun run = Read({"blanked.png", "-o", "out.jpg", "--json"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("11 of 12 symbols"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("missing position 7"), std::string::npos) << run.err;
  EXPECT_EQ(JsonList(run.out, "missing"), "7");
  EXPECT_FALSE(directory.has("out.jpg"));
}

TEST_F(ReaderTest, TwoSheetsOfDifferentPicturesStayTwoSequences) {
  // Both five symbols of 10-L: the same total, told apart by their parity.
  const std::string first = MakeSheet("first", 40, 40, 40, "ok", 4);
  const std::string second = MakeSheet("second", 41, 40, 40, "ok", 4);
  const ProgramRun run = Read({first, second, "-o", "out.jpg", "--json"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("2 sequences found"), std::string::npos) << run.err;
  EXPECT_EQ(reader_test::Count(run.err, "5 of 5 symbols, version 10-L"), 2) << run.err;
  EXPECT_EQ(reader_test::Count(run.out, "\"jpeg\": \"passed\""), 2) << run.out;
  EXPECT_FALSE(directory.has("out.jpg"));
}

// One picture holding a whole sheet and more: all of it is read before the
// JPEG is written, and anything beside the sheet refuses it.
TEST_F(ReaderTest, WhatLiesBesideAWholeSheetInOnePictureRefusesIt) {
  const brelvo_test::LumImage five = Load(MakeSheet("five", 40, 40, 40, "ok", 4));
  const brelvo_test::LumImage twelve = Load(MakeSheet("twelve", 66, 66, 60, "ok", 4));
  // Three of a six-symbol sequence of small symbols, whichever version and
  // level cut the record into six; the sheet's grid has three columns.
  const std::vector<std::uint8_t> tiny = brelvo_test::ExpectedRecord(reader_test::TinyJpeg());
  // Data codewords of versions 1 to 4 at L, M, Q, H; a header takes 4 of them.
  constexpr int kDataCodewords[4][4] = {{19, 16, 13, 9}, {34, 28, 22, 16}, {55, 44, 34, 26}, {80, 64, 48, 36}};
  std::int32_t versionIndex = 0;
  int level = 0;
  auto symbols = [&] {
    const std::size_t payload = static_cast<std::size_t>(kDataCodewords[versionIndex][level] - 4);
    return (tiny.size() + payload - 1) / payload;
  };
  while (symbols() != 6 && !(versionIndex == 3 && level == 3)) {
    if (++level == 4) level = 0, ++versionIndex;
  }
  ASSERT_EQ(symbols(), 6u) << tiny.size();
  brelvo_test::LumImage six = reader_test::EncodeSheet(tiny, versionIndex, level, reader_test::RecordParity(tiny));
  const int cell = 4 * versionIndex + 29;
  ASSERT_EQ(six.width, 3 * cell);
  BlankCells(six, 3, cell, {1, 3, 5});
  brelvo_test::LumImage label = reader_test::OrdinarySymbols(1, 1);
  struct Case {
    const char* name;
    brelvo_test::LumImage beside;
    const char* message;
  };
  const Case cases[] = {
      {"a second sheet", twelve, "2 sequences found"},
      {"three of six symbols", reader_test::Enlarge(six, 4), "3 of 6 symbols"},
      {"a symbol of no sheet", reader_test::Enlarge(label, 4), "1 symbol of no sheet"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(reader_test::SaveLumPng(Stack(five, c.beside, 40), directory.file("pasted.png")), 1);
    const ProgramRun run = Read({"pasted.png", "-o", "out.jpg"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("5 of 5 symbols, version 10-L"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("no JPEG written"), std::string::npos) << run.err;
    EXPECT_FALSE(directory.has("out.jpg"));
  }
}

// Pages of many small ordinary symbols: those of a few are read and named as
// no sheet's; past what sheets hold the search stops at once and says why.
TEST_F(ReaderTest, PicturesOfManyOrdinarySymbolsEndWithAClearMessage) {
  struct Case {
    int symbols;
    const char* message;
  };
  const Case cases[] = {
      {20, "no symbol of a sheet found in many.png (20 symbols of no sheet)"},
      {50, "many.png: its finder patterns outline more symbols than sheets hold; the search stopped there, no JPEG written"},
      {100, "many.png: its finder patterns outline more symbols than sheets hold"},
      {1000, "many.png: its finder patterns outline more symbols than sheets hold"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.symbols);
    ASSERT_EQ(reader_test::SaveLumPng(reader_test::OrdinarySymbols(c.symbols, 4), directory.file("many.png")), 1);
    const ProgramRun run = Read({"many.png", "-o", "out.jpg"});
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_FALSE(directory.has("out.jpg"));
  }
}

TEST_F(ReaderTest, AWrongParityInEveryHeaderIsCaught) {
  const std::string sheet = MakeSheet("sheet", 40, 40, 40, "ok", 1);
  const std::vector<std::uint8_t> jpeg = reader_test::JpegOnSheet(reader_test::Enlarge(Load(sheet), 4));
  ASSERT_FALSE(jpeg.empty());
  const std::vector<std::uint8_t> record = brelvo_test::ExpectedRecord(jpeg);
  const std::uint8_t parity = reader_test::RecordParity(record);
  const brelvo_test::LumImage wrong = reader_test::EncodeSheet(record, 9, 0, static_cast<std::uint8_t>(parity ^ 0x21));
  ASSERT_GT(wrong.width, 0);
  reader_test::PhotoOptions screen{4.0};
  ASSERT_EQ(reader_test::MakePhoto(wrong, screen, directory.file("wrong.png")), 1);
  const ProgramRun run = Read({"wrong.png", "-o", "out.jpg", "--json"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("5 of 5 symbols"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("parity check failed"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("\"parity\": \"failed\""), std::string::npos) << run.out;
  EXPECT_FALSE(directory.has("out.jpg"));

  // The same record with the right parity reads back: the fault was the parity alone.
  const brelvo_test::LumImage right = reader_test::EncodeSheet(record, 9, 0, parity);
  ASSERT_EQ(reader_test::MakePhoto(right, screen, directory.file("right.png")), 1);
  const ProgramRun good = Read({"right.png", "-o", "out.jpg"});
  EXPECT_EQ(good.status, 0) << good.err;
  EXPECT_TRUE(ReadWholeFile(directory.file("out.jpg")) == jpeg);
}

// A phone's photo: pixels per module at the centre, turn, tilt, lens bulge,
// light falling off across the page and towards the corners, paper and ink
// as photographed, Gaussian blur, sensor noise, JPEG quality, noise seed.
reader_test::PhotoOptions Phone(double pixelsPerModule, double degrees, double perspective, double barrel, double shade,
                                double vignette, int paper, int ink, double blur, int noise, int quality, std::uint32_t seed) {
  reader_test::PhotoOptions o;
  o.pixelsPerModule = pixelsPerModule;
  o.degrees = degrees;
  o.perspective = perspective;
  o.barrel = barrel;
  o.shade = shade;
  o.vignette = vignette;
  o.paper = paper;
  o.ink = ink;
  o.blurSigma = blur;
  o.noise = noise;
  o.jpegQuality = quality;
  o.seed = seed;
  return o;
}

struct PhoneCase {
  const char* name;
  reader_test::PhotoOptions options;
};

// Photos as a phone takes them of a six-symbol 20-M sheet, over the whole
// range: 2.6 to 4.4 pixels per module, turned up to 25 degrees, tilted up
// to 0.18, bulged up to 0.057, blurred up to 1.3 pixels, JPEG 55 to 84.
const PhoneCase kPhone20M[] = {
    {"4.4 px, bulged 0.051, JPEG 55", Phone(4.41, -15.6, -0.10, 0.051, 0.16, 0.21, 201, 41, 0.62, 10, 55, 4)},
    {"4.1 px, dark corners", Phone(4.08, -3.7, -0.12, 0.026, 0.02, 0.39, 221, 59, 0.55, 12, 84, 6)},
    {"3.8 px, grey paper and ink", Phone(3.75, 8.1, -0.14, 0.002, 0.24, 0.27, 190, 78, 0.49, 4, 84, 8)},
    {"4.1 px, bulged 0.057", Phone(4.14, -3.0, -0.03, 0.057, 0.11, 0.12, 210, 63, 0.92, 9, 64, 23)},
    {"3.0 px, tilted 0.18", Phone(3.03, 3.0, 0.18, 0.045, 0.21, 0.21, 195, 43, 0.89, 10, 78, 24)},
    {"2.6 px, light falling off by a third", Phone(2.64, 14.1, 0.08, 0.049, 0.35, 0.36, 225, 57, 0.46, 5, 68, 9)},
    {"2.8 px, turned 23 degrees, JPEG 56", Phone(2.84, 22.6, -0.09, 0.016, 0.29, 0.33, 232, 83, 0.68, 8, 56, 2)},
    {"4.2 px, turned 24 degrees, blur 1.3", Phone(4.21, -24.1, 0.06, 0.025, 0.21, 0.24, 194, 75, 1.30, 7, 68, 11)},
    // Drawn as reader_photo_sets draws them: modules of 2.7 px under a blur
    // of 1.1 px and noise of 14 levels read only with the blur undone as the
    // symbols' own fixed patterns measure it.
    {"seed 11: 2.7 px, blur 1.14, noise 14, JPEG 57", reader_test::PhoneLikePhoto(11)},
};

// The same of a six-symbol 40-L sheet, whose 177-module symbols bend most
// under the lens.
const PhoneCase kPhone40L[] = {
    {"3.5 px, blur 1.2, ink at 89", Phone(3.53, 15.4, 0.02, 0.044, 0.22, 0.33, 200, 89, 1.16, 9, 81, 102)},
    {"3.3 px, tilted 0.19", Phone(3.33, 6.9, 0.19, 0.018, 0.28, 0.36, 193, 63, 0.94, 6, 64, 109)},
    {"3.8 px, turned 25 degrees", Phone(3.78, 24.7, -0.05, 0.041, 0.25, 0.33, 197, 60, 0.85, 9, 78, 112)},
    // Drawn photos (the same as reader_photo_sets draws) that each needed a
    // way of reading of their own. Neighbours' finder patterns outline more
    // symbols than the sheet has; only outlines with their timing patterns
    // in place are real:
    {"seed 107: 4.5 px, top narrower by 0.19, bulged 0.054", reader_test::PhoneLikePhoto(107)},
    // the first symbol's format information is lost, and no neighbour's level known yet:
    {"seed 110: 4.1 px, bottom narrower by 0.20, ink at 88", reader_test::PhoneLikePhoto(110)},
    // the bottom row, at 2.4 px, reads with margin only with the blur partly undone:
    {"seed 111: 2.8 px, bottom narrower by 0.16", reader_test::PhoneLikePhoto(111)},
    // the top narrower by a fifth: three finders' centres leave the tilt
    // free, which each finder's own edges fix:
    {"seed 302: 3.9 px, top narrower by 0.20, ink at 88", reader_test::PhoneLikePhoto(302)},
    // and the far row's modules under two pixels tall: the version as our
    // decoding read it, not counted along the timing patterns, and more of
    // the blur undone:
    {"seed 318: 2.8 px, top narrower by 0.22, ink at 85", reader_test::PhoneLikePhoto(318)},
    // and blurred: unsure codewords erased only as far as the margin needs:
    {"seed 103: 3.1 px, top narrower by 0.20, bulged 0.054, blur 1.2", reader_test::PhoneLikePhoto(103)},
    // no library finds a first symbol; the finders' modules measured along
    // the scan rows come out a tenth large with the blur, and their version
    // four or more too small:
    {"seed 724: 2.9 px, turned 24 degrees, ink at 86", reader_test::PhoneLikePhoto(724)},
    {"seed 982: 4.2 px, top narrower by 0.18, blur 1.15", reader_test::PhoneLikePhoto(982)},
    // nearly upright, with the one symbol whose three finders are all found
    // a module and a half off a whole version's distance apart in their
    // mean module:
    {"seed 413: 2.6 px, blur 1.17, ink at 89", reader_test::PhoneLikePhoto(413)},
};

TEST_F(ReaderTest, PhonePhotosOfSixSymbolSheetsReadBackToTheirExactJpeg) {
  struct Sheet {
    const char* name;
    int side, noise;
    const char* ui;
    const PhoneCase* photos;
    std::size_t count;
  };
  const Sheet sheets[] = {
      {"20-M", 78, 60, "version=20 level=M ok", kPhone20M, std::size(kPhone20M)},
      {"40-L", 133, 255, "quality=90 version=40 level=L ok", kPhone40L, std::size(kPhone40L)},
  };
  for (const Sheet& sheet : sheets) {
    SCOPED_TRACE(sheet.name);
    const brelvo_test::LumImage clean = Load(MakeSheet(sheet.name, sheet.side, sheet.side, sheet.noise, sheet.ui, 1));
    const std::vector<std::uint8_t> expected = reader_test::JpegOnSheet(reader_test::Enlarge(clean, 4));
    ASSERT_FALSE(expected.empty());
    for (std::size_t i = 0; i < sheet.count; ++i) {
      SCOPED_TRACE(sheet.photos[i].name);
      ProgramRun run;
      ASSERT_NO_FATAL_FAILURE(ReadPhoto(clean, sheet.photos[i].options, &run));
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_NE(run.err.find("6 of 6 symbols, version " + std::string(sheet.name)), std::string::npos) << run.err;
      EXPECT_TRUE(ReadWholeFile(directory.file("out.jpg")) == expected);
    }
  }
}

TEST_F(ReaderTest, PhotosEachMissingADifferentCornerJoin) {
  const brelvo_test::LumImage clean = Load(MakeSheet("corners", 78, 78, 60, "version=20 level=M ok", 1));
  const std::vector<std::uint8_t> expected = reader_test::JpegOnSheet(reader_test::Enlarge(clean, 4));
  ASSERT_FALSE(expected.empty());
  // Three columns of two rows: a corner's symbol lies out of each photo.
  struct Corner {
    int hidden;
    const char* missing;
  };
  const Corner corners[] = {{1, "missing position 1"}, {2, "missing position 3"}, {3, "missing position 6"},
                            {4, "missing position 4"}};
  std::vector<std::string> photos;
  for (const Corner& c : corners) {
    SCOPED_TRACE(c.missing);
    reader_test::PhotoOptions o = Phone(3.4 + 0.1 * c.hidden, 4.0 * c.hidden - 10, 0.06, 0.03, 0.15, 0.25, 210, 60, 0.7, 6, 75,
                                        static_cast<std::uint32_t>(c.hidden));
    o.hiddenCorner = c.hidden;
    o.hiddenPart = 0.3;
    const std::string photo = "corner" + std::to_string(c.hidden) + ".jpg";
    ASSERT_EQ(reader_test::MakePhoto(clean, o, directory.file(photo)), 1);
    const ProgramRun alone = Read({photo, "-o", "out.jpg"});
    EXPECT_EQ(alone.status, 1) << alone.err;
    EXPECT_NE(alone.err.find(c.missing), std::string::npos) << alone.err;
    EXPECT_FALSE(directory.has("out.jpg"));
    photos.push_back(photo);
  }
  std::vector<std::string> all = photos;
  all.insert(all.end(), {"-o", "out.jpg", "--json"});
  const ProgramRun joined = Read(all);
  ASSERT_EQ(joined.status, 0) << joined.err;
  EXPECT_TRUE(ReadWholeFile(directory.file("out.jpg")) == expected);
  EXPECT_EQ(JsonList(joined.out, "missing"), "");
}

TEST_F(ReaderTest, TheMarkingIsReportedFoundOnOurSymbolsAndAbsentOnOthers) {
  const std::vector<std::uint8_t> jpeg = reader_test::TinyJpeg();
  const std::vector<std::uint8_t> record = brelvo_test::ExpectedRecord(jpeg);
  for (bool marked : {true, false}) {
    SCOPED_TRACE(marked ? "marked" : "unmarked");
    const brelvo_test::LumImage sheet = reader_test::EncodeSheet(record, 2, 1, reader_test::RecordParity(record), marked);
    ASSERT_GT(sheet.width, 0);
    ASSERT_EQ(reader_test::SaveLumPng(reader_test::Enlarge(sheet, 4), directory.file("sheet.png")), 1);
    const ProgramRun run = Read({"sheet.png", "-o", "out.jpg", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(ReadWholeFile(directory.file("out.jpg")) == jpeg);
    const int symbols = reader_test::Count(run.out, "\"position\": ");
    ASSERT_GT(symbols, 0);
    // Every symbol read by our own decoding, the marking undone where it was,
    // so that nothing is left to mend either way.
    EXPECT_EQ(reader_test::Count(run.out, "\"reader\": \"brelvo\""), symbols) << run.out;
    EXPECT_EQ(reader_test::Count(run.out, marked ? "\"marking\": true" : "\"marking\": false"), symbols) << run.out;
    EXPECT_EQ(reader_test::Count(run.out, "\"errors\": 0, \"erasures\": 0"), symbols) << run.out;
  }
}

TEST_F(ReaderTest, BadInputEndsWithStatusTwo) {
  host_test::SavePicture(directory.file("plain.png"), 300, 200, [](int x, int y) { return reader_test::Texture(x, y, 30); });
  WriteWholeFile(directory.file("text.png"), {'n', 'o', 't', ' ', 'a', ' ', 'P', 'N', 'G'});
  struct Case {
    std::vector<std::string> arguments;
    const char* message;
  };
  const Case cases[] = {
      {{"plain.png"}, "no symbol of a sheet found in plain.png"},
      {{"text.png"}, "text.png"},
      {{"absent.png"}, "absent.png"},
      {{}, "no picture given"},
      {{"plain.png", "--json", "-o", "-"}, "standard output"},
      {{"plain.png", "--bogus"}, "unknown option --bogus"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const ProgramRun run = Read(c.arguments);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_FALSE(directory.has("plain-read.jpg"));
  }
}

}  // namespace

