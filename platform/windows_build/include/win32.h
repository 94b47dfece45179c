// On Windows the system's own headers declare the calls and records that the
// filter uses under their own names; this is where they take the place of
// platform/win32_api/. _beginthreadex and _endthreadex come with the C runtime.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <process.h>
