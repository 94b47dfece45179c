#include "host/files/jpeg_integrity.h"

#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace {

struct Checker {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  std::string message;
};

void KeepFirstMessage(j_common_ptr library, Checker& checker) {
  if (!checker.message.empty()) return;
  char text[JMSG_LENGTH_MAX];
  library->err->format_message(library, text);
  checker.message = text;
}

void OnError(j_common_ptr library) {
  Checker& checker = *reinterpret_cast<Checker*>(library->err);
  KeepFirstMessage(library, checker);
  std::longjmp(checker.jump, 1);
}

// Warnings (level -1) are what a cut or corrupt file gives; trace messages
// (level 0 and up) are not problems.
void OnMessage(j_common_ptr library, int level) {
  if (level < 0) KeepFirstMessage(library, *reinterpret_cast<Checker*>(library->err));
}

// Everything the jump back must find lives in this frame's caller.
struct CheckJob {
  jpeg_decompress_struct library;
  Checker checker;
  std::FILE* file;
  std::vector<JSAMPLE> row;
};

int RunCheck(CheckJob& job) {
  job.library.err = jpeg_std_error(&job.checker.manager);
  job.checker.manager.error_exit = OnError;
  job.checker.manager.emit_message = OnMessage;
  if (setjmp(job.checker.jump) != 0) {
    jpeg_destroy_decompress(&job.library);
    return 0;
  }
  jpeg_create_decompress(&job.library);
  jpeg_stdio_src(&job.library, job.file);
  jpeg_read_header(&job.library, TRUE);
  // Every coefficient is still read, so a cut or a corrupt stream shows; the
  // smallest scale keeps the work and the row small.
  job.library.scale_num = 1;
  job.library.scale_denom = 8;
  job.library.dct_method = JDCT_IFAST;
  jpeg_start_decompress(&job.library);
  job.row.resize(static_cast<std::size_t>(job.library.output_width) *
                 static_cast<std::size_t>(job.library.output_components));
  while (job.library.output_scanline < job.library.output_height) {
    JSAMPROW rows = job.row.data();
    jpeg_read_scanlines(&job.library, &rows, 1);
  }
  jpeg_finish_decompress(&job.library);
  jpeg_destroy_decompress(&job.library);
  return job.checker.message.empty() ? 1 : 0;
}

}  // namespace

int CheckJpegIntact(int descriptor, std::string& problem) {
  const int copy = dup(descriptor);
  if (copy < 0) {
    problem = "the file cannot be read again";
    return 0;
  }
  CheckJob job{};
  job.file = fdopen(copy, "rb");
  if (job.file == nullptr) {
    close(copy);
    problem = "the file cannot be read again";
    return 0;
  }
  std::rewind(job.file);
  const int intact = RunCheck(job);
  std::fclose(job.file);
  lseek(descriptor, 0, SEEK_SET);
  if (intact == 0) problem = job.checker.message.empty() ? std::string("the JPEG is damaged") : job.checker.message;
  return intact;
}
