/*
 * Turns the argument vector into a HostOptions and supplies the help text and the default sheet
 * name. ParseCommandLine walks the arguments once, and ParseArgument stores each one while noting
 * in SeenOptions what the options alone do not record. Rules that involve several options wait for
 * CheckCombinations after the walk, so the order in which the user gives options does not matter
 * to them. The first error ends the parse with 0 and a message, leaving options partly filled.
 */
#include "host/cli/command_line.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>

#include "common/picture_input/picture_header.h"

namespace {

// The usage text around the formats brelvo reads.
constexpr const char* kUsageHead =
    "Usage: brelvo [OPTION]... [PICTURE]...\n"
    "\n"
    "Runs the Brelvo filter on each picture, the way a paint program would, and\n"
    "writes the sheet of QR symbols that the filter hands back as a PNG file.\n"
    "\n"
    "  PICTURE           ";
// This continues the PICTURE line in mid-sentence, right after the list of formats. The numbers in
// it are plain text: the scale range and default and the 16 symbols of --fit must be changed here
// by hand along with kMaxScale, kDefaultScale and kFitDefaultSymbols.
constexpr const char* kUsageRest =
    "; transparent parts are\n"
    "                    laid on white; - reads it from standard input. Without one,\n"
    "                    the sample picture shipped with brelvo (sample.png beside\n"
    "                    the program, or in share/brelvo/ of the prefix it is\n"
    "                    installed in) is used.\n"
    "  -o SHEET.png      where to write the sheet (one picture only); - writes it to\n"
    "                    standard output. Without it each sheet goes to the current\n"
    "                    directory as its picture's name with \"-sheet.png\" in place\n"
    "                    of its extension (photo.jpg gives photo-sheet.png; - gives\n"
    "                    picture-sheet.png).\n"
    "  --beside          write each sheet beside its picture instead (in the user's\n"
    "                    pictures folder when the picture's folder cannot be\n"
    "                    written), as the desktop entry does.\n"
    "  --scale N         draw each module N by N pixels, 1 to 16 (default 4, so\n"
    "                    that a phone can read the sheet off a screen).\n"
    "  --filter LIBRARY  load exactly this filter library (a file of yours or\n"
    "                    root's that no one else may write). Its settings file\n"
    "                    brelvo.dat and its temporary JPEG live beside it.\n"
    "  --accept          press OK in the Configure dialog as soon as it has opened,\n"
    "                    keeping the options saved by the last run. Without\n"
    "                    --accept or --ui the dialog opens in a window for you\n"
    "                    (with no display, brelvo says so and acts as --accept).\n"
    "  --ui SCRIPT       play SCRIPT in the Configure dialog, one word per user\n"
    "                    action, in order:\n"
    "                      quality=N, smoothing=N   drag that bar to N (0 to 100)\n"
    "                      version=N                drag the version bar to N (1 to 40)\n"
    "                      version=auto             with --fit: the smallest version\n"
    "                                               that fits, at the quality given\n"
    "                      sampling=0|1|2           click 4:4, 4:2 or 4:1 sampling\n"
    "                      level=L|M|Q|H            pick that error correction level\n"
    "                      progressive, grayscale, protect   click that check box\n"
    "                      1x, 2x, preview          click that radio or button\n"
    "                      ok, cancel               close the dialog (must come last)\n"
    "                    e.g. --ui \"quality=60 sampling=0 version=12 level=M protect ok\"\n"
    "                    With ok, the options chosen are saved for the next run.\n"
    "                    With several pictures the script is played in the first\n"
    "                    dialog that opens; the later ones keep its options.\n"
    "  --fit[=N]         before OK, drag the quality bar to the highest quality\n"
    "                    whose JPEG fits in at most N symbols (default 16), the\n"
    "                    other options as given; with version=auto, drag the\n"
    "                    version bar to the smallest version that does instead.\n"
    "  --json            print the facts of each run as one JSON object per line\n"
    "                    on standard output.\n"
    "  -q, --quiet       print nothing but errors.\n"
    "  -V, --version     print the program's and the filter's versions.\n"
    "  --show            show the sheet in a window once it is written, scaled to\n"
    "                    fit the screen; close it with Esc.\n"
    "  -h, --help        show this text.\n"
    "\n"
    "Files: unless --filter is given, brelvo loads its own copy of the filter in\n"
    "$XDG_DATA_HOME/brelvo/ (~/.local/share/brelvo/ when XDG_DATA_HOME is not set),\n"
    "copied there from the installed libbrelvo.so when missing or out of date; the\n"
    "filter keeps each user's options (brelvo.dat) and its temporary JPEG there.\n"
    "\n"
    "Messages go to standard error. Exit status: 0 when every picture gave a sheet;\n"
    "1 when the filter made no sheet for one (the dialog was cancelled, or the\n"
    "picture needs more than 16 symbols at these options, or with --fit nothing\n"
    "fits); 2 for a bad command line, picture, filter library or output path.\n";

// Leaves scale untouched unless the whole text is a number in range.
int ParseScale(std::string_view text, int& scale) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  // from_chars stops at the first character it cannot use, so the end pointer must be compared
  // too: "4x" parses as 4 but stops short of the end. A leading blank or plus sign fails, and a
  // number too large for int sets ec.
  if (text.empty() || result.ec != std::errc{} || result.ptr != end) return 0;
  if (value < 1 || value > kMaxScale) return 0;
  scale = value;
  return 1;
}

}  // namespace

const char* UsageText() {
  // Built once, on the first call; being static, it keeps the returned pointer valid for later
  // use.
  static const std::string text = kUsageHead + FormatList(kBrelvoFormats) + kUsageRest;
  return text.c_str();
}

std::string DefaultSheetPath(const std::string& picturePath) {
  if (picturePath == "-") return "picture-sheet.png";
  const std::size_t slash = picturePath.find_last_of('/');
  // The directory goes before the extension is looked for, so that a dot in a directory name is
  // not taken for one: "v1.2/photo" gives "photo-sheet.png".
  std::string name = slash == std::string::npos ? picturePath : picturePath.substr(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  // Only the last extension is cut, so "a.tar.gz" gives "a.tar-sheet.png". A dot in first place is
  // part of the name: ".photo" stays whole.
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  // A path that ends in a slash leaves no name at all.
  if (name.empty()) name = "picture";
  return name + "-sheet.png";
}

namespace {

// What the later checks need to know of the arguments seen.
struct SeenOptions {
  bool accept = false;
  bool output = false;
  bool script = false;
  // Set when version=auto was in the script; whether --fit came with it is known only after the
  // last argument.
  bool autoVersion = false;
};

// Takes the script by value because the version=auto word is cut out of it.
int ParseScriptOption(std::string script, HostOptions& options, SeenOptions& seen, std::string& error) {
  if (seen.script) {
    error = "--ui may be given once";
    return 0;
  }
  seen.script = true;
  // The word must be out before ParseUiScript sees the script: it is no user action but a choice
  // for the fit, carried on through seen.autoVersion.
  seen.autoVersion = TakeAutoVersionWord(script) != 0;
  std::string scriptError;
  if (ParseUiScript(script, options.uiScript, scriptError) == 0) {
    error = "--ui: " + scriptError;
    return 0;
  }
  options.dialogMode = DialogMode::script;
  return 1;
}

// Takes argument i, and the value after it for the options that have one
// (moving i on to it). Returns 1, or 0 with a message.
int ParseArgument(int argc, const char* const* argv, int& i, HostOptions& options, SeenOptions& seen,
                  std::string& error) {
  const std::string_view argument = argv[i];
  // Options that take a value read it from the next argument.
  const bool takesValue = argument == "-o" || argument == "--scale" || argument == "--filter" || argument == "--ui";
  // Checked once here, so each branch below can read argv[++i] without a test of its own. The next
  // argument is taken as the value whatever it looks like: "-o --json" names a sheet called
  // "--json".
  if (takesValue && i + 1 >= argc) {
    error = std::string(argument) + " needs a value";
    return 0;
  }
  if (argument == "-h" || argument == "--help") {
    // Parsing goes on after this, so a malformed argument further on still makes the whole parse
    // fail.
    options.showHelp = true;
  } else if (argument == "-o") {
    if (seen.output) {
      error = "-o given twice";
      return 0;
    }
    seen.output = true;
    options.sheetPath = argv[++i];
    if (options.sheetPath.empty()) {
      error = "-o needs a file name";
      return 0;
    }
  } else if (argument == "--scale") {
    const std::string_view value = argv[++i];
    if (ParseScale(value, options.scale) == 0) {
      error = "--scale takes a whole number from 1 to " + std::to_string(kMaxScale) + ", not '" + std::string(value) +
              "'";
      return 0;
    }
  } else if (argument == "--filter") {
    options.filterPath = argv[++i];
    if (options.filterPath.empty()) {
      error = "--filter needs a library file name";
      return 0;
    }
  } else if (argument == "--accept") {
    seen.accept = true;
    options.dialogMode = DialogMode::acceptAsOpened;
  } else if (argument == "--show") {
    options.showSheet = true;
  } else if (argument == "--beside") {
    options.sheetsBeside = true;
  } else if (argument == "--ui") {
    return ParseScriptOption(argv[++i], options, seen, error);
  } else if (const int tool = ParseToolOption(argv[i], options.tool, error); tool != 0) {
    // A negative result is a malformed tool option whose message is already in error. Zero falls
    // through to the branches below, which is why this test must come before the one for unknown
    // options.
    return tool < 0 ? 0 : 1;
  } else if (argument.size() > 1 && argument[0] == '-') {
    error = "unknown option '" + std::string(argument) + "'";
    return 0;
  } else {
    // A lone "-" gets here because the unknown-option test asks for more than one character; it
    // stands for standard input. picturePath mirrors the first entry of picturePaths, so both must
    // be filled together, here and after "--".
    if (options.picturePaths.empty()) options.picturePath = std::string(argument);
    options.picturePaths.emplace_back(argument);
  }
  return 1;
}

// The options that only make sense together, or not at all together, once all
// are read; --fit without a window of its own turns the dialog to accepting.
int CheckCombinations(const SeenOptions& seen, HostOptions& options, std::string& error) {
  if (options.picturePaths.size() > 1 && !options.sheetPath.empty()) {
    error = "-o names one sheet, but " + std::to_string(options.picturePaths.size()) +
            " pictures were given; without -o each picture gets its own sheet";
    return 0;
  }
  if (std::count(options.picturePaths.begin(), options.picturePaths.end(), "-") > 1) {
    error = "standard input (-) can give one picture only";
    return 0;
  }
  if (options.sheetsBeside && !options.sheetPath.empty()) {
    error = "-o and --beside exclude each other";
    return 0;
  }
  if (options.tool.json && options.sheetPath == "-") {
    error = "--json and -o - would both write to standard output";
    return 0;
  }
  if (seen.autoVersion) {
    // Tested after the walk, so --fit may stand before or after --ui.
    if (options.tool.fitSymbols == 0) {
      error = "--ui: version=auto needs --fit, which then chooses the version";
      return 0;
    }
    options.tool.fitVersion = true;
  }
  // DriveDialog makes the fit between the script's last but one action and a closing ok; with a
  // closing cancel it would skip the fit. The call to back() relies on a parsed script holding at
  // least one action.
  if (options.tool.fitSymbols != 0 && seen.script && options.uiScript.back().kind != UiActionKind::ok) {
    error = "--fit presses OK after the fit; a --ui script with it must end with ok";
    return 0;
  }
  // --fit plays the dialog itself, as --accept does: it opens no window.
  if (options.tool.fitSymbols != 0 && options.dialogMode == DialogMode::window) {
    // In window mode StartDialogDriver only installs an observer of the dialog's end, so the fit
    // would never run. Accepting installs DriveDialog, which makes it. Script mode does so already
    // and is left alone.
    options.dialogMode = DialogMode::acceptAsOpened;
  }
  // Asks what was seen rather than dialogMode, which holds only the later of the two options and
  // may have been set by --fit just above.
  if (seen.accept && seen.script) {
    error = "--accept and --ui exclude each other";
    return 0;
  }
  return 1;
}

}  // namespace

int ParseCommandLine(int argc, const char* const* argv, HostOptions& options, std::string& error) {
  // Starts from the defaults, so nothing of an earlier parse survives in options.
  options = HostOptions{};
  SeenOptions seen;
  for (int i = 1; i < argc; ++i) {
    // After "--" every argument is a picture, as for other tools.
    if (std::string_view(argv[i]) == "--") {
      // Skips the "--" itself and uses up the remaining arguments, so "-- -x.png" names a picture
      // and not an option. A "--" that follows an option taking a value never gets here, since
      // ParseArgument has already moved i past it.
      for (++i; i < argc; ++i) {
        if (options.picturePaths.empty()) options.picturePath = argv[i];
        options.picturePaths.emplace_back(argv[i]);
      }
      break;
    }
    if (ParseArgument(argc, argv, i, options, seen, error) == 0) return 0;
  }
  return CheckCombinations(seen, options, error);
}
