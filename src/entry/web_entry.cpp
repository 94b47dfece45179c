// The library's entry in a web page's module, where the filter is linked with
// its host. Static constructors there run in no fixed order with the
// platform's own, so the host calls this once the module has started, as a
// loader would after mapping the library: the module handle, the two paths
// beside the module file (the settings file and the temporary JPEG), and the
// resources that the dialog is built from.
#include "entry/export_visibility.h"
#include "portable_calls.h"
#include "res/resources.h"
#include "settings/filter_paths.h"
#include "state/filter_state.h"
#include "win32.h"

namespace {

void EntryMarker() {}

}  // namespace

extern "C" FILTER_EXPORT void BrelvoAttachModule() {
  filterState.moduleHandle = ModuleOfAddress(reinterpret_cast<const void*>(&EntryMarker));
  DeriveFilterPaths(filterState.moduleHandle);
  RegisterBrelvoResources();
}
