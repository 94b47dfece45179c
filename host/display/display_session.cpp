/*
 * Loads a display back end at run time and passes dialogs, document names and finished sheets on
 * to it through its table of functions. OpenDisplaySession comes first: it checks the environment,
 * loads the library, fetches the table and opens the display, and each step that fails ends it
 * with a reason. The other calls go through the session it filled; on an empty one they do
 * nothing, or in ShowSheetWindow's case report an error.
 */
#include "host/display/display_session.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>

namespace {

// A variable that is set but empty counts as not set.
bool Named(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && value[0] != '\0';
}

}  // namespace

const char* const kDisplayBackendFile = BRELVO_DISPLAY_BACKEND_FILE;

int OpenDisplaySession(const std::string& path, DisplaySession& session, std::string& why) {
  session = DisplaySession{};
  // Without a display named, GTK is not even loaded.
  if (!Named("DISPLAY") && !Named("WAYLAND_DISPLAY")) {
    why = "no display (DISPLAY is not set)";
    return 0;
  }
  // The library stays loaded to the end: GTK cannot be unloaded.
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* reason = dlerror();
    why = "cannot load the display library " + path + (reason ? std::string(": ") + reason : std::string());
    return 0;
  }
  const auto entry = reinterpret_cast<DisplayBackendEntry>(dlsym(library, kDisplayBackendEntry));
  const DisplayBackend* backend = entry != nullptr ? entry() : nullptr;
  if (backend == nullptr) {
    why = path + " lacks its entry point " + kDisplayBackendEntry;
    return 0;
  }
  if (backend->openDisplay() == 0) {
    // One of the two variables is known to be set here, so getenv cannot give null; DISPLAY is
    // named first when both are.
    why = std::string("the display '") + (Named("DISPLAY") ? std::getenv("DISPLAY") : std::getenv("WAYLAND_DISPLAY")) +
          "' cannot be opened";
    return 0;
  }
  // Filled in last, so that a failed open leaves the session empty.
  session.library = library;
  session.backend = backend;
  return 1;
}

void ShowDialogsOnDisplay(const DisplaySession& session) {
  if (session.backend != nullptr) session.backend->showDialogs();
}

namespace {

std::string FileName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void NameDocumentOnDisplay(const DisplaySession& session, const std::string& picturePath) {
  // A back end may leave nameDocument null; the temporary name lasts only until the call returns.
  if (session.backend != nullptr && session.backend->nameDocument != nullptr)
    session.backend->nameDocument(FileName(picturePath).c_str());
}

// "photo-sheet.png - Brelvo": the file's name first, as desktop windows put
// the document before the program.
std::string SheetWindowTitle(const std::string& sheetPath) { return FileName(sheetPath) + " - Brelvo"; }

int ShowSheetWindow(const DisplaySession& session, const RgbPicture& sheet, const std::string& sheetPath,
                    int pixelsPerModule, const std::string& description, std::string& error) {
  if (session.backend == nullptr) {
    error = "no display to show the sheet on";
    return 0;
  }
  // The buffer must hold exactly three bytes a pixel, 60000 for 200 by 100; the factors are
  // widened first so that the product cannot overflow an int.
  if (sheet.width <= 0 || sheet.height <= 0 ||
      sheet.rgb.size() != static_cast<std::size_t>(sheet.width) * static_cast<std::size_t>(sheet.height) * 3) {
    error = "the sheet " + sheetPath + " has no pixels to show";
    return 0;
  }
  std::error_code failed;
  const std::string whole = std::filesystem::absolute(sheetPath, failed).string();
  const std::string title = SheetWindowTitle(sheetPath);
  // Holds only pointers into the sheet, the strings above and the caller's arguments, which must
  // all outlive showPicture. Rows follow each other without padding, hence width * 3.
  const ShownSheet shown{sheet.rgb.data(), sheet.width, sheet.height, sheet.width * 3, pixelsPerModule,
                         failed ? sheetPath.c_str() : whole.c_str(), title.c_str(), description.c_str()};
  const int result = session.backend->showPicture(&shown);
  if (result == 0) error = "the sheet could not be shown";
  return result;
}
