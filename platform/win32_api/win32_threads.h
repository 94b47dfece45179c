// Threads: started and ended through the runtime's calls, waited for, closed.
#pragma once

#include "win32_types.h"

constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD WAIT_OBJECT_0 = 0x00000000;
constexpr DWORD WAIT_TIMEOUT = 0x00000102;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;
constexpr DWORD STILL_ACTIVE = 0x00000103;

// The body of a thread: takes the start argument, returns the exit code.
using ThreadStartRoutine = unsigned(WINAPI*)(void* argument);

// Starts a thread running start(argument) at once. security is ignored;
// stackSize 0 gives the default stack (2 MB), any other size is rounded up to
// what the system accepts; initFlag must be 0 (suspended starts are not
// offered). Stores the thread's identifier in *threadId when threadId is not
// null. Returns the thread's handle, or 0 when the thread was not started.
std::uintptr_t _beginthreadex(void* security, unsigned stackSize, ThreadStartRoutine start, void* argument,
                              unsigned initFlag, unsigned* threadId);

// Ends the calling thread with exitCode, without returning. Only threads
// started by _beginthreadex can be ended so; on any other thread it does
// nothing and returns. The frames of the start routine are left at once, not
// unwound, and only then is the thread seen as ended, so a caller may unload
// the start routine's code as soon as its wait returns. As on the original
// platform, destructors in those frames do not run: no object with one may be
// alive there.
void _endthreadex(unsigned exitCode);

// Waits for 1 to MAXIMUM_WAIT_OBJECTS thread handles. With waitAll TRUE it
// returns WAIT_OBJECT_0 once every thread has ended; with FALSE it returns
// WAIT_OBJECT_0 + i for the lowest i whose thread has ended. WAIT_TIMEOUT when
// milliseconds (INFINITE: no limit) pass first; WAIT_FAILED for a bad count or
// handle. A thread handle stays waitable after its thread ended until
// CloseHandle.
DWORD WINAPI WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);

// The thread's exit code, or STILL_ACTIVE while it runs. FALSE for a bad
// handle.
BOOL WINAPI GetExitCodeThread(HANDLE thread, DWORD* exitCode);

// Releases a thread handle; the thread itself runs on if it has not ended.
// FALSE for a handle that is not open.
BOOL WINAPI CloseHandle(HANDLE handle);
