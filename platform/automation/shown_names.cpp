// The names a host gave for a module and a folder it reached through
// descriptors.
#include <mutex>
#include <string>

#include "automation_names.h"

namespace {

// Holds one pair of names for a module and one for a folder, all under this mutex; a later call
// replaces the pair, and an empty first half means none is set.
std::mutex namesLock;
std::string moduleLoadedAs;
std::string moduleKnownAs;
std::string folderReached;
std::string folderShown;

}  // namespace

void AutomationNameModule(const char* loadedAs, const char* knownAs) {
  const std::lock_guard<std::mutex> hold(namesLock);
  moduleLoadedAs = loadedAs != nullptr ? loadedAs : "";
  moduleKnownAs = loadedAs != nullptr && knownAs != nullptr ? knownAs : "";
}

std::string AutomationModuleName(const char* loadedAs) {
  const std::lock_guard<std::mutex> hold(namesLock);
  if (loadedAs == nullptr || moduleLoadedAs.empty() || moduleLoadedAs != loadedAs) return {};
  return moduleKnownAs;
}

void AutomationSetShownFolder(const char* reached, const char* shown) {
  const std::lock_guard<std::mutex> hold(namesLock);
  folderReached = reached != nullptr ? reached : "";
  folderShown = reached != nullptr && shown != nullptr ? shown : "";
}

std::string AutomationShownText(std::string text) {
  const std::lock_guard<std::mutex> hold(namesLock);
  // An empty search string would match at every position, so the loop must not start with one.
  if (folderReached.empty()) return text;
  // Only the whole name: /proc/self/fd/5 is not a part of /proc/self/fd/57.
  for (std::size_t at = 0; (at = text.find(folderReached, at)) != std::string::npos;) {
    const std::size_t end = at + folderReached.size();
    // With /proc/self/fd/5 reached, a match followed by 7 is skipped, one followed by a slash or
    // the end is replaced.
    const bool whole = end == text.size() || !(text[end] >= '0' && text[end] <= '9');
    if (!whole) {
      at = end;
      continue;
    }
    text.replace(at, folderReached.size(), folderShown);
    // Goes on behind the inserted name, so a shown name that contains the reached one is not
    // replaced again without end.
    at += folderShown.size();
  }
  return text;
}
