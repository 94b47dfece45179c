// Automation of waits: a user sees a program stand still while it waits for a
// lock another process holds; an unattended run is told so instead.
#pragma once

// Called on the waiting thread just before AcquireFileLock starts to wait for
// the lock file at lockPath, once per wait.
using LockWaitObserver = void (*)(const char* lockPath, void* context);

// Registers the observer for the waits to come (null: none).
void AutomationSetLockWaitObserver(LockWaitObserver observer, void* context);

// How many locks AcquireFileLock has given this process that are not released
// yet. Safe to call from a signal handler: a run that is ended by a signal
// removes the temporary files beside a lock it holds, and no others.
int AutomationHeldFileLocks();
