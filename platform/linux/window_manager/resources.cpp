// The registered resource tables of modules, and cursor loading.
#include <map>
#include <memory>

#include "window_backend.h"
#include "win32_dialog.h"
#include "window_manager.h"

// A loaded cursor: its handle is the record's address, one record per resource.
struct HCURSOR__ {
  HINSTANCE module;
  WORD id;
  // Points into the module's registered data, which must stay valid as long as the cursor is in
  // use.
  const CursorTemplate* image;
};

namespace {

// Borrows the caller's array without copying it, so the array must outlive the registration.
struct ModuleTable {
  const ResourceEntry* entries;
  std::size_t count;
};

std::map<HINSTANCE, ModuleTable> modules;

// Each record is allocated on its own, so its address, which is the handle, stays the same as the
// map grows.
std::map<std::pair<HINSTANCE, WORD>, std::unique_ptr<HCURSOR__>> cursors;

void ForgetCursorsOf(HINSTANCE module) {
  for (auto at = cursors.begin(); at != cursors.end();) {
    if (at->first.first != module) {
      ++at;
      continue;
    }
    const HCURSOR handle = at->second.get();
    // The arrow replaces a cursor in use before its record is freed; otherwise the current handle
    // would dangle.
    if (CurrentCursor() == handle) ChangeCursor(ArrowCursor());
    at = cursors.erase(at);
  }
}

}  // namespace

// Registering a module again replaces its table and ends all cursor handles loaded from the old
// one.
int RegisterModuleResources(HINSTANCE module, const ResourceEntry* entries, std::size_t count) {
  if (module == nullptr || entries == nullptr) return 0;
  ForgetCursorsOf(module);
  modules[module] = ModuleTable{entries, count};
  return 1;
}

void UnregisterModuleResources(HINSTANCE module) {
  ForgetCursorsOf(module);
  modules.erase(module);
}

// Resources are found by number only; a string name gives null. The first entry that matches both
// type and id wins.
const void* FindModuleResource(HINSTANCE module, WORD type, LPCSTR name) {
  if (!IS_INTRESOURCE(name)) return nullptr;
  const auto found = modules.find(module);
  if (found == modules.end()) return nullptr;
  const WORD id = static_cast<WORD>(reinterpret_cast<std::uintptr_t>(name));
  for (std::size_t i = 0; i < found->second.count; ++i) {
    const ResourceEntry& entry = found->second.entries[i];
    if (entry.type == type && entry.id == id) return entry.data;
  }
  return nullptr;
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
  if (instance == nullptr) return name == IDC_ARROW ? ArrowCursor() : nullptr;
  const auto* image = static_cast<const CursorTemplate*>(FindModuleResource(instance, RT_GROUP_CURSOR, name));
  if (image == nullptr) return nullptr;
  const WORD id = static_cast<WORD>(reinterpret_cast<std::uintptr_t>(name));
  // The first load creates the record, and later loads of the same resource return the same
  // handle.
  auto& slot = cursors[{instance, id}];
  if (!slot) slot = std::make_unique<HCURSOR__>(HCURSOR__{instance, id, image});
  return slot.get();
}

// Compares addresses without reading through `cursor`, so the arrow or a handle already freed is
// not dereferenced.
const CursorTemplate* CursorImage(HCURSOR cursor) {
  for (const auto& [key, record] : cursors)
    if (record.get() == cursor) return record->image;
  return nullptr;
}
