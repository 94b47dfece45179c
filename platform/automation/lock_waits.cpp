// The observer of lock waits.
#include <atomic>

#include "automation_hooks.h"
#include "automation_waits.h"

namespace {

std::atomic<LockWaitObserver> registeredObserver{nullptr};
std::atomic<void*> registeredContext{nullptr};

}  // namespace

void AutomationSetLockWaitObserver(LockWaitObserver observer, void* context) {
  // Stored first, so a thread that loads the new observer cannot still read the previous context.
  registeredContext.store(context);
  registeredObserver.store(observer);
}

void ReportLockWait(const char* path) {
  // Loaded once, so a null registered meanwhile cannot come between the test and the call.
  const LockWaitObserver observer = registeredObserver.load();
  if (observer != nullptr) observer(path, registeredContext.load());
}
