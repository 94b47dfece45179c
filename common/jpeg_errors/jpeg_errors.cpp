/*
 * Turns libjpeg's error callbacks into a longjmp. SetUpJpegErrors installs the hooks; an error, or
 * a warning in fatal mode, has its text formatted into the record before the jump, and StopJpeg
 * makes the same jump with its caller's text. The setjmp must come before any of them can run.
 */
#include "common/jpeg_errors/jpeg_errors.h"

#include <cstring>

namespace {

JpegErrors& ErrorsOf(j_common_ptr library) { return *reinterpret_cast<JpegErrors*>(library->err); }

[[noreturn]] void StopWithLibraryWords(j_common_ptr library) {
  JpegErrors& errors = ErrorsOf(library);
  library->err->format_message(library, errors.message);
  std::longjmp(errors.jump, 1);
}

void ExitOnError(j_common_ptr library) { StopWithLibraryWords(library); }

// Level -1 is a warning; 0 and up are trace messages, never problems.
void CountWarning(j_common_ptr library, int level) {
  if (level < 0) ++library->err->num_warnings;
}

void StopOnWarning(j_common_ptr library, int level) {
  if (level < 0) StopWithLibraryWords(library);
}

}  // namespace

jpeg_error_mgr* SetUpJpegErrors(JpegErrors& errors, JpegWarnings warnings) {
  errors.message[0] = '\0';
  // jpeg_std_error fills in the hooks too, so ours must be set after it or they would be
  // overwritten.
  jpeg_error_mgr* manager = jpeg_std_error(&errors.manager);
  manager->error_exit = ExitOnError;
  manager->emit_message = warnings == JpegWarnings::fatal ? StopOnWarning : CountWarning;
  return manager;
}

void StopJpeg(j_common_ptr library, const char* words) {
  JpegErrors& errors = ErrorsOf(library);
  // strncpy writes no terminator when words fills the space, so the last byte is set separately.
  std::strncpy(errors.message, words, sizeof errors.message - 1);
  errors.message[sizeof errors.message - 1] = '\0';
  std::longjmp(errors.jump, 1);
}
