/*
 * Turns arbitrary bytes into JSON text and judges whether they are UTF-8. One helper measures the
 * sequence at a position, and both the quoting and the validity test walk the text by its answer,
 * so they agree on which bytes are bad. Quoting replaces a bad byte and moves on by one, while the
 * validity test stops there. The function for names combines the two and adds a hexadecimal copy
 * when replacement would have lost bytes.
 */
#include "common/json_text/json_text.h"

#include <cstdio>

namespace {

// The length of the well-formed UTF-8 sequence at text[at], or 0 when the
// byte there starts none (the ranges of the Unicode standard's table of
// well-formed byte sequences).
std::size_t SequenceLength(const std::string& text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  // low and high bound the second byte alone; the later bytes have the full 0x80 to 0xBF range.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // no overlong forms
    if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text counts as malformed, and this test must precede the
  // reads below.
  if (at + length > text.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  }
  return length;
}

}  // namespace

std::string JsonString(const std::string& text) {
  std::string quoted = "\"";
  for (std::size_t at = 0; at < text.size();) {
    const unsigned char byte = static_cast<unsigned char>(text[at]);
    const std::size_t length = SequenceLength(text, at);
    if (length == 0) {
      quoted += "\xEF\xBF\xBD";  // U+FFFD
      // Moving one byte resynchronises at the next possible lead: E0 80 80 becomes three
      // replacement characters, while a good letter after a stray byte is kept.
      ++at;
    } else if (length > 1) {
      quoted.append(text, at, length);
      at += length;
    } else {
      if (byte == '"' || byte == '\\') {
        quoted += '\\';
        quoted += static_cast<char>(byte);
      } else if (byte == '\n') {
        quoted += "\\n";
      } else if (byte == '\t') {
        quoted += "\\t";
      } else if (byte < 0x20 || byte == 0x7F) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
        quoted += escaped;
      } else {
        quoted += static_cast<char>(byte);
      }
      ++at;
    }
  }
  return quoted + "\"";
}

bool IsUtf8(const std::string& text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = SequenceLength(text, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

std::string HexBytes(const std::string& text) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(text.size() * 2);
  for (const char c : text) {
    // Without the cast a byte from 0x80 up could be negative and index outside kDigits. Byte 0xC3
    // gives "c3".
    const unsigned char byte = static_cast<unsigned char>(c);
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0x0F];
  }
  return hex;
}

std::string JsonName(const std::string& key, const std::string& hexKey, const std::string& name,
                     const std::string& separator, const std::string& between) {
  // key and hexKey go in unescaped, so they must need no escaping. For the name bytes 61 FF the
  // first member shows "a" and U+FFFD, and the second holds "61ff".
  std::string members = "\"" + key + "\"" + separator + JsonString(name);
  if (!IsUtf8(name)) members += between + "\"" + hexKey + "\"" + separator + "\"" + HexBytes(name) + "\"";
  return members;
}
