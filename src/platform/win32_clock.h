// The process clock of the runtime: elapsed wall time since the process
// started, 1000 ticks per second. Not processor time.
#pragma once

#include "win32_types.h"

constexpr DWORD kProcessClockTicksPerSecond = 1000;

// Milliseconds since the process started.
DWORD ProcessClock();
