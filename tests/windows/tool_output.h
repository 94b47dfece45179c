// What command-line tools say about the built files (the cross toolchain's
// objdump, unzip): their output whole and in lines. The including test
// defines BRELVO_OBJDUMP.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace windows_test {

// What a shell command prints on its standard output.
inline std::string ToolOutput(const std::string& command) {
  std::string out;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
  pclose(pipe);
  return out;
}

// A path as one word of a shell command.
inline std::string Quoted(const std::string& path) { return std::string("'").append(path).append("'"); }

// The private headers of a module file as objdump -p shows them, with what
// it says against the file.
inline std::string Objdump(const std::string& path) {
  return ToolOutput(std::string(BRELVO_OBJDUMP).append(" -p ").append(Quoted(path)).append(" 2>&1"));
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

inline std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The calls each library gives a module, as objdump -p lists its imports:
// "\tDLL Name: X", then the lines "\t<hint> <ordinal> <name>" of its calls up
// to an empty line. The library names in lower case, as they differ in case
// from file to file.
inline std::map<std::string, std::vector<std::string>> ImportedCalls(const std::string& dump) {
  std::map<std::string, std::vector<std::string>> calls;
  std::string library;
  for (const std::string& line : Lines(dump)) {
    const std::size_t mark = line.find("DLL Name: ");
    if (mark != std::string::npos) {
      library = Lower(line.substr(mark + 10));
      calls[library];
      continue;
    }
    if (library.empty()) continue;
    unsigned hint = 0;
    unsigned ordinal = 0;
    char name[256] = {};
    if (std::sscanf(line.c_str(), " %x %u %255s", &hint, &ordinal, name) != 3) {
      if (line.empty()) library.clear();
      continue;
    }
    calls[library].push_back(name);
  }
  return calls;
}

}  // namespace windows_test
