// Threads started and ended through the runtime calls, the wait for all, and
// the thread-start switch.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <thread>

#include "test_switches.h"
#include "win32.h"

namespace {

// Starts threads through the runtime call, waits on their handles and checks exit codes, refusals
// and the platform's thread counters. Start casts the integer result to a HANDLE, so a refused
// start reads as null. Bodies receive a pointer into the test's own stack frame, so a test has to
// wait for its threads before those variables go. Where timing matters, atomics hold a body until
// the test lets it end. TearDown then expects no open handle and no running thread, so each test
// closes what it started.
HANDLE Start(ThreadStartRoutine body, void* argument, unsigned* id = nullptr) {
  return reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, body, argument, 0, id));
}

// The counters are compared with 0, not with an earlier reading, so a handle leaked by an earlier
// test in the same process shows here too.
void ExpectNothingLeftOpen() {
  EXPECT_EQ(PlatformLiveThreadHandles(), 0);
  EXPECT_EQ(PlatformRunningThreads(), 0);
  EXPECT_EQ(PlatformThreadsInsideStartRoutine(), 0);
}

class Threads : public ::testing::Test {
 protected:
  void TearDown() override {
    // Comes first so that a failing check below cannot leave a fault armed for the next test.
    PlatformResetFaults();
    ExpectNothingLeftOpen();
  }
};

// Reads the variable when the thread runs, not when it is started, so the variable has to outlive
// the thread.
unsigned ReturnArgument(void* argument) { return *static_cast<unsigned*>(argument); }

struct EndInside {
  unsigned code;
  // Stays 0 as long as _endthreadex does not come back to its caller.
  std::atomic<int> reachedAfterEnd{0};
};

unsigned EndFromInside(void* argument) {
  auto* job = static_cast<EndInside*>(argument);
  _endthreadex(job->code);
  job->reachedAfterEnd = 1;
  // Differs from the 7 the test puts in code, so falling through to this return would show in the
  // exit code as well as in the flag.
  return 99;
}

TEST_F(Threads, ExitCodeComesFromTheReturnOrFromEndingInside) {
  unsigned returned = 42;
  HANDLE byReturn = Start(ReturnArgument, &returned);
  EndInside job{7};
  HANDLE byEnd = Start(EndFromInside, &job);
  ASSERT_NE(byReturn, nullptr);
  ASSERT_NE(byEnd, nullptr);

  const HANDLE both[] = {byReturn, byEnd};
  // The exit codes are final only once both threads have ended, so the wait comes before they are
  // read.
  ASSERT_EQ(WaitForMultipleObjects(2, both, TRUE, INFINITE), WAIT_OBJECT_0);
  DWORD code = 0;
  ASSERT_EQ(GetExitCodeThread(byReturn, &code), TRUE);
  EXPECT_EQ(code, 42u);
  ASSERT_EQ(GetExitCodeThread(byEnd, &code), TRUE);
  EXPECT_EQ(code, 7u);
  EXPECT_EQ(job.reachedAfterEnd.load(), 0) << "_endthreadex returned into the body";
  EXPECT_EQ(PlatformRunningThreads(), 0);

  // Ended threads stay waitable until their handles are closed.
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(CloseHandle(byReturn), TRUE);
  EXPECT_EQ(CloseHandle(byEnd), TRUE);
  // A handle closes once; the second close and a later wait on it are both refused.
  EXPECT_EQ(CloseHandle(byEnd), FALSE);
  EXPECT_EQ(WaitForMultipleObjects(1, &byEnd, TRUE, INFINITE), WAIT_FAILED);
}

// A body that says it is inside, then waits until the test lets it end,
// through _endthreadex or by returning.
struct HeldInside {
  // Picks the way out. Both ways give exit code 5, so the test can expect the same result from
  // each.
  bool endInside;
  std::atomic<int> entered{0};
  std::atomic<int> open{0};
};

unsigned HoldInside(void* argument) {
  auto* held = static_cast<HeldInside*>(argument);
  // Set from within the body, so once the test sees it the thread is certainly inside its start
  // routine.
  held->entered = 1;
  while (held->open.load() == 0) std::this_thread::yield();
  if (held->endInside) _endthreadex(5);
  return 5;
}

// The start routine's code may belong to a library that its caller unloads
// once the wait has returned: by then the thread must have left its frames,
// also when it ended itself from inside them.
TEST_F(Threads, AThreadSeenEndedHasLeftItsStartRoutine) {
  for (bool endInside : {true, false}) {
    SCOPED_TRACE(endInside ? "ended from inside" : "returned");
    // Lives for one round only, and the thread reads it until it ends, so the wait below has to
    // finish before the round does.
    HeldInside held{endInside};
    HANDLE thread = Start(HoldInside, &held);
    ASSERT_NE(thread, nullptr);
    while (held.entered.load() == 0) std::this_thread::yield();
    // The body spins until open is set, so this count cannot have dropped back to 0 yet.
    EXPECT_EQ(PlatformThreadsInsideStartRoutine(), 1);
    held.open = 1;
    ASSERT_EQ(WaitForMultipleObjects(1, &thread, TRUE, INFINITE), WAIT_OBJECT_0);
    // Read once, with no retry: the thread has to be out of its routine before the wait returns,
    // not shortly after.
    EXPECT_EQ(PlatformThreadsInsideStartRoutine(), 0);
    DWORD code = 0;
    EXPECT_EQ(GetExitCodeThread(thread, &code), TRUE);
    EXPECT_EQ(code, 5u);
    EXPECT_EQ(CloseHandle(thread), TRUE);
  }
}

TEST_F(Threads, EndingAThreadNotStartedHereDoesNothing) {
  // If this ended the calling thread, the line below would not be reached.
  _endthreadex(3);
  SUCCEED() << "the test's own thread goes on";
}

// Workers held at a gate until the test opens it, so the test decides which
// of them have ended when it waits.
struct GatedWorker {
  std::atomic<int> open{0};
  // One counter shared by all the workers of a test, while each has a gate of its own.
  std::atomic<int>* finished;
};

unsigned WaitAtGate(void* argument) {
  auto* worker = static_cast<GatedWorker*>(argument);
  while (worker->open.load() == 0) std::this_thread::yield();
  // Counted just before the return, so a full count alone does not prove that the threads have
  // ended; only the wait does.
  worker->finished->fetch_add(1);
  return 0;
}

TEST_F(Threads, WaitForAllReturnsOnlyOnceEveryThreadHasEnded) {
  constexpr int kCount = 16;
  std::atomic<int> finished{0};
  std::array<GatedWorker, kCount> workers;
  std::array<HANDLE, kCount> handles{};
  std::array<unsigned, kCount> ids{};
  for (int k = 0; k < kCount; ++k) {
    workers[k].finished = &finished;
    handles[k] = Start(WaitAtGate, &workers[k], &ids[k]);
    ASSERT_NE(handles[k], nullptr);
  }
  // All workers are still held at their gates, so no id can have been freed and given out again.
  for (int k = 1; k < kCount; ++k) EXPECT_NE(ids[k], ids[0]);
  EXPECT_EQ(PlatformLiveThreadHandles(), kCount);

  // Opens gates 0 to 14 and leaves worker 15 held.
  for (int k = 0; k < kCount - 1; ++k) workers[k].open = 1;
  // One is still held: a poll must not report all done, a wait-any reports an
  // ended one.
  EXPECT_EQ(WaitForMultipleObjects(kCount, handles.data(), TRUE, 0), WAIT_TIMEOUT);
  const DWORD any = WaitForMultipleObjects(1, &handles[kCount - 1], FALSE, 0);
  EXPECT_EQ(any, WAIT_TIMEOUT);
  // Waits without limit because the opened workers may not have ended yet, and a poll could time
  // out.
  const DWORD first = WaitForMultipleObjects(kCount, handles.data(), FALSE, INFINITE);
  // The result is the index of an ended thread, so it has to be 0 to 14; 15 would name the held
  // worker.
  EXPECT_LT(first, WAIT_OBJECT_0 + kCount - 1);

  workers[kCount - 1].open = 1;
  ASSERT_EQ(WaitForMultipleObjects(kCount, handles.data(), TRUE, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(finished.load(), kCount);
  for (HANDLE handle : handles) EXPECT_EQ(CloseHandle(handle), TRUE);
}

TEST_F(Threads, BadWaitsAndStartsAreRefused) {
  unsigned code = 0;
  HANDLE live = Start(ReturnArgument, &code);
  ASSERT_NE(live, nullptr);
  int notAThread = 0;
  const HANDLE withNull[] = {live, nullptr};
  const HANDLE withForeign[] = {live, &notAThread};
  // One handle more than a wait accepts. The same live handle fills each slot, so only the count
  // can be the reason for the refusal, and the full wait below shows that repeats are accepted.
  std::array<HANDLE, MAXIMUM_WAIT_OBJECTS + 1> tooMany;
  tooMany.fill(live);

  EXPECT_EQ(WaitForMultipleObjects(0, &live, TRUE, INFINITE), WAIT_FAILED);
  EXPECT_EQ(WaitForMultipleObjects(1, nullptr, TRUE, INFINITE), WAIT_FAILED);
  // The first handle is good in this call and the next, so a single bad entry is enough to refuse
  // the whole wait.
  EXPECT_EQ(WaitForMultipleObjects(2, withNull, TRUE, INFINITE), WAIT_FAILED);
  EXPECT_EQ(WaitForMultipleObjects(2, withForeign, TRUE, INFINITE), WAIT_FAILED);
  EXPECT_EQ(WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS + 1, tooMany.data(), TRUE, INFINITE), WAIT_FAILED);
  EXPECT_EQ(WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS, tooMany.data(), TRUE, INFINITE), WAIT_OBJECT_0);
  DWORD exitCode = 0;
  EXPECT_EQ(GetExitCodeThread(&notAThread, &exitCode), FALSE);
  EXPECT_EQ(CloseHandle(&notAThread), FALSE);
  EXPECT_EQ(CloseHandle(nullptr), FALSE);
  EXPECT_EQ(CloseHandle(live), TRUE);

  EXPECT_EQ(_beginthreadex(nullptr, 0, nullptr, nullptr, 0, nullptr), 0u);
  constexpr unsigned kCreateSuspended = 4;
  // A suspended start is refused with 0 instead of running the body at once.
  EXPECT_EQ(_beginthreadex(nullptr, 0, ReturnArgument, &code, kCreateSuspended, nullptr), 0u);
}

// The encoder keeps about 105 KB of state in a worker's frame; the default
// stack must hold several times that, and any requested size must start.
unsigned UseLargeFrame(void* argument) {
  // volatile keeps the compiler from dropping the writes, and with them the frame that the test is
  // about.
  volatile std::uint8_t frame[1 << 20];
  // One write every 4096 bytes touches the frame along its whole length. Each index is a multiple
  // of 4096, so its low byte, the value stored, is 0.
  for (std::size_t i = 0; i < sizeof(frame); i += 4096) frame[i] = static_cast<std::uint8_t>(i);
  *static_cast<unsigned*>(argument) = frame[4096];
  return 0;
}

TEST_F(Threads, StacksHoldAMegabyteFrameAndOddSizesAreRounded) {
  struct Case {
    unsigned stackSize;
    ThreadStartRoutine body;
    unsigned expected;
  };
  unsigned code = 5;
  const Case cases[] = {
      {0, UseLargeFrame, 4096 & 0xFF},
      {4u << 20, UseLargeFrame, 4096 & 0xFF},
      {1, ReturnArgument, 5},      // below the system's least stack
      {70001, ReturnArgument, 5},  // not a whole number of pages
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stackSize);
    // A fresh 5 for each case, because UseLargeFrame overwrites it with 0; that change proves the
    // body ran.
    unsigned seen = code;
    HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, c.stackSize, c.body, &seen, 0, nullptr));
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(WaitForMultipleObjects(1, &thread, TRUE, INFINITE), WAIT_OBJECT_0);
    DWORD exitCode = 0;
    GetExitCodeThread(thread, &exitCode);
    // ReturnArgument reports through the exit code and UseLargeFrame through its argument, so the
    // value compared depends on the body.
    EXPECT_EQ(c.body == ReturnArgument ? exitCode : seen, c.expected);
    CloseHandle(thread);
  }
}

TEST_F(Threads, OnlyTheKthThreadStartFails) {
  constexpr int kCount = 4;
  for (std::uint32_t k = 1; k <= kCount; ++k) {
    SCOPED_TRACE(k);
    // Also restarts the start count, so each round ends at 4. With k = 2 the start at i = 1 gives
    // null and the other three fill started[0] to started[2].
    PlatformFailThreadStart(k);
    std::array<unsigned, kCount> codes{};
    std::array<HANDLE, kCount> started{};
    DWORD startedCount = 0;
    for (int i = 0; i < kCount; ++i) {
      HANDLE thread = Start(ReturnArgument, &codes[i]);
      EXPECT_EQ(thread == nullptr, static_cast<std::uint32_t>(i + 1) == k) << "start " << i;
      // Packed without gaps, since a null among the handles would make the wait below fail.
      if (thread != nullptr) started[startedCount++] = thread;
    }
    EXPECT_EQ(PlatformThreadStartCount(), static_cast<std::uint32_t>(kCount));
    EXPECT_EQ(PlatformThreadStartFaultTaken(), 1);
    ASSERT_EQ(startedCount, static_cast<DWORD>(kCount - 1));
    ASSERT_EQ(WaitForMultipleObjects(startedCount, started.data(), TRUE, INFINITE), WAIT_OBJECT_0);
    for (DWORD i = 0; i < startedCount; ++i) CloseHandle(started[i]);
  }
}

// Workers allocate at the same time; exactly one of them must get the fault.
unsigned AllocateOnce(void* argument) {
  *static_cast<HGLOBAL*>(argument) = GlobalAlloc(GHND, 64);
  return 0;
}

TEST_F(Threads, AllocationSwitchFailsExactlyOneOfConcurrentAllocations) {
  constexpr int kCount = 16;
  std::array<HGLOBAL, kCount> blocks{};
  std::array<HANDLE, kCount> handles{};
  PlatformFailAllocation(5);
  for (int k = 0; k < kCount; ++k) {
    // Each worker writes only its own slot, and the slots are read after the wait, so no lock is
    // needed.
    handles[k] = Start(AllocateOnce, &blocks[k]);
    ASSERT_NE(handles[k], nullptr);
  }
  ASSERT_EQ(WaitForMultipleObjects(kCount, handles.data(), TRUE, INFINITE), WAIT_OBJECT_0);
  int failed = 0;
  // Which worker makes the fifth allocation depends on scheduling, so the nulls are counted and no
  // particular slot is expected.
  for (HGLOBAL block : blocks) failed += block == nullptr ? 1 : 0;
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(PlatformAllocationCount(), static_cast<std::uint32_t>(kCount));
  for (int k = 0; k < kCount; ++k) {
    GlobalFree(blocks[k]);
    CloseHandle(handles[k]);
  }
  EXPECT_EQ(PlatformLiveGlobalBlocks(), 0);
}

}  // namespace
