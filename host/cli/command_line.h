// The brelvo program's command line: what to read, where to write, how to run
// the dialog.
#pragma once

#include <string>
#include <vector>

#include "host/cli/tool_options.h"
#include "host-common/ui_script.h"

// The sheet's pixels are scaled up this many times by default: 4 screen pixels
// per module keep even a version-40 sheet readable by a phone camera held to a
// screen, while a default sheet stays about a thousand pixels wide.
constexpr int kDefaultScale = 4;
constexpr int kMaxScale = 16;

enum class DialogMode {
  window,          // the dialog in a real window, for the user (needs a display)
  acceptAsOpened,  // press OK as soon as the dialog has opened
  script,          // play a script of user actions
};

struct HostOptions {
  std::string picturePath;  // the first picture; empty: the sample picture beside the program
  std::vector<std::string> picturePaths;  // every picture, in order; empty: the sample
  std::string sheetPath;    // empty: derived from the picture's name
  std::string filterPath;   // empty: libbrelvo.so beside the program
  int scale = kDefaultScale;
  DialogMode dialogMode = DialogMode::window;
  std::vector<UiAction> uiScript;
  bool showSheet = false;  // --show: the sheet in a window once it is written
  bool sheetsBeside = false;  // --beside: each sheet in its picture's folder (SheetBesidePicture)
  bool showHelp = false;
  ToolOptions tool;
};

// Parses argv[1..argc-1]. Returns 1, or 0 with a message for the user in error.
int ParseCommandLine(int argc, const char* const* argv, HostOptions& options, std::string& error);

// Where the sheet goes without -o: the picture's file name without its
// directory and extension, followed by "-sheet.png", in the current directory.
std::string DefaultSheetPath(const std::string& picturePath);

// The --help text.
const char* UsageText();
