/*
 * Copies text byte by byte, escaping what a terminal could act on.
 */
#include "common/result_file/terminal_text.h"

#include <cstdio>

std::string TerminalText(const std::string& text) {
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    // Where char is signed, bytes from 0x80 up would otherwise compare below 0x20 and be escaped.
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\\') {
      shown += "\\\\";
    } else if ((byte < 0x20 && byte != '\n') || byte == 0x7f) {
      // Four characters and the terminating null: byte 0x1b gives \x1b.
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned>(byte));
      shown += escape;
    } else {
      shown += c;
    }
  }
  return shown;
}
