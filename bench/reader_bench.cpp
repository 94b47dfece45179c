// Reading a full sheet back: 16 version 40-L symbols at 4 pixels per module,
// as brelvo writes it, by the brelvo-read program against zbarimg on the same
// PNG in the same run. Both are whole programs started for each read: file
// decoding, every symbol, the join. Beside them, the same two without the
// program and the file: brelvo-read's search and join against one zbar scan,
// on the picture already in memory. And a phone's photo of the same sheet,
// 12 megapixels, tilted, bulged by the lens, unevenly lit and soft, read by
// both programs: zbarimg mostly reads nothing there, so its ratio is about
// cost. And a page of 1000 small ordinary symbols, none of a sheet, by both
// programs: zbarimg reads them all, brelvo-read stops at once and says why.
// Prints the ratios.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "noisy_gradient.h"
#include "ordinary_symbols.h"
#include "photo_maker.h"
#include "program_run.h"
#include "ratio_reporter.h"
#include "reader/finding/picture_search.h"
#include "reader/joining/sequence_join.h"
#include "reader/program/picture_loading.h"
#include "reader/program/second_opinion.h"

namespace {

// A gradient under strong noise: at quality 90 its JPEG needs 16 symbols of 40-L.
constexpr int kPictureSide = 222;

struct Workplace {
  std::string directory;
  std::string sheet;
  std::string photo;
  std::string page;  // 1000 ordinary symbols
  bool ready = false;
  bool photoReady = false;
  bool pageReady = false;
};

constexpr int kPageSymbols = 1000;

// A phone held over the sheet: 4.15 pixels per module at the centre, which
// makes the 740-module sheet, turned and tilted, a photo of 12 megapixels.
reader_test::PhotoOptions PhonePhoto() {
  reader_test::PhotoOptions o;
  o.pixelsPerModule = 4.15;
  o.degrees = 7;
  o.perspective = 0.08;
  o.barrel = 0.03;
  o.shade = 0.15;
  o.vignette = 0.25;
  o.paper = 215;
  o.ink = 55;
  o.blurSigma = 0.8;
  o.noise = 6;
  o.jpegQuality = 80;
  return o;
}

// The sheet at one pixel per module photographed into path.
bool MakePhoto(const std::string& sheetAtOne, const std::string& path) {
  LumPicture sheet;
  std::string error;
  if (!LoadLumPicture(sheetAtOne, sheet, error)) return false;
  brelvo_test::LumImage image;
  image.width = sheet.width;
  image.height = sheet.height;
  image.pixels = sheet.pixels;
  return reader_test::MakePhoto(image, PhonePhoto(), path) == 1;
}

const Workplace& TheSheet() {
  static const Workplace workplace = [] {
    Workplace w;
    char pattern[] = "/tmp/brelvo-reader-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return w;
    w.directory = pattern;
    const std::string library = w.directory + "/libbrelvo.so";
    std::error_code error;
    std::filesystem::copy_file(BRELVO_FILTER_LIBRARY, library, error);
    const bool saved = SaveNoisyGradient(w.directory + "/picture.png", kPictureSide, 255);
    w.sheet = w.directory + "/sheet.png";
    w.ready = !error && saved && RunProgram({BRELVO_PROGRAM, w.directory + "/picture.png", "-o", w.sheet, "--filter", library, "--ui",
                             "quality=90 version=40 level=L ok"}) == 0;
    const std::string sheetAtOne = w.directory + "/sheet-1.png";
    w.photo = w.directory + "/photo.jpg";
    w.photoReady = w.ready && RunProgram({BRELVO_PROGRAM, w.directory + "/picture.png", "-o", sheetAtOne, "--scale", "1", "--filter",
                                   library, "--accept"}) == 0 &&
                   MakePhoto(sheetAtOne, w.photo);
    w.page = w.directory + "/page.png";
    w.pageReady = reader_test::SaveLumPng(reader_test::OrdinarySymbols(kPageSymbols, 4), w.page) == 1;
    return w;
  }();
  return workplace;
}

void BrelvoRead(benchmark::State& state) {
  const Workplace& w = TheSheet();
  if (!w.ready) state.SkipWithError("brelvo made no sheet");
  for (auto _ : state) {
    if (RunProgram({BRELVO_READ_PROGRAM, w.sheet, "-o", "-"}) != 0) state.SkipWithError("brelvo-read did not read the sheet");
  }
}

void Zbarimg(benchmark::State& state) {
  const Workplace& w = TheSheet();
  if (!w.ready) state.SkipWithError("brelvo made no sheet");
  for (auto _ : state) {
    if (RunProgram({ZBARIMG_PROGRAM, "--nodbus", "--raw", "-q", "-Sbinary", w.sheet}) != 0) {
      state.SkipWithError("zbarimg did not read the sheet");
    }
  }
}

void BrelvoReadPhoto(benchmark::State& state) {
  const Workplace& w = TheSheet();
  if (!w.photoReady) state.SkipWithError("no photo of the sheet");
  for (auto _ : state) {
    if (RunProgram({BRELVO_READ_PROGRAM, w.photo, "-o", "-"}) != 0) state.SkipWithError("brelvo-read did not read the photo");
  }
}

// Whatever zbarimg makes of the photo, its time is the peer's.
void ZbarimgPhoto(benchmark::State& state) {
  const Workplace& w = TheSheet();
  if (!w.photoReady) state.SkipWithError("no photo of the sheet");
  for (auto _ : state) {
    if (RunProgram({ZBARIMG_PROGRAM, "--nodbus", "--raw", "-q", "-Sbinary", w.photo}) < 0) state.SkipWithError("zbarimg did not run");
  }
}

// Exit status 2, the search stopped with its reason, is the only right end.
void BrelvoReadPage(benchmark::State& state) {
  const Workplace& w = TheSheet();
  if (!w.pageReady) state.SkipWithError("no page of ordinary symbols");
  for (auto _ : state) {
    if (RunProgram({BRELVO_READ_PROGRAM, w.page, "-o", "-"}) != 2) state.SkipWithError("brelvo-read did not stop on the page");
  }
}

void ZbarimgPage(benchmark::State& state) {
  const Workplace& w = TheSheet();
  if (!w.pageReady) state.SkipWithError("no page of ordinary symbols");
  for (auto _ : state) {
    if (RunProgram({ZBARIMG_PROGRAM, "--nodbus", "--raw", "-q", w.page}) != 0) state.SkipWithError("zbarimg did not read the page");
  }
}

const LumPicture& ThePicture() {
  static const LumPicture picture = [] {
    LumPicture p;
    std::string error;
    if (TheSheet().ready) LoadLumPicture(TheSheet().sheet, p, error);
    return p;
  }();
  return picture;
}

void SearchInMemory(benchmark::State& state) {
  const LumPicture& picture = ThePicture();
  if (!IsWholePicture(picture)) state.SkipWithError("no sheet");
  for (auto _ : state) {
    PictureFindings findings;
    SearchPicture(picture, 0, ZxingAndZbar(), findings);
    const std::vector<JoinedSequence> joined = JoinSequences(findings.symbols, findings.zbarJoined);
    if (joined.size() != 1 || !IsWhole(joined[0]) || joined[0].total != 16) state.SkipWithError("sheet not read whole");
  }
}

void ZbarInMemory(benchmark::State& state) {
  const LumPicture& picture = ThePicture();
  if (!IsWholePicture(picture)) state.SkipWithError("no sheet");
  for (auto _ : state) {
    ZbarFindings findings;
    if (!ReadWithZbar(picture, findings) || findings.joinedSets.size() != 1) state.SkipWithError("zbar did not join the sheet");
  }
}

}  // namespace

int main(int argc, char** argv) {
  TakeSmokeFlag(argc, argv);
  AddCase("read16_40L_4ppm/brelvo-read", benchmark::kMillisecond, {}, BrelvoRead);
  AddCase("read16_40L_4ppm/zbarimg", benchmark::kMillisecond, {}, Zbarimg);
  AddCase("read16_40L_4ppm/search_in_memory", benchmark::kMillisecond, {}, SearchInMemory);
  AddCase("read16_40L_4ppm/zbar_scan_in_memory", benchmark::kMillisecond, {}, ZbarInMemory);
  AddCase("photo16_40L_12MP/brelvo-read", benchmark::kMillisecond, {}, BrelvoReadPhoto);
  AddCase("photo16_40L_12MP/zbarimg", benchmark::kMillisecond, {}, ZbarimgPhoto);
  AddCase("page1000_2M_4ppm/brelvo-read", benchmark::kMillisecond, {}, BrelvoReadPage);
  AddCase("page1000_2M_4ppm/zbarimg", benchmark::kMillisecond, {}, ZbarimgPage);
  RatioReporter reporter;
  RunBenchmarks(argc, argv, reporter);
  reporter.PrintRatio("brelvo-read / zbarimg on a 16-symbol 40-L sheet at 4 pixels per module: ",
                      "read16_40L_4ppm/brelvo-read", "read16_40L_4ppm/zbarimg");
  reporter.PrintRatio("search and join / one zbar scan, picture in memory:                     ",
                      "read16_40L_4ppm/search_in_memory", "read16_40L_4ppm/zbar_scan_in_memory");
  reporter.PrintRatio("brelvo-read / zbarimg on a 12-megapixel phone photo of that sheet:     ",
                      "photo16_40L_12MP/brelvo-read", "photo16_40L_12MP/zbarimg");
  reporter.PrintRatio("brelvo-read (stops) / zbarimg (reads all) on a page of 1000 ordinary symbols: ",
                      "page1000_2M_4ppm/brelvo-read", "page1000_2M_4ppm/zbarimg");
  const Workplace& w = TheSheet();
  if (!w.directory.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(w.directory, ignored);
  }
  benchmark::Shutdown();
  return reporter.ExitStatus();
}
