// The switches behind the fault points, in the tests' build of the platform
// library only.
#include "test_switches.h"

#include <atomic>

#include "fault_points.h"
#include "test_probes.h"

namespace {

// One switch: the attempt number that must fail (0 = none) and the attempts so
// far. Workers allocate at the same time, so the count is atomic; which of
// them gets the k-th number is up to the scheduler, but exactly one does.
struct FaultSwitch {
  std::atomic<std::uint32_t> failAt{0};
  std::atomic<std::uint32_t> attempts{0};
  std::atomic<std::int32_t> taken{0};
};

FaultSwitch allocationSwitch;
FaultSwitch threadStartSwitch;
FaultSwitch fileCallSwitch;
std::atomic<int> armedFileCall{0};
std::atomic<bool> openClipboardFails{false};

void Arm(FaultSwitch& fault, std::uint32_t k) {
  fault.failAt.store(k);
  fault.attempts.store(0);
  fault.taken.store(0);
}

bool MustFail(FaultSwitch& fault) {
  const std::uint32_t attempt = fault.attempts.fetch_add(1) + 1;
  const std::uint32_t failAt = fault.failAt.load();
  if (failAt == 0 || attempt != failAt) return false;
  fault.taken.store(1);
  return true;
}

bool FileCallMustFail(PlatformFileCall call) {
  if (armedFileCall.load() != static_cast<int>(call)) return false;
  return MustFail(fileCallSwitch);
}

}  // namespace

bool FaultPointFails(FaultPoint point) {
  switch (point) {
    case FaultPoint::allocation: return MustFail(allocationSwitch);
    case FaultPoint::threadStart: return MustFail(threadStartSwitch);
    case FaultPoint::fileCreate: return FileCallMustFail(PlatformFileCall::create);
    case FaultPoint::fileWrite: return FileCallMustFail(PlatformFileCall::write);
    case FaultPoint::fileFlush: return FileCallMustFail(PlatformFileCall::flush);
    case FaultPoint::fileClose: return FileCallMustFail(PlatformFileCall::close);
    case FaultPoint::fileRename: return FileCallMustFail(PlatformFileCall::rename);
    case FaultPoint::openClipboard: return openClipboardFails.load();
  }
  return false;
}

void PlatformFailAllocation(std::uint32_t k) { Arm(allocationSwitch, k); }
void PlatformFailThreadStart(std::uint32_t k) { Arm(threadStartSwitch, k); }

void PlatformFailFileCall(PlatformFileCall call, std::uint32_t k) {
  armedFileCall.store(static_cast<int>(call));
  Arm(fileCallSwitch, k);
}

void PlatformFailOpenClipboard(bool fail) { openClipboardFails.store(fail); }

void PlatformResetFaults() {
  Arm(allocationSwitch, 0);
  Arm(threadStartSwitch, 0);
  Arm(fileCallSwitch, 0);
}

std::uint32_t PlatformAllocationCount() { return allocationSwitch.attempts.load(); }
std::uint32_t PlatformThreadStartCount() { return threadStartSwitch.attempts.load(); }
std::int32_t PlatformAllocationFaultTaken() { return allocationSwitch.taken.load(); }
std::int32_t PlatformThreadStartFaultTaken() { return threadStartSwitch.taken.load(); }
std::int32_t PlatformFileCallFaultTaken() { return fileCallSwitch.taken.load(); }
