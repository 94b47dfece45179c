// The options that make brelvo behave like the other command-line tools of a
// Unix system: version, quiet, JSON facts, and letting the program choose the
// quality or the version so that the picture fits.
#pragma once

#include <string>

// --fit alone lets the sheet have this many symbols, the most one record may
// be split over.
constexpr int kFitDefaultSymbols = 16;

struct ToolOptions {
  bool showVersion = false;  // --version, -V
  bool quiet = false;        // -q: errors only
  bool json = false;         // --json: the facts of each run on standard output
  int fitSymbols = 0;        // --fit[=N]: at most this many symbols; 0 without --fit
  bool fitVersion = false;   // version=auto in the --ui script (only with --fit)
};

// Recognises argument as one of the options above, none of which takes the
// next word. Returns 1 when it was one, 0 when it was not, and -1 with a
// message for the user when it was one but malformed.
int ParseToolOption(const char* argument, ToolOptions& options, std::string& error);

// Takes the word "version=auto" out of a --ui script. Returns 1 when it was
// there (every occurrence is removed), 0 when not.
int TakeAutoVersionWord(std::string& script);
