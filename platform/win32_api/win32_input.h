// Keyboard state and message boxes.
#pragma once

#include "win32_types.h"

using SHORT = std::int16_t;

constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;

// The key's state as the calling thread's input last left it: the high bit
// (a negative result) while it is down.
SHORT WINAPI GetKeyState(int virtualKey);

// Message box buttons and icons.
constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_ICONHAND = 0x00000010;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr UINT MB_ICONASTERISK = 0x00000040;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr UINT MB_ICONMASK = 0x000000F0;

// Shows a box and waits until it is closed; returns the button that closed it
// (IDOK for MB_OK). A null text or caption shows as empty; a null owner is a
// box of its own.
int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
// The same with wide-character text, which shows alike on every code page.
int WINAPI MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
