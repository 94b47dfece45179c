// Switches for tests: make one allocation or one thread start fail, and count
// what is alive, so that every failure way of a stage can be driven and its
// clean-up checked. Only the tests' build of the platform library has them;
// the shipped one and everything installed carry none.
#pragma once

#include <cstdint>

// Makes the k-th allocation from now fail, counting GlobalAlloc and HeapAlloc
// together from 1; the ones before and after it succeed. 0 turns it off.
void PlatformFailAllocation(std::uint32_t k);

// Makes the k-th _beginthreadex from now fail (returns 0, no thread). 0 turns
// it off.
void PlatformFailThreadStart(std::uint32_t k);

// The file calls that a save goes through, counted apart for
// PlatformFailFileCall: _lcreat (create), _lwrite (write), FlushFileToDisk
// (flush), _lclose (close) and MoveFileExA (rename).
enum class PlatformFileCall { create, write, flush, close, rename };

// Makes the k-th call of that kind from now fail as on a full disk (ENOSPC): a
// write puts the first half of its bytes into the file before it fails, a
// close still closes. Calls of other kinds are not counted. 0 turns it off.
void PlatformFailFileCall(PlatformFileCall call, std::uint32_t k);

// 1 once the armed file-call fault has been taken, else 0.
std::int32_t PlatformFileCallFaultTaken();

// Turns the switches off and restarts the allocation, thread-start and file-call
// counts.
// The live counts below are not touched.
void PlatformResetFaults();

// Allocations (GlobalAlloc and HeapAlloc) attempted since the last
// PlatformFailAllocation or reset, and thread starts attempted since the last
// PlatformFailThreadStart or reset; a failed attempt counts too.
std::uint32_t PlatformAllocationCount();
std::uint32_t PlatformThreadStartCount();

// 1 once the armed allocation or thread-start fault has been taken, else 0.
// A loop "fail step k in turn" stops at the first k whose fault is not taken.
std::int32_t PlatformAllocationFaultTaken();
std::int32_t PlatformThreadStartFaultTaken();

// Global blocks not yet freed, heap blocks not yet freed, thread handles not
// yet closed, threads whose body has not yet ended.
std::int64_t PlatformLiveGlobalBlocks();
std::int64_t PlatformLiveHeapBlocks();
std::int64_t PlatformLiveThreadHandles();
std::int64_t PlatformRunningThreads();

// Threads still inside the frames of their start routine. A thread leaves them
// before any wait sees it ended, because the start routine's code may belong to
// a library that is unloaded once the wait has returned.
std::int64_t PlatformThreadsInsideStartRoutine();
