// The error manager of both JPEG stages: the library's standard manager with
// its error exit turned into a jump back to the stage, without a message.
#pragma once

#include <csetjmp>
#include <cstdio>

// The platform's TRUE and FALSE first: the library's header only defines its
// own when none exist.
#include "win32.h"

#include <jpeglib.h>

// Both stages hand the library the host's blue, green, red pixels as they are,
// through the colour spaces of libjpeg-turbo's extensions.
#ifndef JCS_EXTENSIONS
#error "the JPEG stage needs libjpeg-turbo's colour space extensions (JCS_EXT_BGR)"
#endif

// The library sees only `manager`; the exit finds the jump context behind it.
struct JpegErrorContext {
  jpeg_error_mgr manager;  // first, so the library's pointer is the record's
  std::jmp_buf jump;
};

// Fills the standard manager, replaces its error exit and returns the pointer
// for the library object's `err`. The caller then saves `jump` with setjmp in
// the frame that stays alive for every library call.
jpeg_error_mgr* SetUpJpegErrorContext(JpegErrorContext& context);
