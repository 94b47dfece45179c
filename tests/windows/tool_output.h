// What command-line tools say about the built files (the cross toolchain's
// objdump, unzip): their output whole and in lines. The including test
// defines BRELVO_OBJDUMP.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdio>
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

// Library names as the tools print them differ in case from file to file.
inline std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace windows_test
