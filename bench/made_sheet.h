// Sheets made by brelvo for the photo benchmarks, and the JPEG each carries as
// zbarimg reads the clean sheet: what the photos of it are read against.
// Needs BRELVO_PROGRAM, BRELVO_FILTER_LIBRARY and ZBARIMG_PROGRAM.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "noisy_gradient.h"
#include "photo_maker.h"
#include "program_run.h"
#include "reader/program/picture_loading.h"
#include "record_file.h"

struct SheetKind {
  const char* name;          // version and level, as brelvo-read reports them
  int side, noise;           // the picture: side x side pixels, noise of this many levels
  const char* ui;            // the Configure dialog, played
  double correction = 0;     // the share of a symbol its level corrects
};

struct MadeSheet {
  const SheetKind* kind = nullptr;
  brelvo_test::LumImage atOne;     // one pixel per module
  std::vector<std::uint8_t> jpeg;  // what it carries, as zbarimg reads the clean sheet
};

// A new folder under /tmp named after the benchmark, with the filter library
// copied in; empty with problem set when either fails.
inline std::string WorkFolderWithFilter(const std::string& benchmark, std::string& problem) {
  std::string pattern = "/tmp/brelvo-" + benchmark + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return problem = "cannot make a folder in /tmp", std::string();
  std::error_code error;
  std::filesystem::copy_file(BRELVO_FILTER_LIBRARY, pattern + "/libbrelvo.so", error);
  if (error) return problem = "cannot copy the filter library: " + error.message(), std::string();
  return pattern;
}

// The sheet of kind through brelvo (in folder, which holds the filter
// library), at one and at four pixels a module, and its JPEG; false with
// problem set when either fails.
inline bool MakeSheet(const std::string& folder, const SheetKind& kind, MadeSheet& made, std::string& problem) {
  made.kind = &kind;
  const std::string stem = folder + "/" + kind.name;
  if (!SaveNoisyGradient(stem + ".png", kind.side, kind.noise)) return problem = "cannot save the picture", false;
  for (const char* scale : {"1", "4"}) {
    // Each sheet from the default options, not the last run's.
    std::error_code ignored;
    std::filesystem::remove(folder + "/brelvo.dat", ignored);
    if (RunProgram({BRELVO_PROGRAM, stem + ".png", "-o", stem + "-" + scale + ".png", "--scale", scale, "--filter",
                    folder + "/libbrelvo.so", "--ui", kind.ui}) != 0) {
      return problem = std::string("brelvo made no ") + kind.name + " sheet", false;
    }
  }
  LumPicture sheet;
  if (!LoadLumPicture(stem + "-1.png", sheet, problem)) return false;
  made.atOne = {sheet.width, sheet.height, sheet.pixels};
  const std::string record = stem + "-record";
  if (RunProgram({ZBARIMG_PROGRAM, "--nodbus", "--raw", "-q", "-Sbinary", stem + "-4.png"}, record) != 0) {
    return problem = std::string("zbarimg did not read the clean ") + kind.name + " sheet", false;
  }
  made.jpeg = JpegOfRecord(ReadFile(record));
  if (made.jpeg.empty()) return problem = std::string("no whole record on the clean ") + kind.name + " sheet", false;
  return true;
}
