// The Windows DLL and host as files, checked on Linux: the DLL's export and
// import tables as the toolchain's objdump shows them, and the resources the
// resource compiler put into it, compared with the template data, cursor and
// version record of the Linux build.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "pe_file.h"
#include "res/resources.h"
#include "tool_output.h"

namespace {

using windows_test::Lines;
using windows_test::ImportedCalls;
using windows_test::Objdump;

// The names of the export name table: the lines "\t[   0] Name" after its title.
std::vector<std::string> ExportNames(const std::string& dump) {
  std::vector<std::string> names;
  bool inTable = false;
  for (const std::string& line : Lines(dump)) {
    if (line.find("[Ordinal/Name Pointer] Table") != std::string::npos) {
      inTable = true;
      continue;
    }
    if (!inTable) continue;
    const std::size_t close = line.find("] ");
    if (line.empty() || line.find('[') == std::string::npos || close == std::string::npos) break;
    names.push_back(line.substr(close + 2));
  }
  return names;
}

TEST(WindowsDll, ExportsExactlyTheTwoUndecoratedNames) {
  const std::string dump = Objdump(BRELVO_WINDOWS_DLL);
  ASSERT_NE(dump.find("pei-i386"), std::string::npos) << dump.substr(0, 400);
  EXPECT_EQ(ExportNames(dump), (std::vector<std::string>{"FilterGetTitle", "FilterProc"}));
}

// Each file needs nothing beside it: only libraries that every Windows has.
TEST(WindowsDll, ImportsOnlySystemLibraries) {
  struct Case {
    const char* path;
    std::set<std::string> allowed;
  };
  const std::set<std::string> system{"kernel32.dll", "user32.dll", "gdi32.dll", "msvcrt.dll"};
  std::set<std::string> withCom = system;
  withCom.insert("ole32.dll");
  const Case cases[] = {{BRELVO_WINDOWS_DLL, system}, {BRELVO_WINDOWS_HOST, withCom}};
  for (const Case& c : cases) {
    const std::map<std::string, std::vector<std::string>> imported = ImportedCalls(Objdump(c.path));
    EXPECT_TRUE(imported.count("kernel32.dll") == 1 && imported.count("user32.dll") == 1) << c.path;
    for (const auto& [library, calls] : imported) {
      EXPECT_EQ(c.allowed.count(library), 1u) << c.path << ": " << library;
    }
  }
}

// A reader of the compiled template, little-endian, with the template's own
// forms of a name: a zero-ended UTF-16 string, or 0xFFFF and a number.
class TemplateReader {
 public:
  explicit TemplateReader(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
  bool ok() const { return ok_; }
  std::uint32_t Word() {
    if (at_ + 2 > bytes_.size()) {
      ok_ = false;
      return 0;
    }
    const std::uint32_t value = bytes_[at_] | bytes_[at_ + 1] << 8;
    at_ += 2;
    return value;
  }
  std::uint32_t Dword() { return Word() | Word() << 16; }
  std::int16_t Short() { return static_cast<std::int16_t>(Word()); }
  std::uint8_t Byte() {
    if (at_ + 1 > bytes_.size()) {
      ok_ = false;
      return 0;
    }
    return bytes_[at_++];
  }
  // Our captions and class names are ASCII; anything else shows as '?'.
  std::string Text() {
    std::string text;
    for (std::uint32_t c = Word(); ok_ && c != 0; c = Word()) text += c < 0x80 ? static_cast<char>(c) : '?';
    return text;
  }
  std::string NameOrNumber() {
    if (at_ + 2 <= bytes_.size() && bytes_[at_] == 0xFF && bytes_[at_ + 1] == 0xFF) {
      Word();
      std::string number = "#";
      return number.append(std::to_string(Word()));
    }
    return Text();
  }
  void AlignToDword() { at_ = (at_ + 3) & ~static_cast<std::size_t>(3); }

 private:
  const std::vector<std::uint8_t>& bytes_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

// The predefined window classes that a template names by number.
std::string ClassName(const std::string& name) {
  static const char* const kClasses[] = {"BUTTON", "EDIT", "STATIC", "LISTBOX", "SCROLLBAR", "COMBOBOX"};
  for (int i = 0; i < 6; ++i) {
    std::string number = "#";
    if (name == number.append(std::to_string(0x80 + i))) return kClasses[i];
  }
  return name;
}

class WindowsResources : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_EQ(LoadPeResources(BRELVO_WINDOWS_DLL, pe, error), 1) << error;
  }
  PeResources pe;
};

TEST_F(WindowsResources, DialogTemplateEqualsTheLinuxTemplateControlByControl) {
  std::vector<std::uint8_t> bytes;
  ASSERT_EQ(FindPeResource(pe, RT_DIALOG, IDD_CONFIGURE, bytes), 1);
  const DialogTemplate& expected = configureDialogTemplate;
  TemplateReader in(bytes);
  // The extended template's header.
  EXPECT_EQ(in.Word(), 1u);
  EXPECT_EQ(in.Word(), 0xFFFFu);
  EXPECT_EQ(in.Dword(), 0u);  // help id
  EXPECT_EQ(in.Dword(), expected.exStyle);
  EXPECT_EQ(in.Dword(), expected.style);
  const std::uint32_t count = in.Word();
  ASSERT_EQ(count, expected.itemCount);
  EXPECT_EQ(in.Short(), expected.x);
  EXPECT_EQ(in.Short(), expected.y);
  EXPECT_EQ(in.Short(), expected.cx);
  EXPECT_EQ(in.Short(), expected.cy);
  EXPECT_EQ(in.NameOrNumber(), "");  // no menu
  EXPECT_EQ(in.NameOrNumber(), "");  // the standard dialog class
  EXPECT_EQ(in.Text(), expected.caption);
  EXPECT_EQ(in.Word(), expected.pointSize);
  EXPECT_EQ(in.Word(), expected.weight);
  EXPECT_EQ(in.Byte(), expected.italic);
  EXPECT_EQ(in.Byte(), expected.charset);
  EXPECT_EQ(in.Text(), expected.fontName);

  for (std::uint32_t i = 0; i < count && in.ok(); ++i) {
    const DialogItemTemplate& item = expected.items[i];
    // Appended: GCC 12 at -O3 reports a false -Wrestrict inside operator+.
    std::string control = "control ";
    control.append(std::to_string(i + 1)).append(" (").append(item.caption).append(", id ");
    SCOPED_TRACE(control.append(std::to_string(item.id)).append(")"));
    in.AlignToDword();
    EXPECT_EQ(in.Dword(), 0u);  // help id
    EXPECT_EQ(in.Dword(), item.exStyle);
    EXPECT_EQ(in.Dword(), item.style);
    EXPECT_EQ(in.Short(), item.x);
    EXPECT_EQ(in.Short(), item.y);
    EXPECT_EQ(in.Short(), item.cx);
    EXPECT_EQ(in.Short(), item.cy);
    EXPECT_EQ(static_cast<std::int32_t>(in.Dword()), item.id);
    EXPECT_EQ(ClassName(in.NameOrNumber()), item.className);
    EXPECT_EQ(in.NameOrNumber(), item.caption);
    EXPECT_EQ(in.Word(), 0u);  // no creation data
  }
  EXPECT_TRUE(in.ok()) << "the template ends early";
}

TEST_F(WindowsResources, GrabCursorIsTheLinuxCursorPicture) {
  const CursorTemplate& expected = grabCursor;
  std::vector<std::uint8_t> group;
  ASSERT_EQ(FindPeResource(pe, RT_GROUP_CURSOR, IDR_GRAB_CURSOR, group), 1);
  TemplateReader directory(group);
  EXPECT_EQ(directory.Word(), 0u);
  EXPECT_EQ(directory.Word(), 2u);  // cursors
  ASSERT_EQ(directory.Word(), 1u);
  EXPECT_EQ(directory.Word(), expected.width);
  EXPECT_EQ(directory.Word(), 2u * expected.height);  // the colour image and the mask
  // Planes and bit count: the resource compiler's own guess for a cursor; the
  // image's header below says what it holds.
  directory.Word();
  directory.Word();
  directory.Dword();
  const std::uint16_t imageId = static_cast<std::uint16_t>(directory.Word());
  ASSERT_TRUE(directory.ok());

  std::vector<std::uint8_t> image;
  ASSERT_EQ(FindPeResource(pe, RT_CURSOR, imageId, image), 1);
  TemplateReader in(image);
  EXPECT_EQ(in.Word(), expected.hotSpotX);
  EXPECT_EQ(in.Word(), expected.hotSpotY);
  EXPECT_EQ(in.Dword(), 40u);
  EXPECT_EQ(in.Dword(), expected.width);
  EXPECT_EQ(in.Dword(), 2u * expected.height);
  EXPECT_EQ(in.Word(), 1u);
  EXPECT_EQ(in.Word(), 4u);
  for (int i = 0; i < 6; ++i) in.Dword();
  for (const std::uint32_t rgb : expected.palette) {
    const std::uint32_t quad = in.Dword();
    EXPECT_EQ(quad & 0xFFFFFFu, rgb);
  }
  // Both images run bottom row first.
  const int colourRow = expected.width / 2;
  const int maskRow = expected.width / 8;
  for (int y = expected.height - 1; y >= 0; --y) {
    for (int x = 0; x < colourRow; ++x) EXPECT_EQ(in.Byte(), expected.pixels[y * colourRow + x]) << "row " << y;
  }
  for (int y = expected.height - 1; y >= 0; --y) {
    for (int x = 0; x < maskRow; ++x) EXPECT_EQ(in.Byte(), expected.mask[y * maskRow + x]) << "mask row " << y;
  }
  EXPECT_TRUE(in.ok());
}

bool HoldsUtf16(const std::vector<std::uint8_t>& bytes, const std::string& text) {
  std::vector<std::uint8_t> wide;
  for (const char c : text) {
    wide.push_back(static_cast<std::uint8_t>(c));
    wide.push_back(0);
  }
  return std::search(bytes.begin(), bytes.end(), wide.begin(), wide.end()) != bytes.end();
}

TEST_F(WindowsResources, VersionRecordCarriesTheLinuxRecordsTexts) {
  EXPECT_EQ(PeResourceIds(pe, RT_VERSION), std::vector<std::uint16_t>{IDR_VERSION});
  std::vector<std::uint8_t> record;
  ASSERT_EQ(FindPeResource(pe, RT_VERSION, IDR_VERSION, record), 1);
  // VS_FIXEDFILEINFO's signature, then the numbers as 16-bit halves.
  const std::vector<std::uint8_t> signature{0xBD, 0x04, 0xEF, 0xFE};
  const auto fixed = std::search(record.begin(), record.end(), signature.begin(), signature.end());
  ASSERT_NE(fixed, record.end());
  const std::vector<std::uint8_t> numbers(fixed + 8, fixed + 24);
  const WORD* file = versionRecord.fileVersion;
  const WORD* product = versionRecord.productVersion;
  const std::vector<std::uint8_t> expected{
      static_cast<std::uint8_t>(file[1]), 0, static_cast<std::uint8_t>(file[0]), 0,
      static_cast<std::uint8_t>(file[3]), 0, static_cast<std::uint8_t>(file[2]), 0,
      static_cast<std::uint8_t>(product[1]), 0, static_cast<std::uint8_t>(product[0]), 0,
      static_cast<std::uint8_t>(product[3]), 0, static_cast<std::uint8_t>(product[2]), 0};
  EXPECT_EQ(numbers, expected);
  for (const char* text : {versionRecord.fileDescription, versionRecord.fileVersionText, versionRecord.internalName,
                           versionRecord.productName, versionRecord.productVersionText, "brelvo.dll"}) {
    EXPECT_TRUE(HoldsUtf16(record, text)) << text;
  }
  // Who made it, as the file's properties show it: Brelvo's own developers,
  // as the licence names them.
  for (const char* text : {"CompanyName", "The Brelvo developers", "LegalCopyright",
                           "Copyright (C) 2026 The Brelvo developers"}) {
    EXPECT_TRUE(HoldsUtf16(record, text)) << text;
  }
}

// Nothing but what the resource script names: the dialog, the cursor with its
// one image, the version record.
TEST_F(WindowsResources, NoOtherDialogsOrCursors) {
  EXPECT_EQ(PeResourceIds(pe, RT_DIALOG), std::vector<std::uint16_t>{IDD_CONFIGURE});
  EXPECT_EQ(PeResourceIds(pe, RT_GROUP_CURSOR), std::vector<std::uint16_t>{IDR_GRAB_CURSOR});
  EXPECT_EQ(PeResourceIds(pe, RT_CURSOR).size(), 1u);
}

}  // namespace
