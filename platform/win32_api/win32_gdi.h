// Drawing: memory drawing contexts, device-independent bitmap sections, the
// stretching blit from packed bitmaps, and filling with system colours.
// Drawing contexts are memory contexts only; their coordinates have the origin
// at the top-left corner of the selected bitmap, whatever its row order.
#pragma once

#include "win32_types.h"

using COLORREF = DWORD;

// 0x00BBGGRR, as the platform keeps colours.
constexpr COLORREF RGB(BYTE red, BYTE green, BYTE blue) {
  return static_cast<COLORREF>(red) | (static_cast<COLORREF>(green) << 8) | (static_cast<COLORREF>(blue) << 16);
}
constexpr BYTE GetRValue(COLORREF colour) { return static_cast<BYTE>(colour & 0xFF); }
constexpr BYTE GetGValue(COLORREF colour) { return static_cast<BYTE>((colour >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF colour) { return static_cast<BYTE>((colour >> 16) & 0xFF); }

// What GetObjectA reports of a bitmap. For a section, bmBits is its pixel
// memory and bmWidthBytes its row stride (a multiple of 4).
struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
};

// What GetObjectA reports of a section when asked for this much: the bitmap,
// the header it was made from (biHeight keeps its sign, biSizeImage is filled).
struct DIBSECTION {
  BITMAP dsBm;
  BITMAPINFOHEADER dsBmih;
  DWORD dsBitfields[3];
  HANDLE dshSection;
  DWORD dsOffset;
};

// Colour tables hold RGBQUADs.
constexpr UINT DIB_RGB_COLORS = 0;
// The only raster operation: source copied over destination.
constexpr DWORD SRCCOPY = 0x00CC0020;

// System colours of GetSysColor; (HBRUSH)(index + 1) is the brush of that colour.
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;

// The colour of a system colour index, or 0 for an unknown index.
DWORD WINAPI GetSysColor(int index);

// A memory drawing context. Only the null reference (the screen) is taken.
// The new context holds a 1 by 1 stock bitmap until another is selected.
// Returns null when the reference is not null or the context cannot be had.
HDC WINAPI CreateCompatibleDC(HDC reference);

// Deletes the context; the bitmap selected into it stays and is free again.
BOOL WINAPI DeleteDC(HDC dc);

// A section of biWidth x |biHeight| pixels at 24 or 32 bits per pixel, BI_RGB,
// rows bottom-up for a positive biHeight, top-down for a negative one; each row
// padded to 4 bytes. The pixels start out zero and *bits points at them. The
// context, the section handle and the offset are accepted for the original's
// sake and must be null, null and 0. Returns null (and *bits null) on a header
// it does not take, a section over 256 MiB, or no memory.
HBITMAP WINAPI CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);

// Selects a bitmap into a context and returns the one it held, or null when
// either handle is not live or the bitmap is selected into another context.
HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object);

// Deletes a bitmap. Refused (FALSE) while it is selected into a context; a
// stock bitmap is never deleted.
BOOL WINAPI DeleteObject(HGDIOBJ object);

// Drawing is never batched here; kept for the original's order of calls.
BOOL WINAPI GdiFlush();

// Fills out with a BITMAP (size at least sizeof(BITMAP)) or a DIBSECTION (size
// at least sizeof(DIBSECTION), sections only) and returns the bytes written, or
// 0 for an object that is not a live bitmap or too small a size. A null out
// returns the size that would be written.
int WINAPI GetObjectA(HGDIOBJ object, int size, LPVOID out);

// Copies the source rectangle of a packed bitmap (1 bit with a two-colour
// table, or 24 bits; rows bottom-up for a positive biHeight) onto the
// destination rectangle of the bitmap selected into dc, nearest source pixel per
// destination pixel. The source y counts from the first stored row: from the
// bottom for a bottom-up source. Destination pixels outside the selected
// bitmap, and those whose source pixel lies outside the source, are left
// alone. Mirroring (negative sizes), other raster operations and other colour
// usages are not taken. Returns srcHeight, or 0 when nothing could be drawn for
// a refused argument.
int WINAPI StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                         int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);

// Fills the rectangle (right and bottom excluded), clipped to the selected
// bitmap, with a system colour brush (HBRUSH)(index + 1). Returns 0 for any
// other brush or a context without a section.
int WINAPI FillRect(HDC dc, const RECT* rect, HBRUSH brush);
