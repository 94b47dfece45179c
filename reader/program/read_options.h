// brelvo-read's command line.
#pragma once

#include <string>
#include <vector>

constexpr int kExitWhole = 0;       // the JPEG was written
constexpr int kExitIncomplete = 1;  // symbols missing or a check failed; nothing written
constexpr int kExitBadInput = 2;    // bad command line, unreadable picture, no symbol at all, output not writable

struct ReadOptions {
  std::vector<std::string> pictures;
  std::string outputPath;  // empty: derived from the first picture; "-": standard output
  bool json = false;
  bool showHelp = false;
};

// Parses argv[1..argc-1]. Returns 1, or 0 with a message for the user.
int ParseReadCommandLine(int argc, const char* const* argv, ReadOptions& options, std::string& error);

// Without -o: the first picture's file name without directory and extension,
// followed by "-read.jpg", in the current directory ("picture-read.jpg" for
// standard input).
std::string DefaultJpegPath(const std::string& picturePath);

const char* ReadUsageText();
