// JSON strings that stay valid whatever bytes a file name holds: the text as
// JSON wants it, every stray byte as U+FFFD, and the name's exact bytes beside
// it when it is not UTF-8. glibc's iconv is the independent judge of UTF-8.
#include <gtest/gtest.h>

#include <iconv.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "common/json_text/json_text.h"

namespace {

bool IconvTakesAsUtf8(const std::string& text) {
  iconv_t converter = iconv_open("UTF-32LE", "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  std::string in = text;
  std::string out(text.size() * 4 + 4, '\0');
  char* inPointer = in.data();
  std::size_t inLeft = in.size();
  char* outPointer = out.data();
  std::size_t outLeft = out.size();
  const std::size_t converted = iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft);
  iconv_close(converter);
  return converted != static_cast<std::size_t>(-1) && inLeft == 0;
}

const std::string kReplacement = "\xEF\xBF\xBD";

TEST(JsonString, QuotesWhatJsonCannotHoldAsItIs) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"photo-sheet.png", "\"photo-sheet.png\""},
      {"", "\"\""},
      {"say \"cheese\"", "\"say \\\"cheese\\\"\""},
      {"C:\\pics", "\"C:\\\\pics\""},
      {"two\nlines\tand tab", "\"two\\nlines\\tand tab\""},
      {std::string("bell\x07 nul") + '\0' + "del\x7f", "\"bell\\u0007 nul\\u0000del\\u007f\""},
      {"写真.png", "\"写真.png\""},
      {"\xF0\x9F\x93\xB7 U+10FFFF \xF4\x8F\xBF\xBF", "\"\xF0\x9F\x93\xB7 U+10FFFF \xF4\x8F\xBF\xBF\""},
  };
  for (const auto& [text, quoted] : cases) EXPECT_EQ(JsonString(text), quoted) << text;
}

// Each byte that is not part of a well-formed sequence becomes one U+FFFD;
// the well-formed bytes around it stay.
TEST(JsonString, EveryByteThatIsNotUtf8BecomesAReplacementCharacter) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"caf\xE9.png", "caf" + kReplacement + ".png"},                       // Latin-1
      {"\xFF\xFE", kReplacement + kReplacement},                            // never in UTF-8
      {"\x80x", kReplacement + "x"},                                        // a lone continuation byte
      {"\xC3", kReplacement},                                               // cut at the end
      {"\xE6\x97x", kReplacement + kReplacement + "x"},                     // cut in the middle
      {"\xC0\xAF", kReplacement + kReplacement},                            // overlong "/"
      {"\xE0\x80\xAF", kReplacement + kReplacement + kReplacement},         // overlong, three bytes
      {"\xED\xA0\x80", kReplacement + kReplacement + kReplacement},         // a surrogate
      {"\xF4\x90\x80\x80", kReplacement + kReplacement + kReplacement + kReplacement},  // past U+10FFFF
      {"\xF5\x80", kReplacement + kReplacement},                            // no such lead byte
      {"ok \xC3\xA9 \xE9", "ok \xC3\xA9 " + kReplacement},
  };
  for (const auto& [text, shown] : cases) {
    SCOPED_TRACE(HexBytes(text));
    EXPECT_FALSE(IsUtf8(text));
    EXPECT_FALSE(IconvTakesAsUtf8(text));
    EXPECT_EQ(JsonString(text), "\"" + shown + "\"");
  }
}

// Whatever the bytes, the string is valid UTF-8 and has no raw control
// character; a name that iconv takes as UTF-8 is kept as it is.
TEST(JsonString, AnyBytesGiveValidUtf8) {
  std::mt19937 random(2024);
  for (int round = 0; round < 20000; ++round) {
    std::string text(random() % 12, '\0');
    for (char& c : text) c = static_cast<char>(round % 2 == 0 ? random() % 256 : 0x80 + random() % 0x80);
    const std::string quoted = JsonString(text);
    ASSERT_TRUE(IconvTakesAsUtf8(quoted)) << HexBytes(text);
    for (const char c : quoted) ASSERT_GE(static_cast<unsigned char>(c), 0x20u) << HexBytes(text);
    ASSERT_EQ(IsUtf8(text), IconvTakesAsUtf8(text)) << HexBytes(text);
  }
}

TEST(JsonName, ANameThatIsNotUtf8CarriesItsExactBytesBeside) {
  EXPECT_EQ(HexBytes(std::string("caf\xE9.png")), "636166e92e706e67");
  EXPECT_EQ(HexBytes(std::string("\x00\xFF", 2)), "00ff");
  EXPECT_EQ(JsonName("picture", "picture_hex", "a b.png", ":", ","), "\"picture\":\"a b.png\"");
  EXPECT_EQ(JsonName("picture", "picture_hex", "\xC3\xA9.png", ":", ","), "\"picture\":\"\xC3\xA9.png\"");
  EXPECT_EQ(JsonName("picture", "picture_hex", "caf\xE9.png", ":", ","),
            "\"picture\":\"caf" + kReplacement + ".png\",\"picture_hex\":\"636166e92e706e67\"");
  EXPECT_EQ(JsonName("file", "fileHex", "\xFF", ": ", ", "), "\"file\": \"" + kReplacement + "\", \"fileHex\": \"ff\"");
}

}  // namespace
