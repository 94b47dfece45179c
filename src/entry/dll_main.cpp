// The library's entry on Windows. The loader hands it the module handle with
// every notification; from it come the two paths beside the DLL (the settings
// file and the temporary JPEG). The resources are the DLL's own, found by the
// same handle, so there is nothing to register.
#include "portable_calls.h"
#include "settings/filter_paths.h"
#include "state/filter_state.h"
#include "win32.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD /*reason*/, LPVOID /*reserved*/) {
  // The same work for every notification, process attach first; it only ever
  // writes the same values again.
  filterState.moduleHandle = module;
  DeriveFilterPaths(module);
  return TRUE;
}
