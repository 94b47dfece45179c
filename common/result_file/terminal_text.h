// Words for a terminal: a file name may hold any byte, and control bytes
// printed raw could move the cursor, retitle the window or hide a message.
#pragma once

#include <string>

// text with every control byte but the newline (and DEL) written as \xNN,
// and a backslash as \\ so that the escapes stay unambiguous.
std::string TerminalText(const std::string& text);
