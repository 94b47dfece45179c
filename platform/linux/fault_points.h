// Inside the platform library: where the test switches are consulted.
#pragma once

// Counts one allocation attempt; true when the armed switch says it must fail.
bool PlatformAllocationMustFail();

// Counts one thread-start attempt; true when it must fail.
bool PlatformThreadStartMustFail();
