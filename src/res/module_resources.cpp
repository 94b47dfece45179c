// The table of the filter's resources, registered for the module that holds it.
#include <array>

#include "portable_calls.h"
#include "res/resources.h"
#include "win32.h"

namespace {

const std::array<ResourceEntry, 3> table{{
    {RT_DIALOG, IDD_CONFIGURE, &configureDialogTemplate},
    {RT_GROUP_CURSOR, IDR_GRAB_CURSOR, &grabCursor},
    {RT_VERSION, IDR_VERSION, &versionRecord},
}};

HINSTANCE ThisModule() { return ModuleOfAddress(&table); }

}  // namespace

HINSTANCE RegisterBrelvoResources() {
  const HINSTANCE module = ThisModule();
  if (module == nullptr || !RegisterModuleResources(module, table.data(), table.size())) return nullptr;
  return module;
}

void UnregisterBrelvoResources() { UnregisterModuleResources(ThisModule()); }
