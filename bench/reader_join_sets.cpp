// What brelvo-read makes of what one photo does not hold, counted on photos
// made here from fixed seeds, each result the exact JPEG or not:
//
//   glare     12 photos of 10-H, 20-M, 30-Q and 40-L sheets (three each) with
//             the other phone effects as PhoneEffectsPhoto draws them, held
//             to moderate strength (Moderate below), and a
//             saturating glare patch that hides at least half and at most
//             twice its level's correction (7, 15, 25, 30 % of the symbol's
//             area) of the symbol it hides most of;
//   pairs     12 cases of two photos, each holding part of a sheet, every
//             symbol whole in at least one, a symbol both hold crossed by
//             glare in the first and, in the second, clean, folded, or
//             crossed by glare on its other side (30-Q stills, 20-M
//             video-like frames, 40-L stills and video-like frames; the
//             stills' other effects moderate as in the glare set);
//   three     three photos of a one-symbol 25-L sheet, each a little
//             turned and soft, with glare over a different part of the
//             symbol, past what it mends alone;
//   pass      30 frames of a hand-held pass at 1920 x 1080 over a 40-L and a
//             20-M sheet (modules about 2.2 pixels, motion blur, noise,
//             JPEG 75), read by brelvo-read as 30 pictures and by the reader's
//             library frame by frame, as the web reader feeds them.
//
// A count, not a time: the figures are the same on any machine.
//
//   reader_join_sets                  every set
//   reader_join_sets --smoke          one case of each set, its checks
//   reader_join_sets --against OTHER  every photo read by another brelvo-read too, in the same run
//   reader_join_sets --only glare|pairs|three|pass
//   reader_join_sets --keep           leaves the photos in the work folder it names
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "made_sheet.h"
#include "noisy_gradient.h"
#include "photo_maker.h"
#include "program_run.h"
#include "reader/joining/frame_join.h"
#include "reader/joining/record_check.h"
#include "reader/program/picture_loading.h"
#include "record_file.h"

namespace {

using reader_test::PhotoOptions;

constexpr SheetKind kTenH{"10-H", 46, 60, "version=10 level=H ok", 0.30};
constexpr SheetKind kTwentyM{"20-M", 78, 60, "version=20 level=M ok", 0.15};
constexpr SheetKind kThirtyQ{"30-Q", 96, 60, "version=30 level=Q ok", 0.25};
constexpr SheetKind kFortyL{"40-L", 133, 255, "quality=90 version=40 level=L ok", 0.07};
// One symbol alone, for the three photos.
constexpr SheetKind kOneL{"25-L", 8, 0, "version=25 level=L ok", 0.07};
const SheetKind* const kKinds[] = {&kTenH, &kTwentyM, &kThirtyQ, &kFortyL, &kOneL};

// A symbol's square on the sheet at one pixel per module, its ends excluded.
struct Cell {
  int x0, y0, x1, y1;
};

// A sheet with where its symbols lie on it.
struct SheetWithCells : MadeSheet {
  std::vector<Cell> cells;  // row by row
  int columns = 0;
};

// Runs of true in marks as [begin, end) pairs.
std::vector<std::pair<int, int>> Runs(const std::vector<bool>& marks) {
  std::vector<std::pair<int, int>> runs;
  for (int i = 0; i < static_cast<int>(marks.size()); ++i) {
    if (!marks[static_cast<std::size_t>(i)]) continue;
    int end = i;
    while (end < static_cast<int>(marks.size()) && marks[static_cast<std::size_t>(end)]) ++end;
    runs.push_back({i, end});
    i = end;
  }
  return runs;
}

// The symbols' squares: quiet zones of four light modules part them, and no
// row or column of a symbol is light from end to end.
void FindCells(SheetWithCells& sheet) {
  const brelvo_test::LumImage& s = sheet.atOne;
  auto dark = [&](int x, int y) { return s.pixels[static_cast<std::size_t>(y * s.width + x)] < 128; };
  std::vector<bool> rows(static_cast<std::size_t>(s.height), false);
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width && !rows[static_cast<std::size_t>(y)]; ++x) rows[static_cast<std::size_t>(y)] = dark(x, y);
  for (auto [top, bottom] : Runs(rows)) {
    std::vector<bool> columns(static_cast<std::size_t>(s.width), false);
    for (int x = 0; x < s.width; ++x)
      for (int y = top; y < bottom && !columns[static_cast<std::size_t>(x)]; ++y) columns[static_cast<std::size_t>(x)] = dark(x, y);
    const auto runs = Runs(columns);
    for (auto [left, right] : runs) sheet.cells.push_back({left, top, right, bottom});
    sheet.columns = std::max(sheet.columns, static_cast<int>(runs.size()));
  }
}

bool MakeSheetWithCells(const std::string& folder, const SheetKind& kind, SheetWithCells& made, std::string& problem) {
  if (!MakeSheet(folder, kind, made, problem)) return false;
  FindCells(made);
  if (made.cells.empty()) return problem = std::string("no symbol found on the ") + kind.name + " sheet", false;
  return true;
}

// --- Where the glare falls -------------------------------------------------

// Which symbol each pixel of the photo shows, from the photo's geometry
// alone: each symbol's square drawn in a grey of its own on white, pixels
// at a square's edge (a mixture of two greys) left out.
struct Labels {
  int width = 0, height = 0;
  std::vector<std::int8_t> symbol;  // -1: no symbol's inside
  std::vector<int> area;            // pixels per symbol
};

constexpr int kLabelStep = 8;
// Glare of radius R saturates ink on paper out to about this share of R.
constexpr double kHiddenReach = 0.9;

Labels LabelPhoto(const SheetWithCells& sheet, PhotoOptions o) {
  brelvo_test::LumImage labelled = sheet.atOne;
  std::fill(labelled.pixels.begin(), labelled.pixels.end(), 255);
  for (std::size_t k = 0; k < sheet.cells.size(); ++k) {
    const Cell& c = sheet.cells[k];
    for (int y = c.y0; y < c.y1; ++y)
      for (int x = c.x0; x < c.x1; ++x)
        labelled.pixels[static_cast<std::size_t>(y * labelled.width + x)] = static_cast<std::uint8_t>(kLabelStep * (k + 1));
  }
  // Where the sheet lies, nothing else.
  o.paper = 255, o.ink = 0, o.shade = 0, o.vignette = 0, o.glare = 0, o.shadow = 0, o.defocus = 0, o.motion = 0;
  o.blurRadius = 0, o.blurSigma = 0, o.noise = 0, o.bayer = false, o.sharpen = 0;
  brelvo_test::LumImage photo;
  Labels labels;
  if (!reader_test::DrawPhoto(labelled, o, photo)) return labels;
  labels.width = photo.width, labels.height = photo.height;
  labels.symbol.assign(photo.pixels.size(), -1);
  labels.area.assign(sheet.cells.size(), 0);
  auto at = [&](int x, int y) { return static_cast<int>(photo.pixels[static_cast<std::size_t>(y * photo.width + x)]); };
  for (int y = 1; y + 1 < photo.height; ++y)
    for (int x = 1; x + 1 < photo.width; ++x) {
      const int v = at(x, y), k = (v + kLabelStep / 2) / kLabelStep - 1;
      if (k < 0 || k >= static_cast<int>(sheet.cells.size()) || std::abs(v - kLabelStep * (k + 1)) > 2) continue;
      if (std::abs(at(x - 1, y) - v) > 2 || std::abs(at(x + 1, y) - v) > 2 || std::abs(at(x, y - 1) - v) > 2 ||
          std::abs(at(x, y + 1) - v) > 2) {
        continue;
      }
      labels.symbol[static_cast<std::size_t>(y * photo.width + x)] = static_cast<std::int8_t>(k);
      ++labels.area[static_cast<std::size_t>(k)];
    }
  return labels;
}

// The share of each symbol's area that glare of radius about (cx, cy) hides.
std::vector<double> HiddenShares(const Labels& l, double cx, double cy, double radius) {
  std::vector<int> hidden(l.area.size(), 0);
  const double reach = kHiddenReach * radius;
  const int y0 = std::max(0, static_cast<int>(cy - reach)), y1 = std::min(l.height, static_cast<int>(cy + reach) + 1);
  const int x0 = std::max(0, static_cast<int>(cx - reach)), x1 = std::min(l.width, static_cast<int>(cx + reach) + 1);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const int k = l.symbol[static_cast<std::size_t>(y * l.width + x)];
      if (k >= 0 && std::hypot(x + 0.5 - cx, y + 0.5 - cy) < reach) ++hidden[static_cast<std::size_t>(k)];
    }
  std::vector<double> shares(l.area.size(), 0);
  for (std::size_t k = 0; k < shares.size(); ++k) shares[k] = l.area[k] > 0 ? static_cast<double>(hidden[k]) / l.area[k] : 0;
  return shares;
}

double MostHidden(const Labels& l, double cx, double cy, double radius) {
  const std::vector<double> shares = HiddenShares(l, cx, cy, radius);
  return shares.empty() ? 0 : *std::max_element(shares.begin(), shares.end());
}

// The radius about (cx, cy) that hides share of symbol.
double RadiusHiding(const Labels& l, double cx, double cy, int symbol, double share) {
  double low = 0, high = std::hypot(l.width, l.height);
  for (int step = 0; step < 30; ++step) {
    const double middle = (low + high) / 2;
    (HiddenShares(l, cx, cy, middle)[static_cast<std::size_t>(symbol)] < share ? low : high) = middle;
  }
  return high;
}

// The middle of symbol's pixels in the photo, moved by side of its width (-0.5 left edge, 0.5 right).
void SymbolMiddle(const Labels& l, int symbol, double side, double& cx, double& cy) {
  double sx = 0, sy = 0;
  int n = 0, left = l.width, right = 0;
  for (int y = 0; y < l.height; ++y)
    for (int x = 0; x < l.width; ++x) {
      if (l.symbol[static_cast<std::size_t>(y * l.width + x)] != symbol) continue;
      sx += x, sy += y, ++n;
      left = std::min(left, x), right = std::max(right, x);
    }
  cx = n > 0 ? sx / n + side * (right - left) : 0;
  cy = n > 0 ? sy / n : 0;
}

void PlaceGlare(const Labels& l, double cx, double cy, double radius, PhotoOptions& o) {
  o.glare = radius / std::min(l.width, l.height);
  o.glareX = cx / l.width;
  o.glareY = cy / l.height;
}

// --- Reading ----------------------------------------------------------------

struct Readers {
  std::string own = BRELVO_READ_PROGRAM;
  std::string other;  // empty: none
};

struct Outcome {
  bool own = false, other = false;
};

// pictures read together by each reader: the exact JPEG or not.
Outcome ReadTogether(const Readers& readers, const std::vector<std::string>& pictures, const SheetWithCells& sheet, const std::string& stem) {
  Outcome outcome;
  for (int which = 0; which < 2; ++which) {
    const std::string& program = which == 0 ? readers.own : readers.other;
    if (program.empty()) continue;
    const std::string output = stem + (which == 0 ? "-own.jpg" : "-other.jpg");
    std::vector<std::string> words{program};
    words.insert(words.end(), pictures.begin(), pictures.end());
    words.insert(words.end(), {"-o", output});
    const bool whole = RunProgram(words) == 0 && ReadFile(output) == sheet.jpeg;
    (which == 0 ? outcome.own : outcome.other) = whole;
  }
  return outcome;
}

int Occurrences(const std::string& text, const std::string& mark) {
  int n = 0;
  for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) ++n;
  return n;
}

// How many symbols one photo alone reads by program, and how many of those with margin.
void ReadAlone(const std::string& program, const std::string& picture, const std::string& stem, int& read, int& withMargin) {
  RunProgram({program, picture, "-o", stem + "-alone.jpg", "--json"}, stem + "-alone.json");
  const std::vector<std::uint8_t> json = ReadFile(stem + "-alone.json");
  const std::string text(json.begin(), json.end());
  read = Occurrences(text, "\"counts\": ");
  withMargin = Occurrences(text, "error correction with margin");
}

const char* Word(bool whole) { return whole ? "whole" : "-"; }

struct Tally {
  int own = 0, other = 0, cases = 0;
  void Add(const Outcome& o) { own += o.own, other += o.other, ++cases; }
  void Print(const char* what, const Readers& readers) const {
    std::printf("  %s: this brelvo-read %d of %d", what, own, cases);
    if (!readers.other.empty()) std::printf(", the other %d of %d", other, cases);
    std::printf("\n");
  }
};

// Runs job(i) for i below count, a few at a time: each reader is a program of its own.
template <typename Job>
void SideBySide(int count, Job job) {
  const int lanes = std::max(1, std::min(5, static_cast<int>(std::thread::hardware_concurrency()) / 2));
  for (int first = 0; first < count; first += lanes) {
    std::vector<std::thread> running;
    for (int i = first; i < std::min(count, first + lanes); ++i) running.emplace_back([&job, i] { job(i); });
    for (std::thread& t : running) t.join();
  }
}

// --- The glare set ----------------------------------------------------------

constexpr int kGlarePerKind = 3;

// The other effects at moderate strength: modules of at least 3.2 pixels, a
// tilt of at most 0.15, defocus and motion of at most 0.8 pixels.
PhotoOptions Moderate(PhotoOptions o) {
  o.pixelsPerModule = std::max(o.pixelsPerModule, 3.2);
  o.perspective = std::clamp(o.perspective, -0.15, 0.15);
  o.defocus = std::min(o.defocus, 0.8);
  o.motion = std::min(o.motion, 0.8);
  return o;
}

// A glare of a phone's range over the photo of seed that hides between half
// and twice the correction of the symbol it hides most of; false when the
// seed's draws give none.
bool DrawGlare(const SheetWithCells& sheet, std::uint32_t seed, PhotoOptions& o, double& most) {
  o = Moderate(reader_test::PhoneEffectsPhoto(seed));
  const Labels labels = LabelPhoto(sheet, o);
  if (labels.width == 0) return false;
  std::mt19937 draw(seed * 31u + 7u);
  auto real = [&](double low, double high) { return std::uniform_real_distribution<double>(low, high)(draw); };
  const double c = sheet.kind->correction;
  for (int attempt = 0; attempt < 20; ++attempt) {
    const double cx = real(0.15, 0.85) * labels.width, cy = real(0.15, 0.85) * labels.height;
    const double radius = real(0.03, 0.14) * std::min(labels.width, labels.height);
    most = MostHidden(labels, cx, cy, radius);
    if (most < c / 2 || most > 2 * c) continue;
    PlaceGlare(labels, cx, cy, radius, o);
    return true;
  }
  return false;
}

void GlareSet(const std::string& folder, const std::vector<SheetWithCells>& sheets, const Readers& readers, bool smoke,
              std::vector<std::string>& failures) {
  std::printf("glare, hiding at most twice the level's correction:\n");
  Tally tally;
  for (const SheetWithCells& sheet : sheets) {
    if (sheet.kind == &kOneL) continue;
    struct Photo {
      std::uint32_t seed;
      PhotoOptions options;
      double most;
      Outcome outcome;
    };
    std::vector<Photo> photos;
    const std::uint32_t first = 1 + 100 * static_cast<std::uint32_t>(&sheet - sheets.data());
    for (std::uint32_t seed = first; seed < first + 60 && static_cast<int>(photos.size()) < (smoke ? 1 : kGlarePerKind); ++seed) {
      Photo p{seed, {}, 0, {}};
      if (DrawGlare(sheet, seed, p.options, p.most)) photos.push_back(p);
    }
    if (photos.size() < (smoke ? 1u : static_cast<std::size_t>(kGlarePerKind))) failures.push_back(std::string("too few glare photos of ") + sheet.kind->name);
    SideBySide(static_cast<int>(photos.size()), [&](int i) {
      Photo& p = photos[static_cast<std::size_t>(i)];
      const std::string stem = folder + "/glare-" + sheet.kind->name + "-" + std::to_string(p.seed);
      if (!reader_test::MakePhoto(sheet.atOne, p.options, stem + ".jpg")) return;
      p.outcome = ReadTogether(readers, {stem + ".jpg"}, sheet, stem);
    });
    for (const Photo& p : photos) {
      const PhotoOptions& o = p.options;
      std::printf("  %s seed %3u: %.2f px, tilt %5.2f, blur %.2f, noise %2d, JPEG %d, glare %.4f at (%.4f, %.4f) hides %.2f of a symbol "
                  "(%.2f of its correction), shadow %.2f, curl %.1f, fold %.3f, disk %.1f, motion %.1f, mosaic %s, "
                  "sharpen %.1f: %s%s%s\n",
                  sheet.kind->name, p.seed, o.pixelsPerModule, o.perspective, o.blurSigma, o.noise, o.jpegQuality, o.glare,
                  o.glareX, o.glareY, p.most, p.most / sheet.kind->correction, o.shadow, o.curl, o.fold, o.defocus, o.motion, o.bayer ? "yes" : "no",
                  o.sharpen, Word(p.outcome.own), readers.other.empty() ? "" : ", the other ",
                  readers.other.empty() ? "" : Word(p.outcome.other));
      tally.Add(p.outcome);
    }
  }
  tally.Print("exact JPEG", readers);
}

// --- Two photos, three photos -------------------------------------------------

enum class Second { clean, folded, glareOtherSide };

struct PairCase {
  const SheetKind* kind;
  bool videoLike;  // frames of a video (small modules, motion, no sensor effects) rather than stills
  Second second;
  std::uint32_t seed;
};

const PairCase kPairs[] = {
    {&kThirtyQ, false, Second::clean, 1},         {&kThirtyQ, false, Second::folded, 2},
    {&kThirtyQ, false, Second::glareOtherSide, 3}, {&kTwentyM, true, Second::clean, 4},
    {&kTwentyM, true, Second::folded, 5},         {&kTwentyM, true, Second::glareOtherSide, 6},
    {&kFortyL, false, Second::clean, 7},          {&kFortyL, false, Second::folded, 8},
    {&kFortyL, false, Second::glareOtherSide, 9}, {&kFortyL, true, Second::clean, 10},
    {&kFortyL, true, Second::folded, 11},         {&kFortyL, true, Second::glareOtherSide, 12},
};

constexpr double kVideoPixelsPerModule = 2.5;
// Glare over this share of the symbol both photos hold: past what one photo mends.
constexpr double kPairGlare = 0.45;
constexpr double kPairFold = 0.05;
// Glare on both sides of it: over this share in each photo, centred this
// share of its width left of its middle in the first and right in the
// second, so that the saturated cores leave no module unseen in both.
constexpr double kApartGlare = 0.35;
constexpr double kApartGlareSide = 0.3;

const char* SecondName(Second s) {
  return s == Second::clean ? "clean" : s == Second::folded ? "folded across it" : "glare on its other side";
}

const SheetWithCells& SheetOf(const std::vector<SheetWithCells>& sheets, const SheetKind* kind) {
  return *std::find_if(sheets.begin(), sheets.end(), [&](const SheetWithCells& s) { return s.kind == kind; });
}

// The two photos of a case: the first holds every column but the last, the
// second every column but the first; the symbol both hold, in the second
// column, gets the glare and the second photo's treatment.
bool MakePair(const SheetWithCells& sheet, const PairCase& c, const std::string& stem, std::vector<std::string>& pictures) {
  const int columns = sheet.columns, rows = static_cast<int>((sheet.cells.size() + columns - 1) / columns);
  if (columns < 3) return false;
  const int target = (static_cast<int>(c.seed) % rows) * columns + 1;
  int lastButOne = 0, second = sheet.atOne.width;
  for (std::size_t k = 0; k < sheet.cells.size(); ++k) {
    if (static_cast<int>(k) % columns == columns - 2) lastButOne = std::max(lastButOne, sheet.cells[k].x1);
    if (static_cast<int>(k) % columns == 1) second = std::min(second, sheet.cells[k].x0);
  }
  const double w = sheet.atOne.width, margin = 2;
  for (int which = 0; which < 2; ++which) {
    PhotoOptions o = c.videoLike ? reader_test::HandHeldPass(1, kVideoPixelsPerModule, c.seed * 2 + static_cast<std::uint32_t>(which))[0]
                                 : Moderate(reader_test::PhoneEffectsPhoto(c.seed * 2 + static_cast<std::uint32_t>(which)));
    o.glare = 0;
    o.left = which == 0 ? 0 : std::max(0.0, (second - margin) / w);
    o.right = which == 0 ? std::min(1.0, (lastButOne + margin) / w) : 1;
    const Labels labels = LabelPhoto(sheet, o);
    if (labels.width == 0 || labels.area[static_cast<std::size_t>(target)] == 0) return false;
    double cx, cy;
    if (c.second == Second::glareOtherSide) {
      SymbolMiddle(labels, target, which == 0 ? -kApartGlareSide : kApartGlareSide, cx, cy);
      PlaceGlare(labels, cx, cy, RadiusHiding(labels, cx, cy, target, kApartGlare), o);
    } else if (which == 0) {
      SymbolMiddle(labels, target, 0, cx, cy);
      PlaceGlare(labels, cx, cy, RadiusHiding(labels, cx, cy, target, kPairGlare), o);
    } else if (c.second == Second::folded) {
      SymbolMiddle(labels, target, 0, cx, cy);
      o.curl = 0;
      o.fold = c.seed % 2 == 0 ? kPairFold : -kPairFold;
      o.foldAt = cx / labels.width;
    }
    pictures.push_back(stem + "-" + std::to_string(which + 1) + ".jpg");
    if (!reader_test::MakePhoto(sheet.atOne, o, pictures.back())) return false;
    if (std::getenv("BRELVO_JOIN_SETS_SHOW") != nullptr) {
      std::printf("    pair %u photo %d: left %.4f right %.4f glare %.4f at (%.4f, %.4f) fold %.4f at %.4f curl %.2f\n", c.seed, which + 1,
                  o.left, o.right, o.glare, o.glareX, o.glareY, o.fold, o.foldAt, o.curl);
    }
  }
  return true;
}

void PairSet(const std::string& folder, const std::vector<SheetWithCells>& sheets, const Readers& readers, bool smoke,
             std::vector<std::string>& failures) {
  std::printf("two photos, each holding part of the sheet:\n");
  const int count = smoke ? 1 : static_cast<int>(std::size(kPairs));
  std::vector<Outcome> outcomes(static_cast<std::size_t>(count));
  std::vector<bool> made(static_cast<std::size_t>(count), false);
  SideBySide(count, [&](int i) {
    const PairCase& c = kPairs[i];
    const SheetWithCells& sheet = SheetOf(sheets, c.kind);
    const std::string stem = folder + "/pair-" + std::to_string(c.seed);
    std::vector<std::string> pictures;
    made[static_cast<std::size_t>(i)] = MakePair(sheet, c, stem, pictures);
    if (made[static_cast<std::size_t>(i)]) outcomes[static_cast<std::size_t>(i)] = ReadTogether(readers, pictures, sheet, stem);
  });
  Tally tally;
  for (int i = 0; i < count; ++i) {
    const PairCase& c = kPairs[i];
    if (!made[static_cast<std::size_t>(i)]) failures.push_back("no photos for pair " + std::to_string(c.seed));
    std::printf("  %s %s, seed %2u: glare over %.2f of a symbol both hold in the first, the second %s: %s%s%s\n", c.kind->name,
                c.videoLike ? "video-like frames" : "stills", c.seed, c.second == Second::glareOtherSide ? kApartGlare : kPairGlare,
                SecondName(c.second), Word(outcomes[static_cast<std::size_t>(i)].own),
                readers.other.empty() ? "" : ", the other ", readers.other.empty() ? "" : Word(outcomes[static_cast<std::size_t>(i)].other));
    tally.Add(outcomes[static_cast<std::size_t>(i)]);
  }
  tally.Print("joined, the exact JPEG", readers);
}

// Where the three photos of the one-symbol sheet take their glare: spots on
// the symbol (fractions of its width and height) far enough apart that no
// module lies under all three, and clear of the finders.
constexpr double kThreeGlares[3][2] = {{0.76, 0.36}, {0.36, 0.76}, {0.76, 0.78}};
// Of the symbol each glare hides: past what a version 25-L symbol mends alone.
constexpr double kThreeGlare = 0.18;

void ThreeSet(const std::string& folder, const std::vector<SheetWithCells>& sheets, const Readers& readers,
              std::vector<std::string>& failures) {
  std::printf("three photos of a one-symbol sheet, glare over a different part of it in each:\n");
  const SheetWithCells& sheet = SheetOf(sheets, &kOneL);
  std::vector<std::string> pictures;
  int withMargin = 0;
  for (int i = 0; i < 3; ++i) {
    const std::uint32_t seed = 301 + static_cast<std::uint32_t>(i);
    PhotoOptions o;
    o.pixelsPerModule = 3.4;
    o.degrees = 4.0 * (i - 1);
    o.perspective = 0.04 * (i - 1);
    o.blurSigma = 0.6;
    o.paper = 215;
    o.ink = 55;
    o.noise = 8;
    o.jpegQuality = 80;
    o.seed = seed;
    const Labels labels = LabelPhoto(sheet, o);
    if (labels.width == 0 || labels.area.empty() || labels.area[0] == 0) {
      failures.push_back("no photo of the one-symbol sheet");
      return;
    }
    // The symbol's box in the photo, and the spot in it.
    int left = labels.width, right = 0, top = labels.height, bottom = 0;
    for (int y = 0; y < labels.height; ++y)
      for (int x = 0; x < labels.width; ++x) {
        if (labels.symbol[static_cast<std::size_t>(y * labels.width + x)] != 0) continue;
        left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
      }
    const double cx = left + kThreeGlares[i][0] * (right - left), cy = top + kThreeGlares[i][1] * (bottom - top);
    PlaceGlare(labels, cx, cy, RadiusHiding(labels, cx, cy, 0, kThreeGlare), o);
    const std::string stem = folder + "/three-" + std::to_string(seed);
    pictures.push_back(stem + ".jpg");
    if (!reader_test::MakePhoto(sheet.atOne, o, pictures.back())) failures.push_back("no photo of the one-symbol sheet");
    int read = 0, margin = 0;
    ReadAlone(readers.own, pictures.back(), stem, read, margin);
    std::printf("  seed %u, glare %.3f at (%.2f, %.2f) over %.2f of the symbol, alone: %d read, %d with margin\n", seed, o.glare,
                o.glareX, o.glareY, kThreeGlare, read, margin);
    withMargin += margin;
  }
  if (withMargin > 0) failures.push_back("a photo of the three read its symbol with margin alone: the case is not made");
  const Outcome together = ReadTogether(readers, pictures, sheet, folder + "/three");
  std::printf("  all three together: this brelvo-read %s", Word(together.own));
  if (!readers.other.empty()) std::printf(", the other %s", Word(together.other));
  std::printf("\n");
}

// --- The hand-held pass -------------------------------------------------------

constexpr int kFrameWidth = 1920, kFrameHeight = 1080, kPassFrames = 30;

// The photo in the middle of a 1080p frame of the desk, cut where it is larger.
brelvo_test::LumImage InFrame(const brelvo_test::LumImage& photo) {
  brelvo_test::LumImage frame{kFrameWidth, kFrameHeight, std::vector<std::uint8_t>(static_cast<std::size_t>(kFrameWidth * kFrameHeight), 200)};
  const int dx = (kFrameWidth - photo.width) / 2, dy = (kFrameHeight - photo.height) / 2;
  for (int y = 0; y < kFrameHeight; ++y)
    for (int x = 0; x < kFrameWidth; ++x) {
      const int px = x - dx, py = y - dy;
      if (px >= 0 && py >= 0 && px < photo.width && py < photo.height) {
        frame.pixels[static_cast<std::size_t>(y * kFrameWidth + x)] = photo.pixels[static_cast<std::size_t>(py * photo.width + px)];
      }
    }
  return frame;
}

void PassSet(const std::string& folder, const std::vector<SheetWithCells>& sheets, const Readers& readers, bool smoke,
             std::vector<std::string>& failures) {
  std::printf("a hand-held pass, %d frames of %d x %d:\n", kPassFrames, kFrameWidth, kFrameHeight);
  for (const SheetKind* kind : {&kFortyL, &kTwentyM}) {
    const SheetWithCells& sheet = SheetOf(sheets, kind);
    const std::vector<PhotoOptions> pass = reader_test::HandHeldPass(kPassFrames, 2.2, 31);
    const int count = smoke ? 2 : kPassFrames;
    std::vector<std::string> pictures(static_cast<std::size_t>(count));
    std::vector<LumPicture> frames(static_cast<std::size_t>(count));
    SideBySide(count, [&](int i) {
      brelvo_test::LumImage photo;
      const std::string path = folder + "/pass-" + kind->name + "-" + std::to_string(i + 1) + ".jpg";
      std::string problem;
      if (reader_test::DrawPhoto(sheet.atOne, pass[static_cast<std::size_t>(i)], photo) &&
          reader_test::SaveLumJpeg(InFrame(photo), path, pass[static_cast<std::size_t>(i)].jpegQuality) &&
          LoadLumPicture(path, frames[static_cast<std::size_t>(i)], problem)) {
        pictures[static_cast<std::size_t>(i)] = path;
      }
    });
    if (std::count(pictures.begin(), pictures.end(), std::string()) > 0) {
      failures.push_back(std::string("no pass frames of ") + kind->name);
      continue;
    }
    const Outcome all = ReadTogether(readers, pictures, sheet, folder + "/pass-" + kind->name);
    FrameJoin join;
    int wholeAt = 0;
    for (int i = 0; i < count && wholeAt == 0; ++i) {
      ReadFrame(frames[static_cast<std::size_t>(i)], LibraryReaders{}, join);
      if (join.sequences.size() == 1 && IsWhole(join.sequences[0]) && join.sequences[0].jpeg == sheet.jpeg) wholeAt = i + 1;
    }
    std::printf("  %s: brelvo-read on the %d frames: this %s", kind->name, count, Word(all.own));
    if (!readers.other.empty()) std::printf(", the other %s", Word(all.other));
    if (wholeAt > 0) {
      std::printf("; the library frame by frame: whole at frame %d\n", wholeAt);
    } else {
      std::printf("; the library frame by frame: not whole after %d\n", count);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool smoke = false, keep = false;
  std::string only;
  Readers readers;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--smoke") == 0) {
      smoke = true;
    } else if (std::strcmp(argv[i], "--keep") == 0) {
      keep = true;
    } else if (std::strcmp(argv[i], "--against") == 0 && i + 1 < argc) {
      readers.other = argv[++i];
    } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
      only = argv[++i];
    } else {
      std::fprintf(stderr, "usage: reader_join_sets [--smoke] [--keep] [--against BRELVO_READ] [--only glare|pairs|three|pass]\n");
      return 2;
    }
  }
  std::vector<std::string> failures;
  std::string problem;
  const std::string folder = WorkFolderWithFilter("join-sets", problem);
  if (folder.empty()) {
    std::fprintf(stderr, "reader_join_sets: %s\n", problem.c_str());
    return 1;
  }
  std::vector<SheetWithCells> sheets;
  for (const SheetKind* kind : kKinds) {
    if (!failures.empty()) break;
    SheetWithCells sheet;
    if (!MakeSheetWithCells(folder, *kind, sheet, problem)) {
      failures.push_back(problem);
      break;
    }
    std::printf("%s sheet: %zu %s in %d %s, JPEG %zu bytes\n", kind->name, sheet.cells.size(), sheet.cells.size() == 1 ? "symbol" : "symbols",
                sheet.columns, sheet.columns == 1 ? "column" : "columns", sheet.jpeg.size());
    sheets.push_back(std::move(sheet));
  }
  if (failures.empty()) {
    if (only.empty() || only == "glare") GlareSet(folder, sheets, readers, smoke, failures);
    if (only.empty() || only == "pairs") PairSet(folder, sheets, readers, smoke, failures);
    if (!smoke && (only.empty() || only == "three")) ThreeSet(folder, sheets, readers, failures);
    if (only.empty() || only == "pass") PassSet(folder, sheets, readers, smoke, failures);
  }
  if (keep) {
    std::printf("photos kept in %s\n", folder.c_str());
  } else {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  for (const std::string& failure : failures) std::fprintf(stderr, "failed: %s\n", failure.c_str());
  if (failures.empty() && smoke) std::printf("smoke run: the sheets were made, one case of each set made and read\n");
  return failures.empty() ? 0 : 1;
}
