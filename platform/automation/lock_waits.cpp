// The observer of lock waits.
#include <atomic>

#include "automation_hooks.h"
#include "automation_waits.h"

namespace {

// Keeps one observer of lock waits and a count of held locks in atomics, so that registering,
// reporting and reading take no mutex.
std::atomic<LockWaitObserver> registeredObserver{nullptr};
std::atomic<void*> registeredContext{nullptr};
// Lock-free, so a signal handler may read it.
std::atomic<int> heldLocks{0};
static_assert(std::atomic<int>::is_always_lock_free);

}  // namespace

void AutomationSetLockWaitObserver(LockWaitObserver observer, void* context) {
  // Stored before the observer, so that a thread which loads the new observer already finds its
  // context.
  registeredContext.store(context);
  registeredObserver.store(observer);
}

void ReportLockWait(const char* path) {
  const LockWaitObserver observer = registeredObserver.load();
  if (observer != nullptr) observer(path, registeredContext.load());
}

void ReportLockHeld(int change) { heldLocks.fetch_add(change); }

int AutomationHeldFileLocks() { return heldLocks.load(); }
