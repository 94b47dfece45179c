// brelvo: a stand-in for the paint program that hosts the filter. It lends the
// filter a picture read from a file, runs it once, and writes the sheet of
// symbols the filter hands back as a PNG file.
#include <array>
#include <cstdio>
#include <string>

#include "interface/host_interface.h"
#include "host/command_line.h"
#include "host/dialog_driver.h"
#include "host/filter_library.h"
#include "host/host_window.h"
#include "host/picture_file.h"
#include "host/run_outcome.h"
#include "host/sheet_png.h"
#include "host/sheet_window.h"
#include "automation_messages.h"

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "brelvo: %s\n", message.c_str());
  return kExitBadInput;
}

std::string BesideProgram(const char* name) {
  const std::string directory = ProgramDirectory();
  return directory.empty() ? std::string(name) : directory + "/" + name;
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

// The display, when the dialog is to be a window or the sheet shown: without
// one, the dialog is accepted as it opens and the sheet only written.
void ChooseDisplay(HostOptions& options, DisplaySession& session) {
  if (options.dialogMode != DialogMode::window && !options.showSheet) return;
  std::string why;
  if (OpenDisplaySession(ProgramDirectory(), session, why) != 0) {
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

  const std::string filterPath = options.filterPath.empty() ? BesideProgram("libbrelvo.so") : options.filterPath;
  FilterLibrary library;
  if (LoadFilterLibrary(filterPath, library, error) == 0) return Fail(error);
  const std::string title = FilterTitle(library);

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

  StopDialogDriver(driver);
  ReleaseClipboardContents();
  DestroyHostWindow(window);
  UnloadFilterLibrary(library);

  const RunOutcome outcome = DescribeRun(title, delivery, driver, AutomationMessageBoxes());
  std::fputs(outcome.message.c_str(), outcome.toStandardError ? stderr : stdout);
  std::fflush(stdout);
  if (options.showSheet && delivery.written != 0 && ShowSheetWindow(session, sheetPath, error) == 0)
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
  const std::string picturePath = options.picturePath.empty() ? BesideProgram("sample.png") : options.picturePath;
  const std::string sheetPath = options.sheetPath.empty() ? DefaultSheetPath(picturePath) : options.sheetPath;
  if (CheckSheetPathWritable(sheetPath, error) == 0) return Fail(error);
  DisplaySession session;
  ChooseDisplay(options, session);
  return RunFilter(options, picturePath, sheetPath, session);
}
