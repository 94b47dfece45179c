// brelvo-host.exe's command line: the picture, where the sheet goes, and who
// plays the user's part in the dialog.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "host-common/ui_script.h"

enum class DialogPlay {
  person,            // a person at the display answers the dialog
  acceptOnPreview,   // press OK once the first preview is drawn
  script,            // play a --ui script, the same words as the Linux host's
};

enum class SheetFormat { bmp, png };

// The calling convention of the row function lent to the filter: the host
// interface names none, so the filter must take either.
enum class RowConvention { standardCall, cCall };

struct WindowsHostOptions {
  std::wstring picturePath;
  std::wstring sheetPath;
  SheetFormat sheetFormat = SheetFormat::bmp;
  DialogPlay play = DialogPlay::person;
  std::vector<UiAction> uiScript;  // for DialogPlay::script
  RowConvention rowConvention = RowConvention::standardCall;
  bool ping = false;        // a thread checks that the main window keeps answering
  bool cancelWait = false;  // press Cancel in the filter's wait window when it shows
  std::wstring holdUntil;   // keep the dialog open, unplayed, until this file exists
  bool crowdAddressSpace = false;  // leave no room for a thread when OK is pressed
  // A plain grey picture of this size lent in place of a picture file (0: none).
  std::int32_t plainWidth = 0;
  std::int32_t plainHeight = 0;
  bool secondRunAtOnce = false;  // a second thread runs the filter while the dialog is open
  int holdClipboardMs = -1;      // no run: hold the clipboard open this long (-1: no)
  bool showHelp = false;
};

// Parses argv[1..argc-1]. Returns 1, or 0 with a message for the user in error
// (UTF-8).
int ParseWindowsCommandLine(int argc, const wchar_t* const* argv, WindowsHostOptions& options, std::string& error);

const char* WindowsUsageText();

// UTF-8 from UTF-16, for messages and for the --ui words.
std::string Utf8(const std::wstring& text);

// The parts one after another. Messages are built by appending: GCC 12 at -O3
// reports a false -Wrestrict overlap inside operator+ on temporary strings.
std::string Joined(std::initializer_list<std::string_view> parts);
