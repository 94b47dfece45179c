#include "host/display/display_session.h"

#include <dlfcn.h>

#include <cstdlib>

namespace {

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
    why = std::string("the display '") + (Named("DISPLAY") ? std::getenv("DISPLAY") : std::getenv("WAYLAND_DISPLAY")) +
          "' cannot be opened";
    return 0;
  }
  session.library = library;
  session.backend = backend;
  return 1;
}

void ShowDialogsOnDisplay(const DisplaySession& session) {
  if (session.backend != nullptr) session.backend->showDialogs();
}

int ShowSheetWindow(const DisplaySession& session, const RgbPicture& sheet, const std::string& sheetName,
                    std::string& error) {
  if (session.backend == nullptr) {
    error = "no display to show the sheet on";
    return 0;
  }
  if (sheet.width <= 0 || sheet.height <= 0 ||
      sheet.rgb.size() != static_cast<std::size_t>(sheet.width) * static_cast<std::size_t>(sheet.height) * 3) {
    error = "the sheet " + sheetName + " has no pixels to show";
    return 0;
  }
  const int shown =
      session.backend->showPicture(sheet.rgb.data(), sheet.width, sheet.height, sheet.width * 3,
                                   ("brelvo: " + sheetName).c_str());
  if (shown == 0) error = "the sheet could not be shown";
  return shown;
}
