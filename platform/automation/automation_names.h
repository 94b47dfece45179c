// Names a host gives the platform for what it loaded through descriptors: the
// filter's library and folder are reached as /proc/self/fd/N, which no user
// knows, and must keep being reached so, for that is what was checked.
#pragma once

#include <string>

// The module the loader opened as loadedAs (a descriptor's name) is named
// knownAs by GetModuleFileNameA, so that the library keeps its files in the
// folder knownAs names. Null loadedAs forgets the name.
void AutomationNameModule(const char* loadedAs, const char* knownAs);

// What the user reads (message boxes, the wait notice) names the folder
// reached as reached by shown instead. Null reached forgets the name.
void AutomationSetShownFolder(const char* reached, const char* shown);

// text with the reached folder named as shown.
std::string AutomationShownText(std::string text);

// The module's name as the host gave it, or an empty string.
std::string AutomationModuleName(const char* loadedAs);
