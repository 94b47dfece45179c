#include <pthread.h>
#include <setjmp.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <unordered_set>

#include "fault_points.h"
#include "win32_threads.h"

namespace {

// Twice the original platform's default and about 20 times what an encoder
// worker needs; small enough that the C library keeps the stacks of a whole
// batch of 16 for the next batch instead of mapping fresh ones.
constexpr std::size_t kDefaultStackSize = 2u << 20;

// One started thread. Its handle points here. The record lives while either
// the thread runs or the handle is open (or a wait is looking at it), so that
// an ended thread stays waitable until CloseHandle.
struct ThreadRecord {
  ThreadStartRoutine start;
  void* argument;
  bool ended;
  unsigned exitCode;
  int references;
  // _endthreadex jumps back here, so that the thread leaves the start
  // routine's frames without unwinding them: a wait that has returned must
  // not find the thread still inside code of a library that may be unloaded.
  jmp_buf exitJump;
  unsigned endedWith;
};

// Process-wide state, never destroyed: a detached thread may still be ending
// while the process runs its exit handlers.
struct ThreadTable {
  std::mutex lock;
  std::condition_variable ended;
  std::unordered_set<ThreadRecord*> openHandles;
  std::int64_t running = 0;
};

ThreadTable& Table() {
  static auto* table = new ThreadTable();
  return *table;
}

std::atomic<unsigned> nextThreadId{1};
thread_local ThreadRecord* currentThread = nullptr;

// Threads inside the frames of their start routine (or of _endthreadex called
// from it). A thread leaves them before it is reported ended, so a wait that
// has returned sees none of its threads counted here.
std::atomic<std::int64_t> insideStartRoutine{0};

// With the table locked. Returns the record when its last reference went.
ThreadRecord* DropReference(ThreadRecord* record) {
  return --record->references == 0 ? record : nullptr;
}

void FinishThread(ThreadRecord* record, unsigned exitCode) {
  ThreadTable& table = Table();
  ThreadRecord* unused = nullptr;
  {
    std::lock_guard<std::mutex> guard(table.lock);
    record->ended = true;
    record->exitCode = exitCode;
    --table.running;
    unused = DropReference(record);
    table.ended.notify_all();
  }
  delete unused;
}

void* RunThread(void* argument) {
  auto* record = static_cast<ThreadRecord*>(argument);
  currentThread = record;
  insideStartRoutine.fetch_add(1);
  unsigned exitCode = 0;
  if (setjmp(record->exitJump) == 0) {
    exitCode = record->start(record->argument);
  } else {
    exitCode = record->endedWith;
  }
  insideStartRoutine.fetch_sub(1);
  currentThread = nullptr;
  FinishThread(record, exitCode);
  return nullptr;
}

std::size_t StackSizeFor(unsigned requested) {
  if (requested == 0) return kDefaultStackSize;
  std::size_t size = requested < PTHREAD_STACK_MIN ? PTHREAD_STACK_MIN : requested;
  const std::size_t page = 4096;
  return (size + page - 1) / page * page;
}

bool IsOpen(ThreadTable& table, HANDLE handle) {
  return table.openHandles.count(static_cast<ThreadRecord*>(handle)) != 0;
}

}  // namespace

std::uintptr_t _beginthreadex(void* /*security*/, unsigned stackSize, ThreadStartRoutine start, void* argument,
                              unsigned initFlag, unsigned* threadId) {
  if (start == nullptr || initFlag != 0) return 0;
  if (FaultPointFails(FaultPoint::threadStart)) return 0;

  auto* record = new (std::nothrow) ThreadRecord{start, argument, false, 0, 2, {}, 0};
  if (record == nullptr) return 0;

  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) {
    delete record;
    return 0;
  }
  int failed = pthread_attr_setstacksize(&attributes, StackSizeFor(stackSize));
  if (failed == 0) failed = pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);

  ThreadTable& table = Table();
  if (failed == 0) {
    std::lock_guard<std::mutex> guard(table.lock);
    table.openHandles.insert(record);
    ++table.running;
  }
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  // A web page without shared memory has one thread: the thread runs to its
  // end here, and its handle is waitable as one that has ended.
  if (failed == 0) RunThread(record);
#else
  pthread_t thread;
  if (failed == 0) failed = pthread_create(&thread, &attributes, RunThread, record);
#endif
  pthread_attr_destroy(&attributes);
  if (failed != 0) {
    {
      std::lock_guard<std::mutex> guard(table.lock);
      if (table.openHandles.erase(record) != 0) --table.running;
    }
    delete record;
    return 0;
  }
  if (threadId != nullptr) *threadId = nextThreadId.fetch_add(1);
  return reinterpret_cast<std::uintptr_t>(record);
}

void _endthreadex(unsigned exitCode) {
  ThreadRecord* record = currentThread;
  if (record == nullptr) return;
  record->endedWith = exitCode;
  longjmp(record->exitJump, 1);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || handles == nullptr) return WAIT_FAILED;
  ThreadTable& table = Table();
  std::unique_lock<std::mutex> lock(table.lock);
  for (DWORD i = 0; i < count; ++i) {
    if (!IsOpen(table, handles[i])) return WAIT_FAILED;
  }
  // Hold the records while waiting, so that a handle closed meanwhile
  // cannot take its record away under us.
  for (DWORD i = 0; i < count; ++i) ++static_cast<ThreadRecord*>(handles[i])->references;

  auto ready = [&]() -> DWORD {
    DWORD endedCount = 0;
    for (DWORD i = 0; i < count; ++i) {
      if (!static_cast<ThreadRecord*>(handles[i])->ended) continue;
      if (!waitAll) return WAIT_OBJECT_0 + i;
      ++endedCount;
    }
    return endedCount == count ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  DWORD result = ready();
  while (result == WAIT_TIMEOUT) {
    if (milliseconds == INFINITE) {
      table.ended.wait(lock);
    } else if (table.ended.wait_until(lock, deadline) == std::cv_status::timeout) {
      result = ready();
      break;
    }
    result = ready();
  }

  ThreadRecord* unused[MAXIMUM_WAIT_OBJECTS] = {};
  for (DWORD i = 0; i < count; ++i) unused[i] = DropReference(static_cast<ThreadRecord*>(handles[i]));
  lock.unlock();
  for (DWORD i = 0; i < count; ++i) delete unused[i];
  return result;
}

BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode) {
  ThreadTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  if (exitCode == nullptr || !IsOpen(table, thread)) return FALSE;
  const auto* record = static_cast<const ThreadRecord*>(thread);
  *exitCode = record->ended ? record->exitCode : STILL_ACTIVE;
  return TRUE;
}

BOOL CloseHandle(HANDLE handle) {
  ThreadTable& table = Table();
  ThreadRecord* unused = nullptr;
  {
    std::lock_guard<std::mutex> guard(table.lock);
    auto* record = static_cast<ThreadRecord*>(handle);
    if (table.openHandles.erase(record) == 0) return FALSE;
    unused = DropReference(record);
  }
  delete unused;
  return TRUE;
}

std::int64_t CountLiveThreadHandles() {
  ThreadTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  return static_cast<std::int64_t>(table.openHandles.size());
}

std::int64_t CountRunningThreads() {
  ThreadTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  return table.running;
}

std::int64_t CountThreadsInsideStartRoutine() { return insideStartRoutine.load(); }
