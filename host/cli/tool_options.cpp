/*
 * Matches one argument at a time against the tool's own options, and separately filters one word
 * out of a dialog script. An argument that is unknown or malformed leaves the options as they
 * were, and a later --fit replaces an earlier one.
 */
#include "host/cli/tool_options.h"

#include <charconv>
#include <sstream>
#include <string_view>

int ParseToolOption(const char* argumentText, ToolOptions& options, std::string& error) {
  const std::string_view argument = argumentText;
  if (argument == "--version" || argument == "-V") {
    options.showVersion = true;
    return 1;
  }
  if (argument == "-q" || argument == "--quiet") {
    options.quiet = true;
    return 1;
  }
  if (argument == "--json") {
    options.json = true;
    return 1;
  }
  if (argument == "--fit") {
    options.fitSymbols = kFitDefaultSymbols;
    return 1;
  }
  constexpr std::string_view kFitWithCount = "--fit=";
  if (argument.substr(0, kFitWithCount.size()) == kFitWithCount) {
    const std::string_view value = argument.substr(kFitWithCount.size());
    int count = 0;
    const char* end = value.data() + value.size();
    const auto result = std::from_chars(value.data(), end, count);
    // from_chars stops at the first character that is no digit, so the pointer test refuses "12x";
    // the range test refuses 0 and 17.
    if (value.empty() || result.ec != std::errc{} || result.ptr != end || count < 1 || count > kFitDefaultSymbols) {
      error = "--fit=N takes a number of symbols from 1 to " + std::to_string(kFitDefaultSymbols) + ", not '" +
              std::string(value) + "'";
      return -1;
    }
    options.fitSymbols = count;
    return 1;
  }
  return 0;
}

int TakeAutoVersionWord(std::string& script) {
  std::istringstream words(script);
  std::string word;
  std::string kept;
  int found = 0;
  while (words >> word) {
    if (word == "version=auto") {
      found = 1;
      continue;
    }
    if (!kept.empty()) kept += ' ';
    kept += word;
  }
  // Only a script that held the word is rewritten, with single spaces between the remaining words;
  // otherwise its spacing stays untouched.
  if (found != 0) script = kept;
  return found;
}
