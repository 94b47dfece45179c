// How many phone-like photos of a sheet each reader turns back into the exact
// JPEG: brelvo-read against zbarimg, both as programs on the same photos in
// the same run. Each set is twelve photos of one six-symbol sheet, drawn from
// a seed over the range a phone gives: 2.6 to 4.5 pixels per module at the
// centre, turned up to 25 degrees, tilted up to 0.22, bulged by the lens up
// to 0.06, light falling off across the page (up to a third) and towards the
// corners, paper at 185 to 235 and ink at 35 to 95, Gaussian blur of 0.4 to
// 1.3 pixels, sensor noise and JPEG quality 55 to 85. A count, not a time:
// the figures are the same on any machine.
//
//   reader_photo_sets            every set, a line per photo and the totals
//   reader_photo_sets --smoke    the first photo of each set, and the clean sheets
//   reader_photo_sets --keep     leaves the photos in the work folder it names
//   reader_photo_sets --set 40-L:301 --set 20-M:201
//                                other sets: a sheet and the first of twelve seeds
//   reader_photo_sets --reader old/brelvo-read
//                                the same photos read by another brelvo-read, to compare
//
// The last two sets add what a phone does besides (PhoneEffectsPhoto): glare
// that saturates, a soft shadow, a curl or a fold, defocus or motion, a colour
// sensor's mosaic, sharpening.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "made_sheet.h"
#include "noisy_gradient.h"
#include "photo_maker.h"
#include "program_run.h"
#include "reader/joining/record_check.h"
#include "reader/program/picture_loading.h"
#include "record_file.h"

namespace {

// Both make six symbols.
constexpr SheetKind kTwentyM{"20-M", 78, 60, "version=20 level=M ok"};
constexpr SheetKind kFortyL{"40-L", 133, 255, "quality=90 version=40 level=L ok"};

struct PhotoSet {
  std::string name;
  const SheetKind* sheet;
  std::uint32_t firstSeed;
  bool phoneEffects = false;  // glare, shadow, curl or fold, defocus or motion, mosaic, sharpening as well
};

const PhotoSet kSets[] = {
    {"20-M, set A", &kTwentyM, 1},
    {"20-M, set B", &kTwentyM, 13},
    {"40-L", &kFortyL, 101},
    {"20-M, a phone's effects", &kTwentyM, 1, true},
    {"40-L, a phone's effects", &kFortyL, 101, true},
};

reader_test::PhotoOptions PhotoOf(const PhotoSet& set, std::uint32_t seed) {
  return set.phoneEffects ? reader_test::PhoneEffectsPhoto(seed) : reader_test::PhoneLikePhoto(seed);
}
constexpr int kPhotosPerSet = 12;

struct PhotoResult {
  std::uint32_t seed = 0;
  bool made = false, brelvo = false, zbarimg = false;
};

// Both readers on one photo: the exact JPEG or not.
PhotoResult ReadPhoto(const std::string& folder, const PhotoSet& set, const MadeSheet& sheet, std::uint32_t seed,
                      const std::string& reader) {
  PhotoResult result;
  result.seed = seed;
  // Sets may share seeds: the kind and the effects name the photo too.
  const std::string stem = folder + "/photo-" + set.sheet->name + (set.phoneEffects ? "-effects-" : "-") + std::to_string(seed);
  result.made = reader_test::MakePhoto(sheet.atOne, PhotoOf(set, seed), stem + ".jpg") == 1;
  if (!result.made) return result;
  result.brelvo = RunProgram({reader, stem + ".jpg", "-o", stem + "-brelvo.jpg"}) == 0 &&
                  ReadFile(stem + "-brelvo.jpg") == sheet.jpeg;
  RunProgram({ZBARIMG_PROGRAM, "--nodbus", "--raw", "-q", "-Sbinary", stem + ".jpg"}, stem + "-zbarimg");
  result.zbarimg = JpegOfRecord(ReadFile(stem + "-zbarimg")) == sheet.jpeg;
  return result;
}

void PrintPhoto(const PhotoSet& set, const PhotoResult& r) {
  const reader_test::PhotoOptions o = PhotoOf(set, r.seed);
  std::printf("  seed %3u: %.2f px, %5.1f deg, tilt %5.2f, bulge %.3f, shade %.2f, corners %.2f, paper %d, ink %d, "
              "blur %.2f, noise %2d, JPEG %d",
              r.seed, o.pixelsPerModule, o.degrees, o.perspective, o.barrel, o.shade, o.vignette, o.paper, o.ink,
              o.blurSigma, o.noise, o.jpegQuality);
  if (set.phoneEffects) {
    std::printf(", glare %.2f, shadow %.2f, curl %.1f, fold %.3f, disk %.1f, motion %.1f, mosaic %s, sharpen %.1f", o.glare,
                o.shadow, o.curl, o.fold, o.defocus, o.motion, o.bayer ? "yes" : "no", o.sharpen);
  }
  std::printf(": brelvo-read %s, zbarimg %s\n", r.brelvo ? "whole" : "-", r.zbarimg ? "whole" : "-");
}

// A set named on the command line: "20-M:201" or "40-L:301".
bool ParseSet(const std::string& text, PhotoSet& set) {
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos) return false;
  const std::string kind = text.substr(0, colon), seed = text.substr(colon + 1);
  if (seed.empty() || seed.size() > 9 || seed.find_first_not_of("0123456789") != std::string::npos) return false;
  if (kind == kTwentyM.name) {
    set.sheet = &kTwentyM;
  } else if (kind == kFortyL.name) {
    set.sheet = &kFortyL;
  } else {
    return false;
  }
  set.firstSeed = static_cast<std::uint32_t>(std::stoul(seed));
  set.name = kind + " from seed " + seed;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  bool smoke = false, keep = false;
  std::string reader = BRELVO_READ_PROGRAM;
  std::vector<PhotoSet> sets;
  for (int i = 1; i < argc; ++i) {
    PhotoSet named;
    if (std::strcmp(argv[i], "--smoke") == 0) {
      smoke = true;
    } else if (std::strcmp(argv[i], "--keep") == 0) {
      keep = true;
    } else if (std::strcmp(argv[i], "--reader") == 0 && i + 1 < argc) {
      reader = argv[++i];
    } else if (std::strcmp(argv[i], "--set") == 0 && i + 1 < argc && ParseSet(argv[i + 1], named)) {
      sets.push_back(named);
      ++i;
    } else {
      std::fprintf(stderr, "usage: reader_photo_sets [--smoke] [--keep] [--reader PROGRAM] [--set 20-M:SEED | --set 40-L:SEED ...]\n");
      return 2;
    }
  }
  if (sets.empty()) sets.assign(std::begin(kSets), std::end(kSets));
  std::string problem;
  const std::string folder = WorkFolderWithFilter("photo-sets", problem);
  if (folder.empty()) {
    std::fprintf(stderr, "reader_photo_sets: %s\n", problem.c_str());
    return 1;
  }
  std::vector<std::string> failures;

  MadeSheet sheets[2];
  const SheetKind* kinds[2] = {&kTwentyM, &kFortyL};
  for (int k = 0; k < 2 && failures.empty(); ++k) {
    if (!MakeSheet(folder, *kinds[k], sheets[k], problem)) failures.push_back(problem);
  }

  int brelvoTotal = 0, zbarimgTotal = 0;
  for (const PhotoSet& set : sets) {
    if (!failures.empty()) break;
    const MadeSheet& sheet = sheets[set.sheet == &kTwentyM ? 0 : 1];
    const int count = smoke ? 1 : kPhotosPerSet;
    std::vector<PhotoResult> results(static_cast<std::size_t>(count));
    // The photos of a set are read side by side: each reader is a program of its own.
    const int lanes = std::max(1, static_cast<int>(std::thread::hardware_concurrency()) / 2);
    for (int first = 0; first < count; first += lanes) {
      std::vector<std::thread> running;
      for (int i = first; i < std::min(count, first + lanes); ++i) {
        running.emplace_back([&, i] {
          results[static_cast<std::size_t>(i)] = ReadPhoto(folder, set, sheet, set.firstSeed + static_cast<std::uint32_t>(i), reader);
        });
      }
      for (std::thread& t : running) t.join();
    }
    int brelvo = 0, zbarimg = 0;
    std::printf("%s (%s sheet):\n", set.name.c_str(), set.sheet->name);
    for (const PhotoResult& r : results) {
      if (!r.made) failures.push_back(set.name + ": no photo for seed " + std::to_string(r.seed));
      PrintPhoto(set, r);
      brelvo += r.brelvo ? 1 : 0;
      zbarimg += r.zbarimg ? 1 : 0;
    }
    std::printf("  exact JPEG: brelvo-read %d of %d, zbarimg %d of %d\n", brelvo, count, zbarimg, count);
    brelvoTotal += brelvo;
    zbarimgTotal += zbarimg;
  }
  if (failures.empty()) std::printf("all sets: brelvo-read %d, zbarimg %d\n", brelvoTotal, zbarimgTotal);

  if (keep) {
    std::printf("photos kept in %s\n", folder.c_str());
  } else {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  for (const std::string& failure : failures) std::fprintf(stderr, "failed: %s\n", failure.c_str());
  if (failures.empty() && smoke) std::printf("smoke run: the sheets were made and read, every photo made and read\n");
  return failures.empty() ? 0 : 1;
}
