// The call of the host's row function.
#pragma once

#include <cstdint>

#include "interface/host_interface.h"

// Calls fetchRow(y, first, last, row, reserved) and returns its result. The
// host interface does not say which calling convention the row function has:
// on 32-bit Windows the call works with either __stdcall (the callee pops the
// arguments) or __cdecl (the caller does), because the call site puts the stack
// pointer back itself afterwards.
std::int32_t CallFetchRow(FetchRowFunction fetchRow, std::int32_t y, std::int32_t first, std::int32_t last,
                          std::uint8_t* row, std::int32_t reserved);
