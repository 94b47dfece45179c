// Automation of waits: a user sees a program stand still while it waits for a
// lock another process holds; an unattended run is told so instead.
#pragma once

// Called on the waiting thread just before AcquireFileLock starts to wait for
// the lock file at lockPath, once per wait.
using LockWaitObserver = void (*)(const char* lockPath, void* context);

// Registers the observer for the waits to come (null: none).
void AutomationSetLockWaitObserver(LockWaitObserver observer, void* context);
