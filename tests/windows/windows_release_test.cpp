// The Windows release as a user downloads it: the ZIP that scripts/release-windows
// packs, the stripped DLL in it and the debug file kept beside it, the PE
// header's time stamps and the lowest system it says it runs on, and the calls
// it imports, each of which that system has.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "pe_file.h"
#include "support/scratch_directory.h"
#include "tool_output.h"

namespace {

using windows_test::Lines;
using windows_test::ImportedCalls;
using windows_test::Objdump;
using windows_test::Quoted;
using windows_test::ToolOutput;

// The CRC-32 that a debug link holds (the one of zlib and ZIP).
std::uint32_t Crc32(const std::vector<std::uint8_t>& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::uint8_t byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

const std::string kZipFolder = std::string("brelvo-") + BRELVO_VERSION + "-win32/";

std::vector<std::uint8_t> ZipEntry(const std::string& name) {
  const std::string text = ToolOutput(std::string("unzip -p ").append(Quoted(BRELVO_RELEASE_ZIP)).append(" ").append(
      Quoted(kZipFolder + name)));
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

// What a user unpacks: one folder with the DLL, the README and the licences
// and notices of the code built into the DLL, nothing else.
TEST(WindowsRelease, TheZipHoldsTheStrippedDllTheReadmeAndTheLicences) {
  ASSERT_TRUE(std::filesystem::is_regular_file(BRELVO_RELEASE_ZIP))
      << BRELVO_RELEASE_ZIP << " is missing (bash scripts/release-windows)";
  const std::vector<std::string> names = Lines(ToolOutput(std::string("unzip -Z1 ").append(Quoted(BRELVO_RELEASE_ZIP))));
  EXPECT_EQ(names, (std::vector<std::string>{kZipFolder + "README.txt", kZipFolder + "LICENSE.txt",
                                              kZipFolder + "LICENSE-libjpeg-turbo.txt", kZipFolder + "README-ijg.txt",
                                              kZipFolder + "LICENSE-mingw-w64.txt", kZipFolder + "brelvo.dll"}));
  struct Notice {
    const char* entry;
    std::vector<std::string> says;
  };
  const Notice notices[] = {
      {"LICENSE.txt", {"MIT License"}},
      // libjpeg-turbo's licence refers to README.ijg for the IJG's terms.
      {"LICENSE-libjpeg-turbo.txt", {"Independent JPEG Group", "README.ijg"}},
      {"README-ijg.txt", {"Independent JPEG Group", "LEGAL ISSUES"}},
      // gdtoa and mingw_pformat of the MinGW-w64 runtime, linked in.
      {"LICENSE-mingw-w64.txt",
       {"gdtoa", "mingw_pformat", "Lucent Technologies", "David M. Gay", "Keith Marshall"}},
  };
  for (const Notice& notice : notices) {
    const std::vector<std::uint8_t> bytes = ZipEntry(notice.entry);
    const std::string text(bytes.begin(), bytes.end());
    for (const std::string& words : notice.says) EXPECT_NE(text.find(words), std::string::npos) << notice.entry << ": " << words;
  }
  const std::vector<std::uint8_t> dll = ZipEntry("brelvo.dll");
  EXPECT_TRUE(dll == ReadWholeFile(BRELVO_WINDOWS_DLL)) << "the ZIP's DLL is not the built one";
  // Every entry is checked by its CRC on the way out.
  EXPECT_NE(ToolOutput(std::string("unzip -tq ").append(Quoted(BRELVO_RELEASE_ZIP))).find("No errors"), std::string::npos);
}

// The lowest system the DLL runs on, as the PE header gives it and as the
// README says it in either language.
struct SystemName {
  std::uint16_t major, minor;
  const char* name;
};
constexpr SystemName kSystems[] = {{5, 0, "Windows 2000"}, {5, 1, "Windows XP"}, {6, 0, "Windows Vista"},
                                   {6, 1, "Windows 7"},    {6, 2, "Windows 8"},  {10, 0, "Windows 10"}};

TEST(WindowsRelease, TheReadmeSaysInJapaneseAndEnglishWhatTheDllIsAndWhereItsFilesGo) {
  const std::vector<std::uint8_t> bytes = ZipEntry("README.txt");
  ASSERT_GT(bytes.size(), 3u);
  // UTF-8 that Notepad of every Windows reads as such: a byte order mark and
  // CRLF line ends.
  EXPECT_TRUE(bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n') {
      ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << "a bare LF at byte " << i;
    }
  }
  const std::string text(bytes.begin() + 3, bytes.end());
  EXPECT_NE(text.find(std::string("Brelvo ") + BRELVO_VERSION), std::string::npos);
  EXPECT_EQ(text.find('@'), std::string::npos) << "a placeholder was left";
  const char* const says[] = {
      // Japanese: installing, removing, the filter folder, the files beside it.
      "インストール", "アンインストール", "フィルタフォルダ", "同じフォルダ",
      // English.
      "Installing", "Removing it", "filter folder", "beside brelvo.dll",
      // Both.
      "brelvo.dat", "TEMP.jpg", "brelvo.lck",
      // What the options mean, with the Japanese term for each label.
      "Progressive          プログレッシブ", "Grayscale            グレースケール", "Protect              JPEG に",
      "Protect              put the comment", "Divide ... Blocks      分割数", "Divide ... Blocks      how many",
      "「OVER」", "\"OVER\" means", "MAX:a (Single Module:b)", "L / M / Q / H        誤り訂正レベル",
      // The sheet takes the clipboard's place; the failure box's words in English.
      "このシートに置き換わります", "it replaces whatever the clipboard held",
      "なんか失敗              「何かが失敗した」", "Japanese for \"something failed\"",
      // Who reads the sheet, and what removal leaves behind.
      "brelvo-read", "web reader page", "VirtualStore",
      // The sentence the IJG's licence asks the documentation for.
      "このソフトウェアの一部は Independent JPEG Group の成果に基づいています。",
      "This software is based in part on the work of the Independent JPEG Group."};
  for (const char* phrase : says) EXPECT_NE(text.find(phrase), std::string::npos) << phrase;

  const PeHeaders pe = ReadPeHeaders(ReadWholeFile(BRELVO_WINDOWS_DLL));
  ASSERT_TRUE(pe.ok) << pe.problem;
  const char* lowest = nullptr;
  for (const SystemName& system : kSystems) {
    if (system.major == pe.majorSubsystem && system.minor == pe.minorSubsystem) lowest = system.name;
  }
  ASSERT_NE(lowest, nullptr) << pe.majorSubsystem << "." << pe.minorSubsystem;
  EXPECT_NE(text.find(std::string(lowest) + " 以降"), std::string::npos) << lowest;
  EXPECT_NE(text.find(std::string(lowest) + " and later"), std::string::npos) << lowest;
}

TEST(WindowsRelease, TheDllCarriesNoTimeAndSaysItRunsOnWindowsXp) {
  const std::vector<std::uint8_t> dll = ReadWholeFile(BRELVO_WINDOWS_DLL);
  const PeHeaders pe = ReadPeHeaders(dll);
  ASSERT_TRUE(pe.ok) << BRELVO_WINDOWS_DLL << " " << pe.problem;
  EXPECT_EQ(pe.timeStamp, 0u);
  const std::size_t exports = PeFileOffsetOf(pe, pe.exportDirectory);
  ASSERT_NE(exports, 0u);
  EXPECT_EQ(ReadLe32(dll, exports + 4), 0u) << "the export directory's time stamp";
  // Windows XP is 5.1, for the loader (the subsystem version) and for the
  // tools that read the system version field.
  EXPECT_EQ(pe.majorSubsystem, 5);
  EXPECT_EQ(pe.minorSubsystem, 1);
  EXPECT_EQ(pe.majorOs, 5);
  EXPECT_EQ(pe.minorOs, 1);
  EXPECT_EQ(pe.subsystem, 2) << "a GUI module";
}

// The DLL has no debug sections; its debug link names the debug file beside
// it and holds that file's checksum, as a debugger checks it; the debug file
// holds the debug information.
TEST(WindowsRelease, TheDebugInformationIsInASeparateFileTheDllLinksTo) {
  const std::vector<std::uint8_t> dll = ReadWholeFile(BRELVO_WINDOWS_DLL);
  const PeHeaders pe = ReadPeHeaders(dll);
  ASSERT_TRUE(pe.ok) << pe.problem;
  for (const PeSection& section : pe.sections) EXPECT_NE(section.name.rfind(".debug", 0), 0u) << section.name;
  const PeSection* link = FindPeSection(pe, ".gnu_debuglink");
  ASSERT_NE(link, nullptr);
  ASSERT_LE(static_cast<std::size_t>(link->fileOffset) + link->virtualSize, dll.size());
  const std::string name(reinterpret_cast<const char*>(&dll[link->fileOffset]));
  EXPECT_EQ(name, "brelvo.dll.debug");
  // The checksum follows the name, its zero and padding to four bytes.
  const std::size_t checksumAt = link->fileOffset + ((name.size() + 1 + 3) & ~static_cast<std::size_t>(3));
  ASSERT_LE(checksumAt + 4, static_cast<std::size_t>(link->fileOffset) + link->virtualSize);
  const std::vector<std::uint8_t> debugFile = ReadWholeFile(BRELVO_WINDOWS_DEBUG_FILE);
  ASSERT_FALSE(debugFile.empty()) << BRELVO_WINDOWS_DEBUG_FILE;
  EXPECT_EQ(ReadLe32(dll, checksumAt), Crc32(debugFile));
  EXPECT_TRUE(ReadWholeFile(BRELVO_RELEASE_DEBUG_FILE) == debugFile) << "the release's debug file is another";
  const PeHeaders debug = ReadPeHeaders(debugFile);
  ASSERT_TRUE(debug.ok) << debug.problem;
  for (const char* wanted : {".debug_info", ".debug_line"}) {
    const PeSection* section = FindPeSection(debug, wanted);
    ASSERT_NE(section, nullptr) << wanted;
    EXPECT_GT(section->fileSize, 0u) << wanted;
  }
}

// The calls of each system library that Windows XP (SP2 and later) has. A
// call missing from the running system stops the DLL from loading at all, so
// a call not listed here fails the test: look up the lowest system that has it
// before adding it.
const std::map<std::string, std::set<std::string>>& WindowsXpCalls() {
  static const std::map<std::string, std::set<std::string>> calls{
      {"kernel32.dll",
       {"CloseHandle", "CreateFileW", "DeleteCriticalSection", "DeleteFileW", "EnterCriticalSection",
        "FlushFileBuffers", "FreeLibrary", "GetCurrentProcessId", "GetCurrentThreadId", "GetFileAttributesExW",
        "GetFileAttributesW", "GetFileInformationByHandle", "GetFileSize", "GetFileType", "GetLastError",
        "GetModuleFileNameW", "GetModuleHandleA", "GetModuleHandleExA", "GetModuleHandleExW", "GetModuleHandleW",
        "GetProcAddress", "GetProcessHeap", "GetTickCount", "GetUserDefaultUILanguage", "GlobalAlloc", "GlobalFree", "GlobalLock", "GlobalSize",
        "GlobalUnlock", "HeapAlloc", "HeapFree", "InitializeCriticalSection", "IsDBCSLeadByteEx",
        "LeaveCriticalSection", "LoadLibraryA", "LoadLibraryW", "LockFileEx", "MoveFileExW", "MulDiv",
        "MultiByteToWideChar",
        "ReadFile", "RemoveDirectoryW", "ReplaceFileW", "SetFilePointer", "SetLastError", "Sleep", "TlsAlloc",
        "TlsFree", "TlsGetValue", "TlsSetValue", "UnlockFileEx", "VirtualProtect", "VirtualQuery",
        "WaitForMultipleObjects", "WaitForSingleObject", "WideCharToMultiByte", "WriteFile", "_lclose", "_lcreat",
        "_lwrite", "lstrcpynW"}},
      {"user32.dll",
       {"AdjustWindowRectEx", "CheckDlgButton", "CheckRadioButton", "CloseClipboard", "CreateWindowExW", "DefWindowProcW", "DestroyWindow",
        "DialogBoxParamA", "DialogBoxParamW", "DispatchMessageW", "DrawTextW", "EmptyClipboard", "EnableWindow",
        "EndDialog", "FillRect", "GetActiveWindow", "GetClientRect", "GetCursorPos", "GetDC", "GetDlgItem",
        "GetKeyState", "GetSystemMetrics", "GetWindowLongW", "GetWindowRect", "IsDialogMessageW",
        "IsDlgButtonChecked", "IsWindow", "KillTimer", "LoadCursorA", "LoadCursorW", "MessageBoxA", "MessageBoxW",
        "MsgWaitForMultipleObjects", "MsgWaitForMultipleObjectsEx", "OpenClipboard", "PeekMessageW",
        "PostMessageW", "PostQuitMessage", "PtInRect", "RegisterClassW", "ReleaseCapture", "ReleaseDC",
        "SendDlgItemMessageA", "SendMessageA", "SendMessageW", "SetCapture", "SetClipboardData", "SetCursor",
        "SetDlgItemInt", "SetDlgItemTextA", "SetDlgItemTextW", "SetFocus", "SetForegroundWindow", "SetScrollInfo",
        "SetTimer",
        "SetWindowLongW", "SetWindowTextW", "ShowWindow", "SystemParametersInfoW", "TranslateMessage",
        "UnregisterClassW", "UpdateWindow"}},
      {"gdi32.dll",
       {"CreateCompatibleDC", "CreateDIBSection", "CreateFontIndirectW", "DeleteDC", "DeleteObject", "GdiFlush",
        "GetDeviceCaps", "GetStockObject", "GetTextExtentPoint32W", "GetTextMetricsW", "SelectObject",
        "StretchDIBits"}},
      // The C runtime every Windows has, msvcrt.dll as Windows XP ships it.
      {"msvcrt.dll",
       {"__mb_cur_max", "_amsg_exit", "_beginthreadex", "_close", "_endthreadex", "_errno", "_fdopen", "_filelength",
        "_fileno", "_get_osfhandle", "_initterm", "_iob", "_lock", "_open_osfhandle", "_setjmp3", "_unlock", "_wfopen",
        "abort", "atoi",
        "calloc", "clock", "exit", "fclose", "ferror", "fflush", "fputc", "fread", "free", "ftell", "fwrite", "getc",
        "getenv", "islower", "isspace", "isupper", "isxdigit", "localeconv", "longjmp", "malloc", "memcmp", "memcpy",
        "memmove", "memset", "realloc", "setlocale", "strchr", "strcmp", "strerror", "strlen", "strncmp", "strncpy",
        "strrchr", "strtol", "strtoul", "tolower", "ungetc", "vfprintf", "wcslen", "wcsrchr"}},
  };
  return calls;
}

TEST(WindowsRelease, EveryImportedCallIsInWindowsXp) {
  const std::string dump = Objdump(BRELVO_WINDOWS_DLL);
  ASSERT_NE(dump.find("pei-i386"), std::string::npos) << dump.substr(0, 400);
  int seen = 0;
  for (const auto& [library, calls] : ImportedCalls(dump)) {
    for (const std::string& name : calls) {
      ++seen;
      const auto known = WindowsXpCalls().find(library);
      ASSERT_NE(known, WindowsXpCalls().end()) << library << " is not a library of Windows XP";
      EXPECT_EQ(known->second.count(name), 1u)
          << name << " of " << library << " is not known to be in Windows XP: check the lowest system that has it";
    }
  }
  EXPECT_GT(seen, 0) << "no imports read from:\n" << dump.substr(0, 2000);
}

}  // namespace
