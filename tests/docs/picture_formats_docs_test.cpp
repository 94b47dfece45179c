// The formats the programs read, as the format table has them, against what
// the manual page, the README and the desktop entry tell a user: the same
// names, in the same words as the programs' messages, and the MIME types the
// desktop entry offers to open.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/picture_input/picture_header.h"

namespace {

// The file's text with every run of white space made one space, so that a
// phrase may be wrapped anywhere.
std::string FlowedText(const char* path) {
  std::ifstream file(path);
  std::ostringstream flowed;
  std::string word;
  while (file >> word) flowed << word << ' ';
  return flowed.str();
}

std::vector<const PictureFormatRow*> RowsOf(PictureFormats formats) {
  std::vector<const PictureFormatRow*> rows;
  for (const PictureFormatRow& row : PictureFormatTable()) {
    if (formats & FormatBit(row.format)) rows.push_back(&row);
  }
  return rows;
}

// "PNG, JPEG, BMP" with `last` before the last name.
std::string Names(PictureFormats formats, const std::string& last) {
  const std::vector<const PictureFormatRow*> rows = RowsOf(formats);
  std::string names;
  for (std::size_t i = 0; i < rows.size(); ++i) names += (i == 0 ? "" : i + 1 == rows.size() ? last : ", ") + std::string(rows[i]->name);
  return names;
}

TEST(PictureFormatsDocs, TheManualPageAndTheReadmeNameWhatEachProgramReads) {
  const std::string manual = FlowedText(BRELVO_MANUAL_PAGE);
  const std::string readme = FlowedText(BRELVO_README);
  const std::string brelvoReads = FormatList(kBrelvoFormats);
  const std::vector<std::pair<const char*, std::string>> phrases = {
      {"the manual's PICTURE", ".I PICTURE is " + brelvoReads + ";"},
      {"the README's PICTURE", "- `PICTURE`: " + brelvoReads + ";"},
      {"the README's refusal", "(\"it is an SVG picture, not " + brelvoReads + "\")"},
      {"the README's desktop entry", "from the file manager (" + Names(kBrelvoFormats, " or ") + ")"},
      {"the README's brelvo-read", "It reads every picture (" + Names(kBrelvoReadFormats, ", ") + ";"},
  };
  for (const auto& [where, phrase] : phrases) {
    const std::string& text = std::string(where).find("manual") != std::string::npos ? manual : readme;
    EXPECT_NE(text.find(phrase), std::string::npos) << where << " does not say: " << phrase;
  }
}

TEST(PictureFormatsDocs, TheDesktopEntryOpensTheMimeTypesBrelvoReads) {
  std::ifstream entry(BRELVO_DESKTOP_ENTRY);
  std::string line;
  std::vector<std::string> offered;
  int lines = 0;
  while (std::getline(entry, line)) {
    if (line.rfind("MimeType=", 0) != 0) continue;
    ++lines;
    std::istringstream types(line.substr(9));
    for (std::string type; std::getline(types, type, ';');) {
      if (!type.empty()) offered.push_back(type);
    }
  }
  ASSERT_EQ(lines, 1) << "the desktop entry has no single MimeType line";
  std::vector<std::string> read;
  for (const PictureFormatRow* row : RowsOf(kBrelvoFormats)) read.push_back(row->mimeType);
  EXPECT_EQ(offered, read);
}

}  // namespace
