// How the two exports are made visible outside the library. On Linux every
// other symbol is hidden, so these two are marked; on Windows the
// module-definition file names exactly these two, undecorated.
#pragma once

#if defined(_WIN32)
#define FILTER_EXPORT
#else
#define FILTER_EXPORT __attribute__((visibility("default")))
#endif
