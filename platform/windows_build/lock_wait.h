// Waiting for a lock that another process holds, on a thread whose windows
// must go on answering.
#pragma once

#include "win32.h"

enum class LockWaitEnd { locked, cancelled, failed };

// Takes the exclusive lock of the open file, waiting while another process
// holds it. Meanwhile the calling thread keeps dispatching its messages, the
// window that was active is disabled (as a modal window's owner is), and after
// a short moment a small window says which folder the run waits for and offers
// Cancel. On failed, *error holds the system's error code.
LockWaitEnd WaitForFileLock(HANDLE file, const wchar_t* folder, DWORD* error);
