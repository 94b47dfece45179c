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
};

// Loads the library at path and looks up FilterGetTitle and FilterProc.
// Returns 1, or 0 with a message (and nothing left loaded).
int LoadFilterLibrary(const std::string& path, FilterLibrary& library, std::string& error);

void UnloadFilterLibrary(FilterLibrary& library);

// The directory that holds the running program, with no trailing slash, or an
// empty string when it cannot be found.
std::string ProgramDirectory();
