/*
 * Finds the version record inside a loaded filter and turns it into text. The way in is the
 * address of library.proc, so the library must be loaded before ReadFilterVersion and stay so
 * during it. The texts are copied into strings, so a FilterVersion can outlive the library.
 */
#include "host/files/filter_version.h"

#include "portable_calls.h"
#include "res/resource_ids.h"
#include "resource_tables.h"

namespace {

// A std::string cannot be built from a null pointer, so a text the record lacks becomes empty.
std::string Text(LPCSTR text) { return text != nullptr ? std::string(text) : std::string(); }

}  // namespace

int ReadFilterVersion(const FilterLibrary& library, FilterVersion& version) {
  version = FilterVersion{};
  if (library.proc == nullptr) return 0;
  // The module handle of a library is the module its exports live in.
  const HMODULE module = ModuleOfAddress(reinterpret_cast<const void*>(library.proc));
  if (module == nullptr) return 0;
  const auto* record =
      static_cast<const VersionTemplate*>(FindModuleResource(module, RT_VERSION, MAKEINTRESOURCEA(IDR_VERSION)));
  if (record == nullptr) return 0;
  version.productName = Text(record->productName);
  version.fileVersion = Text(record->fileVersionText);
  version.description = Text(record->fileDescription);
  if (version.fileVersion.empty()) {
    // Without a version text the four numbers are joined with dots: 0, 1, 0, 0 gives 0.1.0.0.
    const WORD* numbers = record->fileVersion;
    version.fileVersion = std::to_string(numbers[0]) + "." + std::to_string(numbers[1]) + "." +
                          std::to_string(numbers[2]) + "." + std::to_string(numbers[3]);
  }
  return 1;
}

std::string VersionText(const char* programVersion, const FilterVersion& version, const std::string& filterPath) {
  const std::string name = version.productName.empty() ? std::string("filter") : version.productName;
  return std::string("brelvo ") + programVersion + "\n" + name + " filter " + version.fileVersion + " (" +
         filterPath + ")\n";
}
