// brelvo: a stand-in for the paint program that hosts the filter. It lends the
// filter each picture read from a file, runs it once per picture, and writes
// the sheet of symbols the filter hands back as a PNG file.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "automation_messages.h"
#include "automation_names.h"
#include "host/cli/command_line.h"
#include "host/cli/run_outcome.h"
#include "host/cli/summary.h"
#include "host/dialog/dialog_driver.h"
#include "host/display/display_session.h"
#include "host/display/refusal_notice.h"
#include "host/files/filter_directory.h"
#include "host/files/filter_library.h"
#include "host/files/filter_version.h"
#include "host/files/picture_file.h"
#include "common/result_file/result_file.h"
#include "common/result_file/terminal_text.h"
#include "host/files/sheet_folder.h"
#include "host/files/sheet_png.h"
#include "host/files/user_filter_folder.h"
#include "host/host_window.h"
#include "interface/host_interface.h"
#include "settings/settings_fields.h"
#include "automation_waits.h"

namespace {

// text for the terminal: the filter's folder as the user knows it, not as
// the run reaches it, and control bytes escaped.
std::string ForTerminal(const std::string& text) { return TerminalText(AutomationShownText(text)); }

// What a run ended by SIGINT or SIGTERM removes: the filter's temporary JPEG
// and settings record, while this process holds their folder's lock (then no
// other run is using them), and the sheet being written. Named before any
// signal is caught.
char signalledJpeg[PATH_MAX];
char signalledSettingsTemp[PATH_MAX];

void EndOnSignal(int signalNumber) {
  if (AutomationHeldFileLocks() > 0) {
    unlink(signalledJpeg);
    unlink(signalledSettingsTemp);
  }
  RemovePendingResult();
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
}

// From now on SIGINT and SIGTERM end the run cleanly in the folder held.
void CleanUpOnSignals(const std::string& heldFolder) {
  const std::string jpeg = heldFolder + "/TEMP.jpg";
  const std::string settings = heldFolder + "/" + kSettingsTempFileName;
  if (jpeg.size() >= sizeof signalledJpeg || settings.size() >= sizeof signalledSettingsTemp) return;
  std::memcpy(signalledJpeg, jpeg.c_str(), jpeg.size() + 1);
  std::memcpy(signalledSettingsTemp, settings.c_str(), settings.size() + 1);
  struct sigaction action{};
  action.sa_handler = EndOnSignal;
  sigemptyset(&action.sa_mask);
  for (const int signalNumber : {SIGINT, SIGTERM}) sigaction(signalNumber, &action, nullptr);
}

// One line of news or error on standard error.
void Say(const std::string& line) { std::fputs(("brelvo: " + ForTerminal(line) + "\n").c_str(), stderr); }

int Fail(const std::string& message) {
  Say(message);
  return kExitBadInput;
}

// The exit status once standard output is closed: what was reported there
// and never arrived is a failure.
int FinishStandardOutput(int status) {
  std::string error;
  if (CloseStandardOutput(error) != 0) return status;
  Say(error);
  return std::max(status, kExitBadInput);
}

// A file the program ships: beside the program (the build tree), else where
// an install puts it, installedDirectory under the prefix above bin/ (the build
// defines BRELVO_INSTALL_LIBDIR and BRELVO_INSTALL_DATADIR). When it is in
// neither place, the path beside the program, for the error message.
std::string ShippedFile(const char* name, const char* installedDirectory) {
  const std::string directory = ProgramDirectory();
  if (directory.empty()) return name;
  const std::string beside = directory + "/" + name;
  if (access(beside.c_str(), F_OK) == 0) return beside;
  const std::string installed = directory + "/../" + installedDirectory + "/" + name;
  return access(installed.c_str(), F_OK) == 0 ? installed : beside;
}

// Loads the library: the one --filter names, or the user's own copy of the
// shipped one (the installed one), refreshed first. shownPath names it in
// messages.
int LoadChosenFilter(const HostOptions& options, FilterLibrary& library, std::string& shownPath, std::string& error) {
  if (!options.filterPath.empty()) {
    shownPath = options.filterPath;
    return LoadFilterLibrary(options.filterPath, library, error);
  }
  std::string folder;
  if (UserFilterFolder(folder, error) == 0) return 0;
  shownPath = folder + "/" + kFilterLibraryName;
  int folderDescriptor = -1;
  std::string resolved;
  if (RefreshUserFilter(ShippedFile(kFilterLibraryName, BRELVO_INSTALL_LIBDIR), folder, folderDescriptor, resolved,
                        error) == 0) {
    return 0;
  }
  return LoadFilterLibraryAt(folderDescriptor, kFilterLibraryName, resolved, shownPath, library, error);
}

// Asks the filter for its title; a title that fills the buffer is cut.
std::string FilterTitle(const FilterLibrary& library) {
  std::array<char, 64> buffer{};
  std::int32_t first = 0;
  std::int32_t second = 0;
  library.getTitle(0, buffer.data(), &first, &second);
  buffer.back() = '\0';
  return buffer[0] != '\0' ? std::string(buffer.data()) : std::string("filter");
}

// The filter waits without a word while another process's run holds the lock
// of its directory; a user would see the program stand still. context points
// at the -q flag: waiting is news, not an error.
void SayWhenWaiting(const char* lockPath, void* context) {
  if (*static_cast<const bool*>(context)) return;
  std::string directory = lockPath;
  const std::size_t slash = directory.find_last_of('/');
  if (slash != std::string::npos) directory.resize(slash);
  Say("waiting for another brelvo run using " + directory);
}

// The display, when the dialog is to be a window or the sheet shown: without
// one, the dialog is accepted as it opens and the sheet only written.
void ChooseDisplay(HostOptions& options, DisplaySession& session) {
  if (options.dialogMode != DialogMode::window && !options.showSheet) return;
  std::string why;
  if (OpenDisplaySession(ShippedFile(kDisplayBackendFile, BRELVO_INSTALL_LIBDIR), session, why) != 0) {
    if (options.dialogMode == DialogMode::window) ShowDialogsOnDisplay(session);
    return;
  }
  // What brelvo does instead is news, not an error: -q keeps it quiet.
  if (options.dialogMode == DialogMode::window) {
    if (!options.tool.quiet) Say(why + "; pressing OK in the dialog as with --accept");
    options.dialogMode = DialogMode::acceptAsOpened;
  }
  if (options.showSheet) {
    if (!options.tool.quiet) Say(why + "; the sheet is written but not shown");
    options.showSheet = false;
  }
}

int ShowVersion(const HostOptions& options) {
  std::string path;
  std::string error;
  FilterLibrary library;
  if (LoadChosenFilter(options, library, path, error) == 0) {
    std::printf("brelvo %s\n", BRELVO_VERSION);
    return Fail(error);
  }
  FilterVersion version;
  const int found = ReadFilterVersion(library, version);
  UnloadFilterLibrary(library);
  if (found == 0) {
    std::printf("brelvo %s\n", BRELVO_VERSION);
    return Fail("the filter library '" + path + "' carries no version record");
  }
  std::fputs(VersionText(BRELVO_VERSION, version, path).c_str(), stdout);
  return 0;
}

// Refuses a run whose sheet cannot be written or whose picture cannot be read
// (a sheet that would replace a picture is refused for the whole call first). Returns 1 with the picture read, or 0 with the
// outcome.
int CheckPathsAndLoad(const std::string& picturePath, const SheetDelivery& delivery, LentPicture& picture,
                      RunOutcome& outcome) {
  std::string error;
  if (CheckSheetPathWritable(delivery.sheetPath, error, delivery.nameChosen ? ResultName::chosen : ResultName::given) ==
      0) {
    outcome = RunOutcome{kExitBadInput, "brelvo: " + error + "\n", true};
    return 0;
  }
  if (LoadPicture(picturePath, picture, error) == 0) {
    outcome = RunOutcome{kExitBadInput, "brelvo: " + error + "\n", true};
    return 0;
  }
  return 1;
}

// The filter mends damaged options without a word: says so before it runs.
void SayWhatTheSettingsFileHolds(const std::string& settingsPath, bool firstRun) {
  const std::string damaged = DamagedSettingsFields(settingsPath);
  if (!damaged.empty()) {
    Say(settingsPath + " was damaged (" + damaged + "); the filter used the defaults for those options");
  }
  const std::string notice = SettingsFileNotice(settingsPath, firstRun);
  if (!notice.empty()) Say(notice);
}

// Lends the picture and runs the filter once in window, the driver playing
// the dialog and the waits for another run's lock told as news.
void RunOnce(const HostOptions& options, const FilterLibrary& library, HWND window, const LentPicture& picture,
             DialogDriver& driver) {
  AutomationClearMessageBoxes();
  bool quiet = options.tool.quiet;
  AutomationSetLockWaitObserver(SayWhenWaiting, &quiet);
  StartDialogDriver(options, driver);
  LendPicture(&picture);
  HostImage image{picture.width, picture.height};
  HostCallbacks callbacks{FetchLentRow};
  library.proc(window, &image, 0, &callbacks);
  LendPicture(nullptr);
  AutomationSetLockWaitObserver(nullptr, nullptr);
  StopDialogDriver(driver);
}

// The filter fails to save the options without a word: after OK, whether the
// settings file was replaced, and why the directory takes no file when the
// options or the JPEG went missing.
void CheckWhatWasSaved(const std::string& settingsPath, const FileIdentity& before, const SheetDelivery& delivery,
                       const DialogDriver& driver, FilterDirectoryCheck& directory) {
  const bool okPressed = driver.facts.shown != 0 && !driver.cancelled && driver.failure.empty();
  const FileIdentity after = IdentifyFile(settingsPath);
  const bool saved = after.exists && after.size == static_cast<long long>(kSettingsFileSize) &&
                     (!before.exists || after.inode != before.inode || after.device != before.device);
  const bool jpegMissing = okPressed && delivery.written == 0 && driver.facts.jpegBytes == 0;
  if ((okPressed && !saved) || jpegMissing) {
    directory.writeProblem = PlantedFileProblem(directory.directory, jpegMissing ? "TEMP.jpg" : kSettingsFileName);
    if (directory.writeProblem.empty()) directory.writeProblem = DirectoryWriteProblem(directory.directory);
  }
  if (okPressed && !saved) {
    Say("the options could not be saved to " + settingsPath + ": " +
        (directory.writeProblem.empty() ? std::string("the filter could not write the file") : directory.writeProblem));
  }
}

// Runs the loaded filter once on the picture and
// says what became of it. filterRan tells whether a run came before this one,
// and is set; dialogOpened tells whether the run got as far as the dialog.
RunOutcome RunAndDescribe(const HostOptions& options, const FilterLibrary& library, const LentPicture& picture,
                          SheetDelivery& delivery, DialogDriver& driver, bool& filterRan, bool& dialogOpened) {
  const std::string title = FilterTitle(library);
  FilterDirectoryCheck directory;
  directory.directory = library.heldFolder;
  const std::string settingsPath = directory.directory + "/" + kSettingsFileName;
  SayWhatTheSettingsFileHolds(settingsPath, !filterRan);
  const FileIdentity settingsBefore = IdentifyFile(settingsPath);
  const HWND window = CreateHostWindow(&delivery);
  if (window == nullptr) return RunOutcome{kExitBadInput, "brelvo: cannot create the main window\n", true};
  RunOnce(options, library, window, picture, driver);
  filterRan = true;
  ReleaseClipboardContents();
  DestroyHostWindow(window);
  CheckWhatWasSaved(settingsPath, settingsBefore, delivery, driver, directory);
  dialogOpened = driver.opened;
  // Every reader of the outcome (the terminal, --json, a refusal box) is
  // shown the filter's folder as the user knows it.
  RunOutcome outcome = DescribeRun(title, delivery, driver, AutomationMessageBoxes(), directory);
  outcome.message = AutomationShownText(outcome.message);
  return outcome;
}

// The summary line as the sheet's description: without the filter's title
// in front and the newline.
std::string SheetDescription(std::string line) {
  while (!line.empty() && line.back() == '\n') line.pop_back();
  if (const std::size_t colon = line.find(": "); colon != std::string::npos) line.erase(0, colon + 2);
  return line;
}

// What became of the run, on the streams and in --json, and the sheet in a
// window when --show asks for it.
void ReportRun(const HostOptions& options, const std::string& picturePath, const std::string& sheetPath,
               const SheetDelivery& delivery, const DialogDriver& driver, const RunOutcome& outcome,
               const DisplaySession& session) {
  // -q keeps the errors and drops the news of a sheet written.
  if (!(options.tool.quiet && outcome.exitStatus == kExitSheetWritten)) {
    std::fputs(ForTerminal(outcome.message).c_str(), outcome.toStandardError ? stderr : stdout);
  }
  if (options.tool.json) {
    std::fputs(JsonReport(picturePath, delivery, driver, outcome.exitStatus, outcome.message).c_str(), stdout);
  }
  std::fflush(stdout);
  // A sheet sent to standard output has no file to show.
  std::string error;
  if (options.showSheet && delivery.written != 0 && sheetPath != kStandardStream &&
      ShowSheetWindow(session, delivery.picture, sheetPath, std::max(1, delivery.scale),
                      SheetDescription(outcome.message), error) == 0)
    Say(error);
}

// One run of the loaded filter on one picture: checking the paths and reading
// the picture, running once, reporting. Returns the run's exit status.
int RunFilter(const HostOptions& options, const FilterLibrary& library, const std::string& picturePath,
              const std::string& sheetPath, const DisplaySession& session, bool& filterRan, bool& dialogOpened) {
  SheetDelivery delivery;
  DialogDriver driver;
  LentPicture picture;
  RunOutcome outcome;
  delivery.sheetPath = sheetPath;
  // Without -o brelvo names the sheet itself.
  delivery.nameChosen = options.sheetPath.empty();
  if (CheckPathsAndLoad(picturePath, delivery, picture, outcome) != 0) {
    NameDocumentOnDisplay(session, picturePath);
    // In a window, OK that brings no sheet says why on the screen and offers
    // the dialog again, with the options the user chose.
    for (;;) {
      delivery = SheetDelivery{};
      delivery.sheetPath = sheetPath;
      delivery.nameChosen = options.sheetPath.empty();
      delivery.keepPicture = options.showSheet && sheetPath != kStandardStream;
      delivery.scale = options.scale;
      driver = DialogDriver{};
      outcome = RunAndDescribe(options, library, picture, delivery, driver, filterRan, dialogOpened);
      if (options.dialogMode != DialogMode::window ||
          !RefusedAfterOk(delivery, driver, outcome, AutomationMessageBoxes().size()))
        break;
      std::fputs(ForTerminal(outcome.message).c_str(), stderr);
      ShowRefusal(RefusalReason(outcome));
    }
  }
  ReportRun(options, picturePath, sheetPath, delivery, driver, outcome, session);
  return outcome.exitStatus;
}

}  // namespace

int main(int argc, char** argv) {
  GuardStandardStreams();
  HostOptions options;
  std::string error;
  if (ParseCommandLine(argc, argv, options, error) == 0) {
    Say(error);
    std::fputs("Try 'brelvo --help'.\n", stderr);
    return kExitBadInput;
  }
  if (options.showHelp) {
    std::fputs(UsageText(), stdout);
    return FinishStandardOutput(0);
  }
  if (options.tool.showVersion) return FinishStandardOutput(ShowVersion(options));

  std::vector<std::string> pictures = options.picturePaths;
  if (pictures.empty()) pictures.push_back(ShippedFile("sample.png", BRELVO_INSTALL_DATADIR));
  if (options.tool.json && StandardOutputClosed()) return Fail("standard output is closed: --json has nowhere to go");
  if (options.tool.json && !options.sheetPath.empty() && IsStandardOutputPath(options.sheetPath)) {
    return Fail("--json and -o " + options.sheetPath + " would both write to standard output");
  }
  std::vector<std::string> sheets;
  for (const std::string& picture : pictures) {
    sheets.push_back(!options.sheetPath.empty() ? options.sheetPath
                     : options.sheetsBeside     ? SheetBesidePicture(picture)
                                                : DefaultSheetPath(picture));
    for (std::size_t earlier = 0; earlier + 1 < sheets.size(); ++earlier) {
      if (!SameResultPlace(sheets[earlier], sheets.back())) continue;
      return Fail("two of the pictures would both be written to " + sheets.back() +
                  (sheets[earlier] == sheets.back() ? "" : " (" + sheets[earlier] + " is that file)") +
                  "; run them one at a time with -o");
    }
  }
  // No sheet of this call may land on any of its pictures, the later ones
  // included: refused before anything is written.
  if (CheckNoResultReplacesAnInput(sheets, pictures, "the sheet", "picture", error) == 0) return Fail(error);

  std::string shownFilterPath;
  FilterLibrary library;
  if (LoadChosenFilter(options, library, shownFilterPath, error) == 0) return Fail(error);
  CleanUpOnSignals(library.heldFolder);
  DisplaySession session;
  ChooseDisplay(options, session);
  // The script plays the user's part in the first dialog that opens; the
  // later ones keep what it chose, and only its closing word is played again.
  HostOptions later = options;
  if (later.dialogMode == DialogMode::script) later.uiScript = {options.uiScript.back()};
  bool scriptPlayed = false;
  bool filterRan = false;
  int status = kExitSheetWritten;
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    bool dialogOpened = false;
    const HostOptions& played = scriptPlayed ? later : options;
    status = std::max(status,
                      RunFilter(played, library, pictures[i], sheets[i], session, filterRan, dialogOpened));
    scriptPlayed = scriptPlayed || dialogOpened;
  }
  UnloadFilterLibrary(library);
  return FinishStandardOutput(status);
}
