// Module resources: dialog templates, cursors and the version record, kept as
// constant data in the module that owns them. There is no resource section on
// Linux, so a module registers its table with the platform when it is loaded
// (and withdraws it before it is unloaded); DialogBoxParamA and LoadCursorA then
// find a resource by the module handle and the resource's number.
#pragma once

#include <cstddef>
#include <cstdint>

#include "win32_types.h"

// Resource kinds, with the numbers the original gives them.
constexpr WORD RT_CURSOR = 1;
constexpr WORD RT_DIALOG = 5;
constexpr WORD RT_GROUP_CURSOR = 12;
constexpr WORD RT_VERSION = 16;

// One control of a dialog template. Rectangles are in dialog units.
struct DialogItemTemplate {
  int id;
  LPCSTR className;  // "BUTTON", "EDIT", "STATIC", "SCROLLBAR", "COMBOBOX"
  LPCSTR caption;
  DWORD style;
  DWORD exStyle;
  short x;
  short y;
  short cx;
  short cy;
};

// A dialog template: the dialog's own record and its controls in tab order.
struct DialogTemplate {
  LPCSTR caption;
  DWORD style;
  DWORD exStyle;
  short x;
  short y;
  short cx;
  short cy;
  LPCSTR fontName;  // with DS_SETFONT
  WORD pointSize;
  WORD weight;
  BYTE italic;
  BYTE charset;
  const DialogItemTemplate* items;
  WORD itemCount;
};

// A cursor image: 16 colours, 4 bits per pixel, and a transparency mask.
// Rows run top-down; pixel x of a row is in the high nibble of byte x / 2 when x
// is even. A set mask bit (most significant bit first) leaves the screen
// showing through.
struct CursorTemplate {
  WORD width;
  WORD height;
  WORD hotSpotX;
  WORD hotSpotY;
  std::uint32_t palette[16];  // 0x00RRGGBB
  const BYTE* pixels;         // height rows of width / 2 bytes
  const BYTE* mask;           // height rows of width / 8 bytes
};

// The version record of a module: numbers and the string table entries.
struct VersionTemplate {
  WORD fileVersion[4];
  WORD productVersion[4];
  LPCSTR companyName;
  LPCSTR fileDescription;
  LPCSTR fileVersionText;
  LPCSTR internalName;
  LPCSTR legalCopyright;
  LPCSTR originalFilename;
  LPCSTR productName;
  LPCSTR productVersionText;
};

struct ResourceEntry {
  WORD type;  // RT_*
  WORD id;
  const void* data;  // DialogTemplate, CursorTemplate or VersionTemplate
};

// Makes the table the resources of `module` (replacing an earlier table).
// Returns 0 for a null module or table.
int RegisterModuleResources(HINSTANCE module, const ResourceEntry* entries, std::size_t count);

// Withdraws the module's table; handles of its cursors stop being valid.
void UnregisterModuleResources(HINSTANCE module);

// The data of a resource, or null. name is a MAKEINTRESOURCE number.
const void* FindModuleResource(HINSTANCE module, WORD type, LPCSTR name);
