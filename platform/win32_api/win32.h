// The operating system calls and records that Brelvo uses, under their original
// names. On Linux they come from our own platform library; a Windows build would
// include <windows.h> here instead. Each concern has its own header.
#pragma once

#include "win32_clipboard.h"
#include "win32_dialog.h"
#include "win32_files.h"
#include "win32_gdi.h"
#include "win32_input.h"
#include "win32_memory.h"
#include "win32_module.h"
#include "win32_threads.h"
#include "win32_types.h"
#include "win32_window.h"
