/*
 * Turns the Windows host's wide-character arguments into WindowsHostOptions, and supplies the
 * usage text and two string helpers. Each argument is offered first to the options for trying
 * harder cases, then to the ordinary ones, and what is left is the picture's path. A handler that
 * takes a value moves the shared index on to it, so the loop's own step then passes it. Rules that
 * span several options wait until all arguments are read. Failure is reported by return value,
 * with the reason in error.
 */
#include "host-windows/command_line.h"

#include <windows.h>

#include <cstdio>
#include <cwctype>

namespace {

// The suffix must be given in lower case, since just the text's side is folded: "SHEET.PNG"
// matches ".png", but nothing would match ".PNG".
bool EndsWithNoCase(const std::wstring& text, const wchar_t* suffix) {
  const std::wstring tail(suffix);
  if (text.size() < tail.size()) return false;
  for (std::size_t i = 0; i < tail.size(); ++i) {
    if (std::towlower(text[text.size() - tail.size() + i]) != tail[i]) return false;
  }
  return true;
}

}  // namespace

std::string Utf8(const std::wstring& text) {
  // WideCharToMultiByte treats a length of 0 as an error, so empty text is answered before the
  // call.
  if (text.empty()) return std::string();
  // The first call measures and the second converts. As the length is passed explicitly, no
  // terminating null is counted or written.
  const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
  if (length <= 0) return std::string();
  std::string out(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length, nullptr, nullptr);
  return out;
}

// The parts are views and are copied before the call returns, so temporaries such as
// Utf8(argument) may stand in the list.
std::string Joined(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (const std::string_view part : parts) out.append(part);
  return out;
}

namespace {

// What the later checks need to know of the arguments seen.
struct SeenOptions {
  // Both --accept and --ui write options.play, where the later one replaces the earlier. These
  // flags keep the fact that both were given.
  bool accept = false;
  bool script = false;
};

// The options for trying the filter's harder cases: the row function's
// calling convention, a main window under watch, the wait window's Cancel, a
// dialog held open. Returns 1 when argument i was one of them (taking its
// value), 0 when it was none, -1 with a message.
int ParseTryingOption(int argc, const wchar_t* const* argv, int& i, WindowsHostOptions& options,
                      std::string& error) {
  const std::wstring argument = argv[i];
  const bool takesValue = argument == L"--row-function" || argument == L"--hold-until" ||
                          argument == L"--lend-plain" || argument == L"--hold-clipboard";
  // Checked before any branch runs, so that each argv[++i] below stays within argc. A new option
  // with a value must be added to takesValue too.
  if (takesValue && i + 1 >= argc) {
    error = Joined({Utf8(argument), " needs a value"});
    return -1;
  }
  if (argument == L"--row-function") {
    const std::wstring convention = argv[++i];
    if (convention == L"stdcall") {
      options.rowConvention = RowConvention::standardCall;
    } else if (convention == L"cdecl") {
      options.rowConvention = RowConvention::cCall;
    } else {
      error = Joined({"--row-function takes stdcall or cdecl, not '", Utf8(convention), "'"});
      return -1;
    }
  } else if (argument == L"--hold-until") {
    options.holdUntil = argv[++i];
  } else if (argument == L"--ping") {
    options.ping = true;
  } else if (argument == L"--cancel-wait") {
    options.cancelWait = true;
  } else if (argument == L"--crowd-address-space") {
    options.crowdAddressSpace = true;
  } else if (argument == L"--second-run-at-once") {
    options.secondRunAtOnce = true;
  } else if (argument == L"--lend-plain") {
    const std::wstring size = argv[++i];
    long width = 0;
    long height = 0;
    wchar_t extra = 0;
    // The trailing %lc catches leftovers: "640x480" converts 2 items and passes, "640x480x"
    // converts 3 and "640" just 1, and both are refused.
    if (swscanf(size.c_str(), L"%ldx%ld%lc", &width, &height, &extra) != 2 || width < 1 || height < 1 ||
        width > 0x7FFFFFFF || height > 0x7FFFFFFF) {
      error = Joined({"--lend-plain takes WIDTHxHEIGHT, not '", Utf8(size), "'"});
      return -1;
    }
    options.plainWidth = static_cast<std::int32_t>(width);
    options.plainHeight = static_cast<std::int32_t>(height);
  } else if (argument == L"--hold-clipboard") {
    const std::wstring time = argv[++i];
    int ms = -1;
    wchar_t extra = 0;
    // One conversion is wanted: "250" gives 1, while "250ms" gives 2 because extra takes the m.
    // Zero is accepted.
    if (swscanf(time.c_str(), L"%d%lc", &ms, &extra) != 1 || ms < 0) {
      error = Joined({"--hold-clipboard takes milliseconds, not '", Utf8(time), "'"});
      return -1;
    }
    options.holdClipboardMs = ms;
  } else {
    return 0;
  }
  return 1;
}

// Takes argument i, and the value after it for the options that have one
// (moving i on to it). Returns 1, or 0 with a message.
int ParseWindowsArgument(int argc, const wchar_t* const* argv, int& i, WindowsHostOptions& options,
                         SeenOptions& seen, std::string& error) {
  const int trying = ParseTryingOption(argc, argv, i, options, error);
  // Maps three results on to two: 1 stays 1, -1 becomes 0 with error already set, and 0 falls
  // through to the ordinary options with i unmoved.
  if (trying != 0) return trying > 0 ? 1 : 0;
  const std::wstring argument = argv[i];
  const bool takesValue = argument == L"-o" || argument == L"--ui";
  if (takesValue && i + 1 >= argc) {
    error = Joined({Utf8(argument), " needs a value"});
    return 0;
  }
  if (argument == L"-h" || argument == L"--help") {
    options.showHelp = true;
  } else if (argument == L"-o") {
    options.sheetPath = argv[++i];
  } else if (argument == L"--accept") {
    seen.accept = true;
    options.play = DialogPlay::acceptOnPreview;
  } else if (argument == L"--ui") {
    // Repeating --ui is an error, whereas a repeated --accept changes nothing and a repeated -o
    // keeps the last path.
    if (seen.script) {
      error = "--ui may be given once";
      return 0;
    }
    seen.script = true;
    std::string scriptError;
    // The script's parser takes narrow text, hence the conversion; its message goes out with the
    // option's name in front.
    if (ParseUiScript(Utf8(argv[++i]), options.uiScript, scriptError) == 0) {
      error = Joined({"--ui: ", scriptError});
      return 0;
    }
    options.play = DialogPlay::script;
  } else if (argument.size() > 1 && argument[0] == L'-') {
    error = Joined({"unknown option '", Utf8(argument), "'"});
    return 0;
  } else {
    if (!options.picturePath.empty()) {
      error = "only one picture may be given";
      return 0;
    }
    options.picturePath = argument;
  }
  return 1;
}

// Once all are read: the options that exclude each other, the picture and the
// sheet that a run needs, and the sheet's format from its name.
int CheckWindowsOptions(const SeenOptions& seen, WindowsHostOptions& options, std::string& error) {
  if (seen.accept && seen.script) {
    error = "--accept and --ui exclude each other";
    return 0;
  }
  // Holding the clipboard runs no filter, so neither picture nor sheet is asked for. A negative
  // value means the option was not given.
  if (options.holdClipboardMs >= 0) return 1;
  // Exactly one source must be given. The two sides are equal when both are missing (true, true)
  // or both are present (false, false), and plainWidth then tells which message fits. Testing the
  // width is enough, since the parser sets both sizes together and refuses values below 1.
  if (options.picturePath.empty() == (options.plainWidth == 0)) {
    error = options.plainWidth == 0 ? "no picture given" : "--lend-plain lends a picture of its own: give no PICTURE";
    return 0;
  }
  if (options.sheetPath.empty()) {
    error = "no sheet file given (-o SHEET.bmp or -o SHEET.png)";
    return 0;
  }
  if (EndsWithNoCase(options.sheetPath, L".bmp")) {
    options.sheetFormat = SheetFormat::bmp;
  } else if (EndsWithNoCase(options.sheetPath, L".png")) {
    options.sheetFormat = SheetFormat::png;
  } else {
    error = Joined({"the sheet file must end in .bmp or .png, not '", Utf8(options.sheetPath), "'"});
    return 0;
  }
  return 1;
}

}  // namespace

int ParseWindowsCommandLine(int argc, const wchar_t* const* argv, WindowsHostOptions& options, std::string& error) {
  // Starts from the defaults, so nothing set in options by an earlier parse carries over. After a
  // return of 0 it may be partly filled.
  options = WindowsHostOptions{};
  SeenOptions seen;
  // Index 0 is the program's name.
  for (int i = 1; i < argc; ++i) {
    if (ParseWindowsArgument(argc, argv, i, options, seen, error) == 0) return 0;
  }
  // Help needs no picture or sheet, so the final checks are skipped. A bad argument still fails,
  // even after --help, because the loop reads them all first.
  if (options.showHelp) return 1;
  return CheckWindowsOptions(seen, options, error);
}

// Returns a string literal, which the caller must not free. The option names here are separate
// from those the parser compares, so a change to either needs the same change in the other.
const char* WindowsUsageText() {
  return "usage: brelvo-host.exe PICTURE -o SHEET.bmp|SHEET.png [--accept | --ui SCRIPT] [OPTION]...\n"
         "       brelvo-host.exe --hold-clipboard MS\n"
         "\n"
         "Loads brelvo.dll from beside this program, lends it PICTURE (BMP, PNG or JPEG),\n"
         "runs the filter once and writes the sheet of QR symbols it hands back.\n"
         "\n"
         "  -o SHEET      where the sheet goes; .bmp or .png\n"
         "  --accept      press OK in the dialog once its first preview is drawn\n"
         "  --ui SCRIPT   play the dialog, one word per user action, ending with ok or\n"
         "                cancel: quality=N smoothing=N version=N sampling=0|1|2\n"
         "                level=L|M|Q|H progressive grayscale protect 1x 2x preview\n"
         "  --row-function stdcall|cdecl\n"
         "                the calling convention of the row function lent to the\n"
         "                filter (stdcall by default)\n"
         "  --ping        check from a second thread, every 100 ms, that the main\n"
         "                window answers a message within 500 ms, and say how it went\n"
         "  --cancel-wait press Cancel in the filter's wait window once it shows\n"
         "  --hold-until FILE\n"
         "                leave the open dialog alone until FILE exists, then play it\n"
         "  --crowd-address-space\n"
         "                with --accept: take up the address space before pressing OK,\n"
         "                leaving no room for a thread, to try the filter's failure box\n"
         "  --lend-plain WIDTHxHEIGHT\n"
         "                lend a plain grey picture of that size in place of PICTURE\n"
         "  --second-run-at-once\n"
         "                once the dialog is open, run the filter from a second thread\n"
         "                with a main window of its own, and play the dialog after it\n"
         "  --hold-clipboard MS\n"
         "                run no filter: hold the clipboard open for MS milliseconds,\n"
         "                as a clipboard tool does, saying when it has it and lets go\n"
         "Without --accept or --ui a person answers the dialog.\n"
         "\n"
         "Exit status: 0 a sheet was written, 1 the filter made none, 2 bad input.\n";
}
