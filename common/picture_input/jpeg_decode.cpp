#include "common/picture_input/jpeg_decode.h"

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace {

struct Failure {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  std::string message;
  bool limit = false;  // a limit of ours, not damage
};

// Jumps back to the decode's start. Nothing on the way may own memory: the
// message is already kept in failure, and text is a buffer on the stack.
void Stop(j_common_ptr library, const char* text, bool limit = false) {
  Failure& failure = *reinterpret_cast<Failure*>(library->err);
  if (text != nullptr) failure.message.assign(text);
  failure.limit = limit;
  std::longjmp(failure.jump, 1);
}

void StopWithLibraryMessage(j_common_ptr library) {
  char text[JMSG_LENGTH_MAX];
  library->err->format_message(library, text);
  Stop(library, text);
}

void OnError(j_common_ptr library) { StopWithLibraryMessage(library); }

// Warnings (level -1) are what a cut or corrupt file gives: damage. Trace
// messages (0 and up) are not problems.
void OnMessage(j_common_ptr library, int level) {
  if (level < 0) StopWithLibraryMessage(library);
}

// Called as each scan is taken in: a scan past the limit ends the decode
// before its pass over the picture.
void OnProgress(j_common_ptr library) {
  const auto* decompress = reinterpret_cast<j_decompress_ptr>(library);
  if (decompress->input_scan_number > kMaxJpegScans) {
    char text[64];
    std::snprintf(text, sizeof text, "the JPEG has more than %d scans", kMaxJpegScans);
    Stop(library, text, true);
  }
}

// Everything the jump back must find lives in the caller's frame.
struct DecodeJob {
  jpeg_decompress_struct library;
  Failure failure;
  jpeg_progress_mgr progress;
  std::vector<JSAMPLE> row;
  std::vector<std::uint8_t> rgb;
  bool tooLarge = false;
};

// Ink over ink, as GdkPixbuf has always read such files: every CMYK JPEG is
// taken as Photoshop writes it, inverted (255 is no ink).
std::uint8_t Times(unsigned a, unsigned b) { return static_cast<std::uint8_t>(a * b / 255u); }

int RunDecode(DecodeJob& job, const std::uint8_t* bytes, std::size_t size, const PictureRows& rows) {
  job.library.err = jpeg_std_error(&job.failure.manager);
  job.failure.manager.error_exit = OnError;
  job.failure.manager.emit_message = OnMessage;
  if (setjmp(job.failure.jump) != 0) {
    jpeg_destroy_decompress(&job.library);
    return 0;
  }
  jpeg_create_decompress(&job.library);
  job.progress.progress_monitor = OnProgress;
  job.library.progress = &job.progress;
  jpeg_mem_src(&job.library, bytes, static_cast<unsigned long>(size));
  jpeg_read_header(&job.library, TRUE);
  if (PictureTooLarge(job.library.image_width, job.library.image_height)) {
    job.tooLarge = true;
    job.failure.message = TooLargeReason(job.library.image_width, job.library.image_height);
    Stop(reinterpret_cast<j_common_ptr>(&job.library), nullptr, true);
  }
  const bool cmyk = job.library.jpeg_color_space == JCS_CMYK || job.library.jpeg_color_space == JCS_YCCK;
  job.library.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_start_decompress(&job.library);
  const int width = static_cast<int>(job.library.output_width);
  const int height = static_cast<int>(job.library.output_height);
  job.row.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(job.library.output_components));
  if (cmyk) job.rgb.resize(static_cast<std::size_t>(width) * 3);
  rows.begin(rows.context, width, height);
  while (job.library.output_scanline < job.library.output_height) {
    const int y = static_cast<int>(job.library.output_scanline);
    JSAMPROW row = job.row.data();
    jpeg_read_scanlines(&job.library, &row, 1);
    if (!cmyk) {
      rows.row(rows.context, y, job.row.data(), 3);
      continue;
    }
    for (int x = 0; x < width; ++x) {
      const JSAMPLE* ink = &job.row[static_cast<std::size_t>(x) * 4];
      for (int c = 0; c < 3; ++c) job.rgb[static_cast<std::size_t>(x) * 3 + static_cast<std::size_t>(c)] = Times(ink[c], ink[3]);
    }
    rows.row(rows.context, y, job.rgb.data(), 3);
  }
  jpeg_finish_decompress(&job.library);
  jpeg_destroy_decompress(&job.library);
  return 1;
}

}  // namespace

int DecodeJpeg(const std::uint8_t* bytes, std::size_t size, const PictureRows& rows, std::string& reason,
               bool& tooLarge) {
  DecodeJob job{};
  const int decoded = RunDecode(job, bytes, size, rows);
  tooLarge = job.tooLarge;
  if (decoded == 0) {
    reason = job.failure.limit ? job.failure.message : "the JPEG is damaged: " + job.failure.message;
  }
  return decoded;
}
