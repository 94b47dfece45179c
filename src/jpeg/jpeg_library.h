// How both JPEG stages reach the library: the platform's TRUE and FALSE first
// (the library's header defines its own only where none exist), then libjpeg
// with libjpeg-turbo's colour spaces, and its errors taken the common way.
#pragma once

#include "win32.h"

#include "common/jpeg_errors/jpeg_errors.h"

// Both stages hand the library the host's blue, green, red pixels as they are,
// through the colour spaces of libjpeg-turbo's extensions.
#ifndef JCS_EXTENSIONS
#error "the JPEG stage needs libjpeg-turbo's colour space extensions (JCS_EXT_BGR)"
#endif
