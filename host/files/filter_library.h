// Loading an output filter library and finding its two exports.
#pragma once

#include <string>

#include "interface/host_interface.h"

using FilterGetTitleFunction = decltype(&FilterGetTitle);
using FilterProcFunction = decltype(&FilterProc);

struct FilterLibrary {
  void* handle = nullptr;
  FilterGetTitleFunction getTitle = nullptr;
  FilterProcFunction proc = nullptr;
  // The library's folder, held open while it is loaded: the library keeps its
  // files through this descriptor, so no later lookup of the folder's name can
  // lead elsewhere.
  int folderDescriptor = -1;
  // The library file that was checked, held open while it is loaded: it is
  // loaded through this descriptor, so no file put in its place meanwhile is.
  int fileDescriptor = -1;
  // The folder's name as the descriptor reaches it ("/proc/self/fd/N").
  std::string heldFolder;
  // The folder's resolved name as it was checked: what the user is shown.
  std::string shownFolder;
};

// Loads the library at path and looks up FilterGetTitle and FilterProc: its
// folder is opened once, and a regular file of that folder loaded through the
// folder's descriptor (a FIFO or device is refused without waiting on it).
// Returns 1, or 0 with a message (and nothing left loaded or open).
int LoadFilterLibrary(const std::string& path, FilterLibrary& library, std::string& error);

// The same for the file name in the folder open at folderDescriptor, whose
// ownership passes to the library (it is closed on failure too): the file is
// opened once without following a link, and loaded through that descriptor
// only when it is a regular file of the user's or root's that no one else may
// write (unless the folder is the user's own). shownFolder is the folder's
// resolved name and shownPath names the library in messages.
int LoadFilterLibraryAt(int folderDescriptor, const char* name, const std::string& shownFolder,
                        const std::string& shownPath, FilterLibrary& library, std::string& error);

void UnloadFilterLibrary(FilterLibrary& library);

// The name a folder open at descriptor is reached by through the descriptor.
std::string HeldFolderName(int descriptor);

// The directory that holds the running program, with no trailing slash, or an
// empty string when it cannot be found.
std::string ProgramDirectory();
