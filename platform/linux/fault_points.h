// Inside the platform library: where the test switches are consulted.
#pragma once

#include "test_switches.h"

// Counts one allocation attempt; true when the armed switch says it must fail.
bool PlatformAllocationMustFail();

// Counts one thread-start attempt; true when it must fail.
bool PlatformThreadStartMustFail();

// Counts one file call of that kind; true when it must fail.
bool PlatformFileCallMustFail(PlatformFileCall call);

// Tells the registered observer, if any, that a lock call is about to wait for
// the lock file at path.
void PlatformReportLockWait(const char* path);
