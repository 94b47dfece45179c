// The one way our code takes libjpeg's errors: the library's standard error
// manager with its error exit turned into a jump back to the caller, the
// library's words for the error kept, and its warnings (what a cut or corrupt
// stream gives) either counted quietly or ended like an error. Plain C++
// against the libjpeg 6b interface, so that the filter's Windows build uses it
// as the programs do.
#pragma once

// jpeglib.h needs the stdio types declared first. The filter includes its
// platform header before this one: the library defines TRUE and FALSE only
// where none exist yet.
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

enum class JpegWarnings {
  counted,  // in manager.num_warnings, nothing printed
  fatal,    // the first one jumps back as an error does, with its words
};

// The library sees only `manager`; the exit finds the rest behind it.
struct JpegErrors {
  jpeg_error_mgr manager;  // first, so the library's pointer is the record's
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];  // the library's words, or the caller's; "" until then
};

// Fills the standard manager, replaces its exits and returns the pointer for
// the library object's `err`. The caller then saves `jump` with setjmp in the
// frame that stays alive for every library call, and after the jump destroys
// the library object there.
jpeg_error_mgr* SetUpJpegErrors(JpegErrors& errors, JpegWarnings warnings);

// Ends the library call that is running from inside one of the library's
// hooks (a progress monitor, a source), as an error with the caller's words.
// Nothing on the way back may own memory.
[[noreturn]] void StopJpeg(j_common_ptr library, const char* words);
