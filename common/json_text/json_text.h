// Text for --json output, which stays valid UTF-8 JSON whatever bytes it is
// given. File names are bytes: one that is not UTF-8 is shown with U+FFFD in
// place of each byte that does not decode, and its exact bytes go beside it
// in hexadecimal (see JsonName).
#pragma once

#include <string>

// text as a JSON string, quotes included: '"', '\' and control characters
// escaped, well-formed UTF-8 as it is, and U+FFFD for every byte that is not
// part of a well-formed UTF-8 sequence (overlong forms, surrogates and code
// points past U+10FFFF included).
std::string JsonString(const std::string& text);

// Whether text is well-formed UTF-8 throughout.
bool IsUtf8(const std::string& text);

// Every byte of text as two lower-case hexadecimal digits, in order.
std::string HexBytes(const std::string& text);

// A file name as JSON members: "key": "name", and when the name is not UTF-8
// also "hexKey": "<its bytes in hexadecimal>", so that the name is never
// lost. separator goes between a key and its value (":" or ": "), and ", "
// or "," (the same style) between the two members.
std::string JsonName(const std::string& key, const std::string& hexKey, const std::string& name,
                     const std::string& separator, const std::string& between);
