// Photos of bent pages, as they are in space (tests/reader/page_in_space):
// sheets of 10-H, 20-M, 30-Q and 40-L symbols folded by 5 to 25 degrees,
// curled round down to 2 page widths, or both, photographed tilted up to 35
// degrees and turned any way, through a lens that bulges or pinches, at 1.8
// to 3.5 pixels per module, a little soft and noisy, as JPEG; every pose
// drawn from a fixed seed, so the figures are the same on any machine. For
// every symbol the truth says how far it departs from one perspective view
// and whether it is clear (every module readable at its true place); the
// bench prints, by band of departure, the share of clear symbols each reader
// read, and the sheets each read whole: brelvo-read (and another brelvo-read
// to compare with), zbar (zbarimg's library) and zxing-cpp, in one run. A
// count, not a time.
//
//   reader_bent_pages                    every photo, a line each, and the tables
//   reader_bent_pages --smoke            the model checked, one photo of each sheet read
//   reader_bent_pages --keep             leaves the photos in the work folder it names
//   reader_bent_pages --photos 20        photos per sheet (12 unless told)
//   reader_bent_pages --before old/brelvo-read
//                                        the same photos read by another brelvo-read as well
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "encoded_sheet.h"
#include "page_in_space.h"
#include "program_run.h"
#include "reader/decoding/own_reading.h"
#include "reader/program/picture_loading.h"
#include "support/qr_readers.h"
#include "support/structured_segments.h"

namespace {

struct SheetKind {
  const char* name;  // version and level, as brelvo-read reports them
  int version;
  ErrorLevel level;
  int symbols;
};

constexpr SheetKind kKinds[] = {{"10-H", 10, 3, 16}, {"20-M", 20, 1, 12}, {"30-Q", 30, 2, 9}, {"40-L", 40, 0, 6}};
// brelvo-read, the one before, zbar, zxing-cpp, and our own reading told
// each symbol's true corners, counted where it reads with margin: what
// finding could give sampling at best.
constexpr int kReaders = 5;
const char* const kReaderNames[kReaders] = {"brelvo-read", "before", "zbar", "zxing-cpp", "true place"};
constexpr double kBands[] = {0, 0.5, 1, 1.5, 2, 3, 5, 1e300};
constexpr int kBandCount = 7;

struct MadeSheet {
  brelvo_test::LumImage atOne;            // one pixel per module
  std::vector<std::uint8_t> jpeg, record;
  std::vector<std::vector<std::uint8_t>> pieces;  // each symbol's share of the record
};

bool MakeSheet(const SheetKind& kind, MadeSheet& made) {
  return reader_test::SheetOfSymbols(kind.version, kind.level, kind.symbols, made.atOne, made.jpeg, made.record, made.pieces);
}

// A page curled round two page widths, tilted 30 degrees, 2.65 pixels per module.
reader_test::PagePose CurledPage() {
  reader_test::PagePose pose;
  pose.curlRadius = 2;
  pose.tiltDegrees = 30;
  pose.tiltTowardsDegrees = 90;
  pose.pixelsPerModule = 2.65;
  pose.phone.paper = 220, pose.phone.ink = 50, pose.phone.blurSigma = 0.5, pose.phone.noise = 4;
  pose.phone.jpegQuality = 85;
  return pose;
}

std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct PhotoResult {
  bool made = false;
  std::vector<double> departure;
  std::vector<bool> clear;
  std::vector<bool> read[kReaders];
  bool whole[kReaders] = {};
};

// The positions brelvo-read's report lists for the sheet of total symbols.
std::vector<bool> PositionsInReport(const std::string& report, int total) {
  std::vector<bool> read(static_cast<std::size_t>(total), false);
  const std::string key = "\"position\": ", tail = ", \"total\": " + std::to_string(total) + ",";
  for (std::size_t at = report.find(key); at != std::string::npos; at = report.find(key, at + 1)) {
    const std::size_t end = report.find(',', at);
    if (end == std::string::npos || report.compare(end, tail.size(), tail) != 0) continue;
    const int position = std::atoi(report.c_str() + at + key.size());
    if (position >= 1 && position <= total) read[static_cast<std::size_t>(position - 1)] = true;
  }
  return read;
}

void ReadWithProgram(const std::string& program, const std::string& photo, const std::string& stem, const MadeSheet& sheet,
                     std::vector<bool>& read, bool& whole) {
  const int status = RunProgram({program, photo, "-o", stem + "-read.jpg", "--json"}, stem + "-report");
  const std::vector<std::uint8_t> report = ReadFile(stem + "-report");
  read = PositionsInReport(std::string(report.begin(), report.end()), static_cast<int>(sheet.pieces.size()));
  whole = status == 0 && ReadFile(stem + "-read.jpg") == sheet.jpeg;
}

void ReadWithLibraries(const brelvo_test::LumImage& photo, const MadeSheet& sheet, PhotoResult& r) {
  const std::size_t total = sheet.pieces.size();
  r.read[2].assign(total, false);
  for (const brelvo_test::ZbarSymbol& s : brelvo_test::ReadWithZbar(photo)) {
    if (!s.partial && s.bytes == sheet.record) r.read[2].assign(total, true), r.whole[2] = true;
    for (std::size_t i = 0; i < total && s.partial; ++i)
      if (s.bytes == sheet.pieces[i]) r.read[2][i] = true;
  }
  r.read[3].assign(total, false);
  for (const brelvo_test::ZxingSymbol& s : brelvo_test::ReadWithZxing(photo, false)) {
    if (s.sequenceIndex >= 0 && static_cast<std::size_t>(s.sequenceIndex) < total &&
        s.bytes == sheet.pieces[static_cast<std::size_t>(s.sequenceIndex)]) {
      r.read[3][static_cast<std::size_t>(s.sequenceIndex)] = true;
    }
  }
  r.whole[3] = std::all_of(r.read[3].begin(), r.read[3].end(), [](bool b) { return b; });
}

// A symbol's outer corners, half a module out from its corner modules' centres.
Quad TrueCorners(const reader_test::SymbolTruth& s) {
  const int n = s.side;
  const auto at = [&](int c, int r) { return s.centres[static_cast<std::size_t>(r * n + c)]; };
  const auto out = [&](int c, int r, int dc, int dr) {
    const reader_test::PhotoPoint p = at(c, r), across = at(c - dc, r), down = at(c, r - dr);
    return PlanePoint{p.x + 0.5 * (p.x - across.x) + 0.5 * (p.x - down.x), p.y + 0.5 * (p.y - across.y) + 0.5 * (p.y - down.y)};
  };
  return Quad{{out(0, 0, -1, -1), out(n - 1, 0, 1, -1), out(n - 1, n - 1, 1, 1), out(0, n - 1, -1, 1)}};
}

void ReadAtTruePlaces(const LumPicture& picture, const SheetKind& kind, const MadeSheet& sheet,
                      const std::vector<reader_test::SymbolTruth>& truth, PhotoResult& r) {
  DecodingHints hints;
  hints.version = kind.version;
  hints.level = "LMQH"[kind.level];
  r.read[4].assign(truth.size(), false);
  for (std::size_t i = 0; i < truth.size(); ++i) {
    SymbolRead own;
    // As it would count alone: with margin in every block.
    r.read[4][i] = ReadOwn(picture, TrueCorners(truth[i]), hints, kind.version, own) == 1 && own.own.withMargin &&
                   own.bytes == sheet.pieces[i];
  }
  r.whole[4] = std::all_of(r.read[4].begin(), r.read[4].end(), [](bool b) { return b; });
}

PhotoResult ReadPhoto(const std::string& stem, const SheetKind& kind, const MadeSheet& sheet, const reader_test::PagePose& pose,
                      const std::string& program, const std::string& before) {
  PhotoResult r;
  reader_test::BentPagePhoto photo;
  r.made = reader_test::PhotographBentPage(sheet.atOne, kind.version, kind.symbols, pose, photo) &&
           reader_test::SaveBentPagePhoto(photo, pose, stem + ".jpg");
  if (!r.made) return r;
  for (const reader_test::SymbolTruth& s : photo.symbols) {
    r.departure.push_back(reader_test::DepartureFromOnePerspective(s));
    r.clear.push_back(reader_test::IsClear(photo.photo, s) == 1);
  }
  ReadWithProgram(program, stem + ".jpg", stem, sheet, r.read[0], r.whole[0]);
  if (!before.empty()) ReadWithProgram(before, stem + ".jpg", stem + "-before", sheet, r.read[1], r.whole[1]);
  // The libraries read the photo as saved, as the programs do.
  LumPicture saved;
  std::string problem;
  if (!LoadLumPicture(stem + ".jpg", saved, problem)) return r.made = false, r;
  ReadWithLibraries({saved.width, saved.height, saved.pixels}, sheet, r);
  ReadAtTruePlaces(saved, kind, sheet, photo.symbols, r);
  return r;
}

}  // namespace

namespace {

struct Job {
  const SheetKind* kind;
  const MadeSheet* sheet;
  reader_test::PagePose pose;
  std::string name;
  PhotoResult result;
};

void PrintJob(const Job& j, bool withBefore) {
  const reader_test::PagePose& p = j.pose;
  const double worst = j.result.departure.empty() ? 0 : *std::max_element(j.result.departure.begin(), j.result.departure.end());
  const auto count = [](const std::vector<bool>& v) { return static_cast<int>(std::count(v.begin(), v.end(), true)); };
  std::printf("  %s %-14s fold %5.1f at %.2f, curl %4.1f, bend %5.1f, tilt %4.1f to %5.1f, turn %6.1f, %.2f px, lens %5.2f: "
              "departure to %5.2f, clear %2d of %2zu; read",
              j.kind->name, j.name.c_str(), p.foldDegrees, p.foldAt, p.curlRadius, p.bendDegrees, p.tiltDegrees, p.tiltTowardsDegrees,
              p.turnDegrees, p.pixelsPerModule, p.lens, worst, count(j.result.clear), j.result.clear.size());
  for (int k = 0; k < kReaders; ++k) {
    if (k == 1 && !withBefore) continue;
    std::printf(" %s %d%s", kReaderNames[k], count(j.result.read[k]), j.result.whole[k] ? " whole" : "");
  }
  // The clear symbols brelvo-read missed, by position from 1.
  for (std::size_t i = 0; i < j.result.clear.size() && i < j.result.read[0].size(); ++i)
    if (j.result.clear[i] && !j.result.read[0][i]) std::printf(" | missed %zu (%.2f)", i + 1, j.result.departure[i]);
  std::printf("\n");
}

int Band(double departure) {
  for (int b = 0; b < kBandCount; ++b)
    if (departure < kBands[b + 1]) return b;
  return kBandCount - 1;
}

void PrintTables(const std::vector<Job>& jobs, bool withBefore) {
  int clear[kBandCount] = {}, unclear[kBandCount] = {}, read[kReaders][kBandCount] = {};
  int photos = 0, allClear = 0, whole[kReaders] = {}, wholeAllClear[kReaders] = {};
  for (const Job& j : jobs) {
    if (!j.result.made || j.name.rfind("seed", 0) != 0) continue;
    ++photos;
    const bool every = std::all_of(j.result.clear.begin(), j.result.clear.end(), [](bool b) { return b; });
    allClear += every ? 1 : 0;
    for (int k = 0; k < kReaders; ++k) whole[k] += j.result.whole[k] ? 1 : 0, wholeAllClear[k] += every && j.result.whole[k] ? 1 : 0;
    for (std::size_t i = 0; i < j.result.clear.size(); ++i) {
      const int b = Band(j.result.departure[i]);
      if (!j.result.clear[i]) {
        ++unclear[b];
        continue;
      }
      ++clear[b];
      for (int k = 0; k < kReaders; ++k) read[k][b] += i < j.result.read[k].size() && j.result.read[k][i] ? 1 : 0;
    }
  }
  std::printf("\nclear symbols read, by departure from one perspective view (modules):\n%-12s", "");
  const char* const names[kBandCount] = {"0-0.5", "0.5-1", "1-1.5", "1.5-2", "2-3", "3-5", "over 5"};
  for (const char* n : names) std::printf(" %12s", n);
  std::printf("\n%-12s", "clear");
  for (int b = 0; b < kBandCount; ++b) std::printf(" %12d", clear[b]);
  std::printf("\n%-12s", "not clear");
  for (int b = 0; b < kBandCount; ++b) std::printf(" %12d", unclear[b]);
  for (int k = 0; k < kReaders; ++k) {
    if (k == 1 && !withBefore) continue;
    std::printf("\n%-12s", kReaderNames[k]);
    for (int b = 0; b < kBandCount; ++b) {
      if (clear[b] == 0) {
        std::printf(" %12s", "-");
      } else {
        std::printf(" %5.1f %% %3d", 100.0 * read[k][b] / clear[b], read[k][b]);
      }
    }
  }
  std::printf("\n\nsheets read whole, of %d photos (%d with every symbol clear):", photos, allClear);
  for (int k = 0; k < kReaders; ++k) {
    if (k == 1 && !withBefore) continue;
    std::printf(" %s %d (%d of the clear)", kReaderNames[k], whole[k], wholeAllClear[k]);
  }
  std::printf("\n");
}

// The model itself: a flat page, even tilted, is one perspective view; a
// fold through a symbol takes that symbol away from one and leaves the
// others; a clean photo's symbols are all clear. Returns what failed.
std::vector<std::string> CheckModel(const MadeSheet& sheet, const SheetKind& kind) {
  std::vector<std::string> failures;
  struct Check {
    const char* name;
    reader_test::PagePose pose;
    double crossedAtLeast;  // the departure of the symbols the crease crosses; 0: none crossed
  };
  reader_test::PagePose flat;
  flat.pixelsPerModule = 3;
  reader_test::PagePose tilted = flat;
  tilted.tiltDegrees = 35, tilted.tiltTowardsDegrees = 30, tilted.turnDegrees = 70;
  reader_test::PagePose folded = tilted;
  folded.foldDegrees = 20, folded.foldAt = 0.375;  // through the middle of the second column of four
  const Check checks[] = {{"flat", flat, 0}, {"flat and tilted", tilted, 0}, {"folded and tilted", folded, 0.5}};
  constexpr int kColumns = 4;  // of a sixteen-symbol sheet
  for (const Check& c : checks) {
    reader_test::BentPagePhoto photo;
    if (!reader_test::PhotographBentPage(sheet.atOne, kind.version, kind.symbols, c.pose, photo)) {
      failures.push_back(std::string(c.name) + ": no photo");
      continue;
    }
    for (const reader_test::SymbolTruth& s : photo.symbols) {
      const double departure = reader_test::DepartureFromOnePerspective(s);
      const bool crossed = c.crossedAtLeast > 0 && s.position % kColumns == 1;
      const std::string at = std::string(c.name) + ", symbol " + std::to_string(s.position + 1) + ": departure " + std::to_string(departure);
      if (crossed ? departure < c.crossedAtLeast : departure > 0.05) failures.push_back(at);
      if (!reader_test::IsClear(photo.photo, s)) failures.push_back(std::string(c.name) + ", symbol " + std::to_string(s.position + 1) + ": not clear");
    }
  }
  return failures;
}

}  // namespace


int main(int argc, char** argv) {
  bool smoke = false, keep = false;
  int photosPerSheet = 12;
  std::string before;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--smoke") == 0) {
      smoke = true;
    } else if (std::strcmp(argv[i], "--keep") == 0) {
      keep = true;
    } else if (std::strcmp(argv[i], "--before") == 0 && i + 1 < argc) {
      before = argv[++i];
    } else if (std::strcmp(argv[i], "--photos") == 0 && i + 1 < argc && std::atoi(argv[i + 1]) > 0 && std::atoi(argv[i + 1]) <= 1000) {
      photosPerSheet = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: reader_bent_pages [--smoke] [--keep] [--photos N] [--before PROGRAM]\n");
      return 2;
    }
  }
  char pattern[] = "/tmp/brelvo-bent-pages-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    std::perror("reader_bent_pages: mkdtemp");
    return 1;
  }
  const std::string folder = pattern;
  std::vector<std::string> failures;
  std::vector<MadeSheet> sheets(std::size(kKinds));
  std::vector<Job> jobs;
  for (std::size_t k = 0; k < std::size(kKinds); ++k) {
    if (!MakeSheet(kKinds[k], sheets[k])) {
      failures.push_back(std::string("no ") + kKinds[k].name + " sheet");
      continue;
    }
    if (k == 0) {
      for (const std::string& f : CheckModel(sheets[k], kKinds[k])) failures.push_back("the model, " + f);
    }
    const int count = smoke ? 1 : photosPerSheet;
    for (int i = 0; i < count; ++i) {
      const std::uint32_t seed = static_cast<std::uint32_t>(k * 1000 + i + 1);
      jobs.push_back({&kKinds[k], &sheets[k], reader_test::BentPagePose(seed), "seed " + std::to_string(seed), {}});
    }
    if (!smoke) jobs.push_back({&kKinds[k], &sheets[k], CurledPage(), "curled page", {}});
  }
  // Each program is a process of its own: a few photos at once.
  const int lanes = std::clamp(static_cast<int>(std::thread::hardware_concurrency()) / 3, 1, 5);
  for (std::size_t first = 0; failures.empty() && first < jobs.size(); first += static_cast<std::size_t>(lanes)) {
    std::vector<std::thread> running;
    for (std::size_t i = first; i < std::min(jobs.size(), first + static_cast<std::size_t>(lanes)); ++i) {
      running.emplace_back([&, i] {
        Job& j = jobs[i];
        j.result = ReadPhoto(folder + "/" + j.kind->name + "-" + std::to_string(i), *j.kind, *j.sheet, j.pose, BRELVO_READ_PROGRAM, before);
      });
    }
    for (std::thread& t : running) t.join();
  }
  if (failures.empty()) {
    for (const Job& j : jobs) {
      if (!j.result.made) failures.push_back(std::string(j.kind->name) + " " + j.name + ": no photo");
      PrintJob(j, !before.empty());
    }
    if (!smoke) PrintTables(jobs, !before.empty());
  }
  std::error_code error;
  if (keep) {
    std::printf("photos kept in %s\n", folder.c_str());
  } else {
    std::filesystem::remove_all(folder, error);
  }
  for (const std::string& failure : failures) std::fprintf(stderr, "failed: %s\n", failure.c_str());
  if (failures.empty() && smoke) std::printf("smoke run: the model checked, a photo of each sheet made and read\n");
  return failures.empty() ? 0 : 1;
}
