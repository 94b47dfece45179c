/*
 * Turns the command line into ReadOptions, names the default output file and holds the help text.
 * Parsing stops at the first error; rules that concern several words together are checked once all
 * are read.
 */
#include "reader/program/read_options.h"

#include "common/picture_input/picture_header.h"

#include <algorithm>

int ParseReadCommandLine(int argc, const char* const* argv, ReadOptions& options, std::string& error) {
  bool outputGiven = false;
  bool onlyPictures = false;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    // A lone "-" is a picture (standard input), and after "--" even words with a leading dash are
    // pictures.
    if (onlyPictures || word.empty() || word[0] != '-' || word == "-") {
      if (word.empty()) {
        error = "an empty picture name";
        return 0;
      }
      options.pictures.push_back(word);
    } else if (word == "--") {
      onlyPictures = true;
    } else if (word == "-o" || word == "--output") {
      if (outputGiven) {
        error = "-o given twice";
        return 0;
      }
      // argv[i + 1] is looked at only once it is known to exist.
      if (i + 1 >= argc || argv[i + 1][0] == '\0') {
        error = "-o needs a file name, or - for standard output";
        return 0;
      }
      // Takes the next word as it stands, dash or not, which is how "-o -" works; the increment
      // keeps the loop from reading it again.
      options.outputPath = argv[++i];
      outputGiven = true;
    } else if (word == "--json") {
      options.json = true;
    } else if (word == "--help" || word == "-h") {
      options.showHelp = true;
    } else {
      error = "unknown option " + word;
      return 0;
    }
  }
  // Help needs no picture, so it returns before the checks below; a bad option in the loop has
  // still been refused.
  if (options.showHelp) return 1;
  if (options.pictures.empty()) {
    error = "no picture given";
    return 0;
  }
  if (std::count(options.pictures.begin(), options.pictures.end(), "-") > 1) {
    error = "standard input (-) can give one picture only";
    return 0;
  }
  if (options.json && options.outputPath == "-") {
    error = "--json and -o - both want standard output";
    return 0;
  }
  return 1;
}

std::string DefaultJpegPath(const std::string& picturePath) {
  if (picturePath == "-") return "picture-read.jpg";  // as brelvo names a sheet of standard input
  std::string name = picturePath;
  const std::size_t slash = name.find_last_of('/');
  if (slash != std::string::npos) name = name.substr(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  // "shots/a.b.png" gives "a.b-read.jpg". A dot in first place begins a hidden file's name, not an
  // extension, so ".png" stays whole.
  if (dot != std::string::npos && dot > 0) name = name.substr(0, dot);
  if (name.empty()) name = "picture";
  return name + "-read.jpg";
}

const char* ReadUsageText() {
  // Static, so that the returned pointer stays valid after the call.
  static const std::string text =
      "Usage: brelvo-read PICTURE... [-o PICTURE.jpg | -o -] [--json]\n"
      "Reads the QR symbols of a Brelvo sheet, or of photos or screenshots of it,\n"
      "joins them and writes the JPEG they carry.\n"
      "  PICTURE     " + FormatList(kBrelvoReadFormats) + ", - for standard input; several pictures\n"
      "              of one sheet are joined\n"
      "  -o FILE     where the JPEG goes (default: the first picture's name with -read.jpg)\n"
      "  -o -        write the JPEG to standard output\n"
      "  --json      also print a report of every symbol and check on standard output\n"
      "Exit status: 0 the JPEG was written, 1 symbols are missing or a check failed\n"
      "(nothing written), 2 bad input: an unreadable file, or no symbol at all.\n";
  return text.c_str();
}
