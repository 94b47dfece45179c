// brelvo-host.exe: a host program of our own for the filter DLL on Windows. It
// loads brelvo.dll from beside itself, lends it a picture read from a file,
// runs it once, and writes the sheet of symbols the filter hands back.
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <objbase.h>
#include <process.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "host-windows/address_space.h"
#include "host-windows/command_line.h"
#include "host-windows/host_window.h"
#include "host-windows/picture_reader.h"
#include "host-windows/sheet_writer.h"
#include "interface/host_interface.h"

namespace {

constexpr int kExitSheetWritten = 0;
constexpr int kExitNoSheet = 1;
constexpr int kExitBadInput = 2;

using FilterGetTitleFunction = decltype(&FilterGetTitle);
using FilterProcFunction = decltype(&FilterProc);

int Fail(const std::string& message) {
  std::fprintf(stderr, "brelvo-host: %s\n", message.c_str());
  return kExitBadInput;
}

std::wstring BesideProgram(const wchar_t* name) {
  wchar_t path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring directory(path, length < MAX_PATH ? length : 0);
  const std::size_t cut = directory.find_last_of(L"\\/");
  directory = cut == std::wstring::npos ? std::wstring() : directory.substr(0, cut + 1);
  return directory + name;
}

// The lent picture's row function for a host that declares it __cdecl: the
// caller pops the arguments.
std::int32_t __cdecl FetchLentRowCallerPops(std::int32_t y, std::int32_t first, std::int32_t last,
                                            std::uint8_t* row, std::int32_t reserved) {
  return FetchLentRow(y, first, last, row, reserved);
}

// A plain grey picture of any size, made row by row as the filter asks: a
// picture larger than any file the host reads.
std::int32_t CALLBACK FetchPlainRow(std::int32_t /*y*/, std::int32_t first, std::int32_t last, std::uint8_t* row,
                                    std::int32_t /*reserved*/) {
  if (row == nullptr || first < 0 || last < first) return 0;
  std::memset(row, 0x80, (static_cast<std::size_t>(last) - static_cast<std::size_t>(first) + 1) * 3);
  return 1;
}

// Holds the clipboard open as a clipboard tool does, for holdMs, saying when
// it has it and when it lets it go.
int HoldClipboard(int holdMs) {
  // A window of its own holds it, as a tool's does.
  const HWND window = CreateWindowExW(0, L"STATIC", L"clipboard holder", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                      GetModuleHandleW(nullptr), nullptr);
  if (window == nullptr || OpenClipboard(window) == FALSE) {
    if (window != nullptr) DestroyWindow(window);
    return Fail("the clipboard could not be opened to hold it");
  }
  std::printf("holding the clipboard for %d ms\n", holdMs);
  std::fflush(stdout);
  Sleep(static_cast<DWORD>(holdMs));
  CloseClipboard();
  DestroyWindow(window);
  std::printf("let the clipboard go\n");
  return 0;
}

// Another thread keeps asking the main window for an answer, as the system
// does before it calls a window "not responding".
struct WindowPinger {
  HWND window = nullptr;
  HANDLE stop = nullptr;
  HANDLE thread = nullptr;
  LONG sent = 0;
  LONG unanswered = 0;
};

constexpr DWORD kPingEveryMs = 100;
constexpr UINT kPingAnswerMs = 500;

unsigned __stdcall RunPinger(void* context) {
  WindowPinger& pinger = *static_cast<WindowPinger*>(context);
  while (WaitForSingleObject(pinger.stop, kPingEveryMs) == WAIT_TIMEOUT) {
    DWORD_PTR answer = 0;
    ++pinger.sent;
    if (SendMessageTimeoutW(pinger.window, WM_NULL, 0, 0, SMTO_NORMAL, kPingAnswerMs, &answer) == 0) {
      ++pinger.unanswered;
    }
  }
  return 0;
}

int StartPinger(HWND window, WindowPinger& pinger) {
  pinger.window = window;
  pinger.stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (pinger.stop == nullptr) return 0;
  pinger.thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, RunPinger, &pinger, 0, nullptr));
  return pinger.thread != nullptr ? 1 : 0;
}

void StopPinger(WindowPinger& pinger) {
  if (pinger.thread != nullptr) {
    SetEvent(pinger.stop);
    // A ping on its way needs this thread's answer before the pinger can end.
    while (MsgWaitForMultipleObjects(1, &pinger.thread, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) {
      MSG message{};
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) DispatchMessageW(&message);
    }
    CloseHandle(pinger.thread);
    std::printf("pings: the main window left %ld of %ld unanswered for %u ms\n", pinger.unanswered, pinger.sent,
                kPingAnswerMs);
  }
  if (pinger.stop != nullptr) CloseHandle(pinger.stop);
}

// The filter's title; a title that fills the buffer is cut.
std::string FilterTitle(FilterGetTitleFunction getTitle) {
  std::array<char, 64> buffer{};
  std::int32_t first = 0;
  std::int32_t second = 0;
  getTitle(0, buffer.data(), &first, &second);
  buffer.back() = '\0';
  return buffer[0] != '\0' ? std::string(buffer.data()) : std::string("filter");
}

int Describe(const std::string& title, const HostWindowState& state) {
  const SheetDelivery& delivery = state.delivery;
  const DialogPlayer& player = state.player;
  for (const std::wstring& text : player.boxTexts) {
    std::printf("%s: the filter said \"%s\"\n", title.c_str(), Utf8(text).c_str());
  }
  if (delivery.written != 0) {
    std::printf("%s: sheet of %d x %d pixels written to %s\n", title.c_str(), delivery.width, delivery.height,
                Utf8(delivery.sheetPath).c_str());
    return kExitSheetWritten;
  }
  // A box before any dialog is the filter refusing the run (its lock could
  // not be taken): nothing was exported.
  if (!player.announced && !player.boxTexts.empty()) return kExitBadInput;
  if (!player.failure.empty()) return Fail(player.failure);
  if (delivery.commandsReceived != 0) return Fail(delivery.error);
  // Only Cancel (the player's, or a person's Esc) ends a wait without a run.
  if (player.waitSeen && !player.announced) {
    std::printf("%s: the wait for the other run was cancelled; no sheet was written\n", title.c_str());
  } else if (player.cancelled) {
    std::printf("%s: the dialog was cancelled; no sheet was written\n", title.c_str());
  } else if (player.play == DialogPlay::person) {
    // Whether the person cancelled or the picture did not fit is the filter's
    // secret: it tells the host only by handing over a sheet or not.
    std::printf("%s: the filter handed over no sheet (the dialog was cancelled, or at these options the picture\n"
                "needs more than 16 symbols); nothing was written\n",
                title.c_str());
  } else {
    std::printf("%s: the filter made no sheet (at these options the picture needs more than 16 symbols, or its\n"
                "JPEG could not be made); nothing was written\n",
                title.c_str());
  }
  return kExitNoSheet;
}

// The filter DLL and its two exports.
struct LoadedFilter {
  HMODULE library = nullptr;
  FilterGetTitleFunction getTitle = nullptr;
  FilterProcFunction proc = nullptr;
};

// Loads brelvo.dll from beside the program. Returns 1, or 0 with a message
// and nothing left loaded.
int LoadFilter(LoadedFilter& filter, std::string& error) {
  const std::wstring filterPath = BesideProgram(L"brelvo.dll");
  filter.library = LoadLibraryW(filterPath.c_str());
  if (filter.library == nullptr) {
    const std::string code = std::to_string(GetLastError());
    error = Joined({"cannot load the filter '", Utf8(filterPath), "' (error ", code, ")"});
    return 0;
  }
  filter.getTitle = reinterpret_cast<FilterGetTitleFunction>(
      reinterpret_cast<void*>(GetProcAddress(filter.library, "FilterGetTitle")));
  filter.proc =
      reinterpret_cast<FilterProcFunction>(reinterpret_cast<void*>(GetProcAddress(filter.library, "FilterProc")));
  if (filter.getTitle == nullptr || filter.proc == nullptr) {
    FreeLibrary(filter.library);
    filter = LoadedFilter{};
    error = Joined({"'", Utf8(filterPath), "' lacks FilterGetTitle or FilterProc"});
    return 0;
  }
  return 1;
}

// A second run of the filter from another thread of this process, with a main
// window of its own, started once the first run's dialog is open; the first
// dialog is played only after it has ended.
struct SecondRun {
  FilterProcFunction proc = nullptr;
  std::string title;
  HostImage image{};
  HostCallbacks callbacks{};
  std::wstring sheetPath;
  HANDLE announced = nullptr;  // the first dialog is open
  HANDLE done = nullptr;       // the second run has ended
  HANDLE thread = nullptr;
};

unsigned __stdcall RunSecond(void* context) {
  SecondRun& second = *static_cast<SecondRun*>(context);
  WaitForSingleObject(second.announced, INFINITE);
  HostWindowState state;
  state.delivery.sheetPath = second.sheetPath;
  state.player.play = DialogPlay::acceptOnPreview;
  const HWND window = CreateHostWindow(second.title, &state);
  if (window != nullptr) {
    second.proc(window, &second.image, 0, &second.callbacks);
    DestroyHostWindow(window);
  }
  for (const std::wstring& text : state.player.boxTexts) {
    std::printf("the second run: the filter said \"%s\"\n", Utf8(text).c_str());
  }
  std::printf("the second run ended: %s, %s\n", state.player.announced ? "its dialog opened" : "no dialog opened",
              state.delivery.written != 0 ? "a sheet was written" : "no sheet was written");
  std::fflush(stdout);
  SetEvent(second.done);
  return 0;
}

int StartSecondRun(SecondRun& second, DialogPlayer& player) {
  second.announced = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  second.done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (second.announced == nullptr || second.done == nullptr) return 0;
  second.thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, RunSecond, &second, 0, nullptr));
  player.announcedEvent = second.announced;
  player.playAfter = second.done;
  return second.thread != nullptr ? 1 : 0;
}

void FinishSecondRun(SecondRun& second) {
  if (second.thread != nullptr) {
    // A first run that never opened its dialog still lets the second one go.
    SetEvent(second.announced);
    while (MsgWaitForMultipleObjects(1, &second.thread, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) {
      MSG message{};
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) DispatchMessageW(&message);
    }
    CloseHandle(second.thread);
  }
  if (second.announced != nullptr) CloseHandle(second.announced);
  if (second.done != nullptr) CloseHandle(second.done);
}

// The row function the host lends: the read picture's, in the convention
// asked for, or the plain picture's.
HostCallbacks CallbacksFor(const WindowsHostOptions& options) {
  if (options.plainWidth != 0) return HostCallbacks{FetchPlainRow};
  // The table holds one pointer type; the filter must cope with either kind.
  return HostCallbacks{options.rowConvention == RowConvention::cCall
                           ? reinterpret_cast<FetchRowFunction>(reinterpret_cast<void*>(FetchLentRowCallerPops))
                           : FetchLentRow};
}

// Runs the filter once in a main window of its own, with the picture lent to
// it and the player playing the dialog; state says what came of it. Returns 1,
// or 0 when the window could not be made.
int RunOnce(const WindowsHostOptions& options, const LoadedFilter& filter, const std::string& title,
            const LentPicture& picture, HostWindowState& state) {
  state.delivery.sheetPath = options.sheetPath;
  state.delivery.format = options.sheetFormat;
  state.player.play = options.play;
  state.player.actions = options.uiScript;
  state.player.cancelWait = options.cancelWait;
  state.player.holdUntil = options.holdUntil;
  state.player.crowdAddressSpace = options.crowdAddressSpace;
  const HWND window = CreateHostWindow(title, &state);
  if (window == nullptr) return 0;
  WindowPinger pinger;
  if (options.ping && StartPinger(window, pinger) == 0) {
    std::fprintf(stderr, "brelvo-host: cannot start the thread that pings the main window\n");
  }
  LendPicture(&picture);
  HostImage image{picture.width, picture.height};
  if (options.plainWidth != 0) image = HostImage{options.plainWidth, options.plainHeight};
  HostCallbacks callbacks = CallbacksFor(options);
  SecondRun second{filter.proc, title, image, callbacks, options.sheetPath + L".second.bmp"};
  if (options.secondRunAtOnce && StartSecondRun(second, state.player) == 0) {
    std::fprintf(stderr, "brelvo-host: cannot start the second run's thread\n");
  }
  filter.proc(window, &image, 0, &callbacks);
  FinishSecondRun(second);
  FreeCrowdedAddressSpace();
  LendPicture(nullptr);
  StopPinger(pinger);
  DestroyHostWindow(window);
  return 1;
}

// Checking the paths and reading the picture, loading the filter, running it
// once, reporting. Returns the exit status.
int RunFilter(const WindowsHostOptions& options) {
  LentPicture picture;
  std::string error;
  if (options.plainWidth == 0 && ReadPicture(options.picturePath, picture, error) == 0) return Fail(error);
  if (CheckSheetPathWritable(options.sheetPath, error) == 0) return Fail(error);
  LoadedFilter filter;
  if (LoadFilter(filter, error) == 0) return Fail(error);
  const std::string title = FilterTitle(filter.getTitle);
  // The code page that the ANSI calls would use, for whoever tries a folder
  // named in another script.
  std::printf("%s\nthe ANSI code page is %u\n", title.c_str(), GetACP());
  // The version the system says it is, as Wine's setting for the prefix makes
  // it: from ntdll, which, unlike GetVersionEx, does not answer a program
  // without a manifest with 6.2.
  using GetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  const auto getVersion = ntdll != nullptr ? reinterpret_cast<GetVersionFunction>(reinterpret_cast<void*>(
                                                 GetProcAddress(ntdll, "RtlGetVersion")))
                                           : nullptr;
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  if (getVersion != nullptr && getVersion(&version) == 0) {
    std::printf("the system says it is Windows %lu.%lu\n", version.dwMajorVersion, version.dwMinorVersion);
  }
  std::fflush(stdout);

  HostWindowState state;
  const int ran = RunOnce(options, filter, title, picture, state);
  FreeLibrary(filter.library);
  if (ran == 0) return Fail("cannot create the main window");
  return Describe(title, state);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // Messages go out as UTF-8 bytes, without a carriage return added.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  WindowsHostOptions options;
  std::string error;
  if (ParseWindowsCommandLine(argc, argv, options, error) == 0) {
    std::fprintf(stderr, "brelvo-host: %s\nTry 'brelvo-host.exe --help'.\n", error.c_str());
    return kExitBadInput;
  }
  if (options.showHelp) {
    std::fputs(WindowsUsageText(), stdout);
    return 0;
  }
  if (options.holdClipboardMs >= 0) return HoldClipboard(options.holdClipboardMs);
  // The imaging component's objects live in this thread's apartment.
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return Fail("COM could not be started");
  const int status = RunFilter(options);
  CoUninitialize();
  return status;
}
