// libjpeg's errors taken the one way the filter, the picture input and
// brelvo-read take them: an error jumps back with the library's words, a
// warning is counted or ends the decode the same way, and a hook of ours can
// end it with its own words; the library object is destroyed on every way out
// (the sanitizers' leak check sees it).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/jpeg_errors/jpeg_errors.h"
#include "support/library_jpeg.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// What the jump back must find lives outside the frame that calls setjmp.
struct Decode {
  jpeg_decompress_struct library{};
  JpegErrors errors{};
  jpeg_progress_mgr progress{};
  JSAMPLE row[3 * 64] = {};
};

void StopAtTheFirstScan(j_common_ptr library) { StopJpeg(library, "stopped by our hook"); }

int RunDecode(Decode& d, const Bytes& bytes, bool stopInHook) {
  if (setjmp(d.errors.jump) != 0) return 0;
  jpeg_create_decompress(&d.library);
  if (stopInHook) {
    d.progress.progress_monitor = StopAtTheFirstScan;
    d.library.progress = &d.progress;
  }
  jpeg_mem_src(&d.library, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&d.library, TRUE);
  jpeg_start_decompress(&d.library);
  while (d.library.output_scanline < d.library.output_height) {
    JSAMPROW row = d.row;
    jpeg_read_scanlines(&d.library, &row, 1);
  }
  jpeg_finish_decompress(&d.library);
  return 1;
}

struct Outcome {
  int decoded;
  long warnings;
  std::string message;
};

Outcome DecodeWith(const Bytes& bytes, JpegWarnings warnings, bool stopInHook = false) {
  Decode d;
  d.library.err = SetUpJpegErrors(d.errors, warnings);
  const int decoded = RunDecode(d, bytes, stopInHook);
  jpeg_destroy_decompress(&d.library);
  return {decoded, d.errors.manager.num_warnings, d.errors.message};
}

TEST(JpegErrors, ErrorsJumpBackWithTheLibrarysWordsAndWarningsAreCountedOrFatal) {
  std::vector<std::uint8_t> samples(64 * 32 * 3);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::uint8_t>(i * 7);
  brelvo_test::LibraryJpegOptions options;
  options.width = 64;
  options.height = 32;
  options.rgb = true;
  const Bytes whole = brelvo_test::LibraryJpeg(options, samples);
  const Bytes cut(whole.begin(), whole.begin() + static_cast<long>(whole.size() * 2 / 3));
  const Bytes text = {'h', 'e', 'l', 'l', 'o', '\n'};
  struct Case {
    const char* name;
    const Bytes& bytes;
    JpegWarnings warnings;
    bool stopInHook;
    Outcome expected;
  };
  const std::vector<Case> cases = {
      {"whole, warnings counted", whole, JpegWarnings::counted, false, {1, 0, ""}},
      {"whole, warnings fatal", whole, JpegWarnings::fatal, false, {1, 0, ""}},
      {"cut, warnings counted", cut, JpegWarnings::counted, false, {1, 1, ""}},
      {"cut, warnings fatal", cut, JpegWarnings::fatal, false, {0, 0, "Premature end of JPEG file"}},
      {"no JPEG", text, JpegWarnings::counted, false, {0, 0, "Not a JPEG file: starts with 0x68 0x65"}},
      {"stopped by a hook", whole, JpegWarnings::counted, true, {0, 0, "stopped by our hook"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = DecodeWith(c.bytes, c.warnings, c.stopInHook);
    EXPECT_EQ(outcome.decoded, c.expected.decoded);
    EXPECT_EQ(outcome.warnings > 0, c.expected.warnings > 0);
    EXPECT_EQ(outcome.message, c.expected.message);
  }
}

}  // namespace
