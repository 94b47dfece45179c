#include "wide_path.h"

#include <cwchar>

namespace {

// What lifts the MAX_PATH limit of a full path: "\\?\C:\..." for a drive,
// "\\?\UNC\server\share\..." for a share.
constexpr wchar_t kLongPrefix[] = L"\\\\?\\";
constexpr wchar_t kLongUncPrefix[] = L"\\\\?\\UNC";

bool IsDrivePath(const wchar_t* path) {
  return ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')) && path[1] == L':' &&
         path[2] == L'\\';
}

bool IsPlainUncPath(const wchar_t* path) {
  return path[0] == L'\\' && path[1] == L'\\' && path[2] != L'?' && path[2] != L'.';
}

}  // namespace

WidePath::WidePath(const char* path) {
  if (path == nullptr) return;
  const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, nullptr, 0);
  if (units <= 0) return;
  // Room for the longer prefix in front, whichever is needed.
  const int prefixRoom = static_cast<int>(sizeof kLongUncPrefix / sizeof(wchar_t));
  wchar_t* buffer =
      static_cast<wchar_t*>(HeapAlloc(GetProcessHeap(), 0, static_cast<SIZE_T>(units + prefixRoom) * sizeof(wchar_t)));
  if (buffer == nullptr) return;
  wchar_t* plain = buffer + prefixRoom;
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, plain, units) != units) {
    HeapFree(GetProcessHeap(), 0, buffer);
    return;
  }
  const int length = units - 1;
  if (length >= MAX_PATH && IsDrivePath(plain)) {
    const std::size_t prefix = sizeof kLongPrefix / sizeof(wchar_t) - 1;
    plain -= prefix;
    std::wmemcpy(plain, kLongPrefix, prefix);
  } else if (length >= MAX_PATH && IsPlainUncPath(plain)) {
    // "\\server" keeps one of its backslashes: "\\?\UNC" + "\server".
    const std::size_t prefix = sizeof kLongUncPrefix / sizeof(wchar_t) - 1;
    plain += 1;
    plain -= prefix;
    std::wmemcpy(plain, kLongUncPrefix, prefix);
  }
  // The text may start inside the block; the block itself is what is freed.
  std::wmemmove(buffer, plain, std::wcslen(plain) + 1);
  text = buffer;
}

WidePath::~WidePath() {
  if (text != nullptr) HeapFree(GetProcessHeap(), 0, text);
}

DWORD Utf8FromWide(const wchar_t* text, DWORD length, char* buffer, DWORD size) {
  if (text == nullptr || buffer == nullptr || size == 0) return 0;
  if (length == 0) {
    buffer[0] = '\0';
    return 0;
  }
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  if (bytes <= 0 || static_cast<DWORD>(bytes) >= size) return 0;
  if (WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), buffer, bytes, nullptr, nullptr) != bytes) {
    return 0;
  }
  buffer[bytes] = '\0';
  return static_cast<DWORD>(bytes);
}
