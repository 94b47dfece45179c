// brelvo: a stand-in for the paint program that hosts the filter. It lends the
// filter a picture read from a file, runs it once, and writes the sheet of
// symbols the filter hands back as a PNG file.
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>

#include "automation_messages.h"
#include "host/command_line.h"
#include "host/dialog_driver.h"
#include "host/filter_directory.h"
#include "host/filter_library.h"
#include "host/host_window.h"
#include "host/picture_file.h"
#include "host/run_outcome.h"
#include "host/sheet_output.h"
#include "host/sheet_png.h"
#include "host/sheet_window.h"
#include "interface/host_interface.h"
#include "automation_waits.h"

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "brelvo: %s\n", message.c_str());
  return kExitBadInput;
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
// of its directory; a user would see the program stand still.
void SayWhenWaiting(const char* lockPath, void* /*context*/) {
  std::string directory = lockPath;
  const std::size_t slash = directory.find_last_of('/');
  if (slash != std::string::npos) directory.resize(slash);
  std::fprintf(stderr, "brelvo: waiting for another brelvo run using %s\n", directory.c_str());
}

// The display, when the dialog is to be a window or the sheet shown: without
// one, the dialog is accepted as it opens and the sheet only written.
void ChooseDisplay(HostOptions& options, DisplaySession& session) {
  if (options.dialogMode != DialogMode::window && !options.showSheet) return;
  std::string why;
  if (OpenDisplaySession(ShippedFile("libbrelvo-platform-gtk.so", BRELVO_INSTALL_LIBDIR), session, why) != 0) {
    if (options.dialogMode == DialogMode::window) ShowDialogsOnDisplay(session);
    return;
  }
  if (options.dialogMode == DialogMode::window) {
    std::fprintf(stderr, "brelvo: %s; pressing OK in the dialog as with --accept\n", why.c_str());
    options.dialogMode = DialogMode::acceptAsOpened;
  }
  if (options.showSheet) {
    std::fprintf(stderr, "brelvo: %s; the sheet is written but not shown\n", why.c_str());
    options.showSheet = false;
  }
}

int RunFilter(const HostOptions& options, const std::string& picturePath, const std::string& sheetPath,
              const DisplaySession& session) {
  HostPicture picture;
  std::string error;
  if (LoadPicture(picturePath, picture, error) == 0) return Fail(error);

  const std::string filterPath =
      options.filterPath.empty() ? ShippedFile("libbrelvo.so", BRELVO_INSTALL_LIBDIR) : options.filterPath;
  FilterLibrary library;
  if (LoadFilterLibrary(filterPath, library, error) == 0) return Fail(error);
  const std::string title = FilterTitle(library);

  // The filter mends damaged options and fails to save them without a word.
  FilterDirectoryCheck directory;
  directory.directory = FilterDirectoryOf(filterPath);
  const std::string settingsPath = directory.directory + "/brelvo.dat";
  const std::string damaged = DamagedSettingsFields(settingsPath);
  if (!damaged.empty()) {
    std::fprintf(stderr, "brelvo: %s was damaged (%s); the filter used the defaults for those options\n",
                 settingsPath.c_str(), damaged.c_str());
  }
  const FileIdentity settingsBefore = IdentifyFile(settingsPath);
  AutomationSetLockWaitObserver(SayWhenWaiting, nullptr);

  SheetDelivery delivery;
  delivery.sheetPath = sheetPath;
  delivery.scale = options.scale;
  const HWND window = CreateHostWindow(&delivery);
  if (window == nullptr) {
    UnloadFilterLibrary(library);
    return Fail("cannot create the main window");
  }
  DialogDriver driver;
  StartDialogDriver(options, driver);

  LendPicture(&picture);
  HostImage image{picture.width, picture.height};
  HostCallbacks callbacks{FetchPictureRow};
  library.proc(window, &image, 0, &callbacks);
  LendPicture(nullptr);

  AutomationSetLockWaitObserver(nullptr, nullptr);
  StopDialogDriver(driver);
  ReleaseClipboardContents();
  DestroyHostWindow(window);
  UnloadFilterLibrary(library);

  const bool okPressed = driver.beforeOk.read && !driver.cancelled && driver.failure.empty();
  const FileIdentity settingsAfter = IdentifyFile(settingsPath);
  const bool saved = settingsAfter.exists && settingsAfter.size == 65568 &&
                     (!settingsBefore.exists || settingsAfter.inode != settingsBefore.inode ||
                      settingsAfter.device != settingsBefore.device);
  const bool jpegMissing = okPressed && delivery.written == 0 && driver.beforeOk.fileSize == "0";
  if ((okPressed && !saved) || jpegMissing) directory.writeProblem = DirectoryWriteProblem(directory.directory);
  if (okPressed && !saved) {
    std::fprintf(stderr, "brelvo: the options could not be saved to %s: %s\n", settingsPath.c_str(),
                 directory.writeProblem.empty() ? "the filter could not write the file"
                                                : directory.writeProblem.c_str());
  }
  const RunOutcome outcome = DescribeRun(title, delivery, driver, AutomationMessageBoxes(), directory);
  // With the sheet on standard output, every word goes to standard error.
  const bool toStandardError = outcome.toStandardError || sheetPath == kStandardStream;
  std::fputs(outcome.message.c_str(), toStandardError ? stderr : stdout);
  std::fflush(stdout);
  // A sheet sent to standard output has no file to show.
  if (options.showSheet && delivery.written != 0 && sheetPath != kStandardStream &&
      ShowSheetWindow(session, sheetPath, error) == 0)
    std::fprintf(stderr, "brelvo: %s\n", error.c_str());
  return outcome.exitStatus;
}

}  // namespace

int main(int argc, char** argv) {
  HostOptions options;
  std::string error;
  if (ParseCommandLine(argc, argv, options, error) == 0) {
    std::fprintf(stderr, "brelvo: %s\nTry 'brelvo --help'.\n", error.c_str());
    return kExitBadInput;
  }
  if (options.showHelp) {
    std::fputs(UsageText(), stdout);
    return 0;
  }
  const std::string picturePath =
      options.picturePath.empty() ? ShippedFile("sample.png", BRELVO_INSTALL_DATADIR) : options.picturePath;
  const std::string sheetPath = options.sheetPath.empty() ? DefaultSheetPath(picturePath) : options.sheetPath;
  if (CheckSheetPathWritable(sheetPath, error) == 0) return Fail(error);
  if (SheetWouldReplacePicture(sheetPath, picturePath)) {
    return Fail("the sheet would overwrite the picture: '" + sheetPath + "' is the file '" + picturePath + "'");
  }
  DisplaySession session;
  ChooseDisplay(options, session);
  return RunFilter(options, picturePath, sheetPath, session);
}
