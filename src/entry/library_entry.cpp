// The library's load-time set-up: its own module handle, the two paths beside
// the library file (the settings file and the temporary JPEG), and the
// resources that the dialog is built from.
#include "portable_calls.h"
#include "res/resources.h"
#include "settings/filter_paths.h"
#include "state/filter_state.h"
#include "win32.h"

namespace {

// Runs when the loader maps the library, before dlopen returns.
__attribute__((constructor)) void AttachFilterLibrary() {
  filterState.moduleHandle = ModuleOfAddress(reinterpret_cast<const void*>(&AttachFilterLibrary));
  DeriveFilterPaths(filterState.moduleHandle);
  RegisterBrelvoResources();
}

// The platform library may stay loaded after this one goes: it must not keep
// pointing at resource data that is about to be unmapped.
__attribute__((destructor)) void DetachFilterLibrary() { UnregisterBrelvoResources(); }

}  // namespace
