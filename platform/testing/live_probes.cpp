// The probes of what is alive, in the tests' build of the platform library only.
#include "fault_points.h"
#include "test_probes.h"
#include "test_switches.h"

std::int64_t PlatformLiveGlobalBlocks() { return CountLiveGlobalBlocks(); }
std::int64_t PlatformLiveHeapBlocks() { return CountLiveHeapBlocks(); }
std::int64_t PlatformLiveThreadHandles() { return CountLiveThreadHandles(); }
std::int64_t PlatformRunningThreads() { return CountRunningThreads(); }
std::int64_t PlatformThreadsInsideStartRoutine() { return CountThreadsInsideStartRoutine(); }
std::int64_t PlatformLiveGdiBitmaps() { return CountLiveGdiBitmaps(); }
std::int64_t PlatformLiveGdiContexts() { return CountLiveGdiContexts(); }
int PlatformClipboardIsOpen() { return ClipboardIsOpen() ? 1 : 0; }
