// Inside the platform library: the places where a test can make a call fail,
// and the counts of what is alive that a test reads. The shipped library
// answers them with no_faults.cpp (nothing ever fails) and offers no switch;
// the tests' build of the library answers them from the switches of
// platform/testing/. None of these is exported.
#pragma once

#include <cstdint>

#define PLATFORM_INTERNAL __attribute__((visibility("hidden")))

enum class FaultPoint {
  allocation,   // GlobalAlloc and HeapAlloc, counted together
  threadStart,  // _beginthreadex
  fileCreate,   // _lcreat
  fileWrite,    // _lwrite
  fileFlush,    // FlushFileToDisk
  fileClose,    // _lclose
  fileRename,   // MoveFileExA
  openClipboard,
};

// Counts one attempt at the point; true when it must fail.
PLATFORM_INTERNAL bool FaultPointFails(FaultPoint point);

// What is alive, for the tests' probes.
PLATFORM_INTERNAL std::int64_t CountLiveGlobalBlocks();
PLATFORM_INTERNAL std::int64_t CountLiveHeapBlocks();
PLATFORM_INTERNAL std::int64_t CountLiveThreadHandles();
PLATFORM_INTERNAL std::int64_t CountRunningThreads();
PLATFORM_INTERNAL std::int64_t CountThreadsInsideStartRoutine();
PLATFORM_INTERNAL std::int64_t CountLiveGdiBitmaps();
PLATFORM_INTERNAL std::int64_t CountLiveGdiContexts();
PLATFORM_INTERNAL bool ClipboardIsOpen();
