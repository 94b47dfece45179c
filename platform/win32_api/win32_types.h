// Basic types, handles and records shared by every part of the platform layer.
// Integers keep the widths of the 32-bit original; handles are native pointers.
#pragma once

#include <cstddef>
#include <cstdint>

// Calling conventions, written where the system's headers write them. 32-bit
// Windows has several and names them so; Linux has one, and they are empty.
#define WINAPI
#define CALLBACK
#define APIENTRY

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using LONG = std::int32_t;
using INT = std::int32_t;
using BOOL = std::int32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using INT_PTR = std::intptr_t;
using LPVOID = void*;
using LPSTR = char*;
using LPCSTR = const char*;
// Wide characters are the compiler's own; the platform reads them as code points.
using WCHAR = wchar_t;
using LPCWSTR = const WCHAR*;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

// Opaque handle types: distinct pointer types so that the compiler keeps them apart.
#define BRELVO_DECLARE_HANDLE(name) \
  struct name##__;                  \
  using name = name##__*
BRELVO_DECLARE_HANDLE(HWND);
BRELVO_DECLARE_HANDLE(HDC);
BRELVO_DECLARE_HANDLE(HINSTANCE);
BRELVO_DECLARE_HANDLE(HCURSOR);
BRELVO_DECLARE_HANDLE(HBRUSH);
BRELVO_DECLARE_HANDLE(HMENU);
BRELVO_DECLARE_HANDLE(HBITMAP);
#undef BRELVO_DECLARE_HANDLE

using HANDLE = void*;
using HGLOBAL = void*;
using HMODULE = HINSTANCE;
using HGDIOBJ = void*;

inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));

constexpr WORD LOWORD(std::uintptr_t value) { return static_cast<WORD>(value & 0xFFFF); }
constexpr WORD HIWORD(std::uintptr_t value) { return static_cast<WORD>((value >> 16) & 0xFFFF); }
constexpr DWORD MAKELONG(WORD low, WORD high) { return static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16); }
constexpr WPARAM MAKEWPARAM(WORD low, WORD high) { return MAKELONG(low, high); }
constexpr LPARAM MAKELPARAM(WORD low, WORD high) { return static_cast<LPARAM>(MAKELONG(low, high)); }

struct POINT {
  LONG x;
  LONG y;
};

struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};

#pragma pack(push, 2)
struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPINFOHEADER) == 40);

struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};
static_assert(sizeof(RGBQUAD) == 4);

struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};
static_assert(sizeof(BITMAPINFO) == 44);

constexpr DWORD BI_RGB = 0;
