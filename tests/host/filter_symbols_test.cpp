// libbrelvo.so shows a host exactly its two exports and nothing else, and no
// shipped file carries the tests' fault switches.
#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

enum class Symbols { defined, all };

// The names of the symbols in a file's dynamic symbol table, read from the ELF
// file itself: those it defines, or those it imports as well.
std::vector<std::string> DynamicSymbols(const std::string& path, Symbols which) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> names;
  if (file.size() < sizeof(Elf64_Ehdr)) return names;
  Elf64_Ehdr header;
  std::memcpy(&header, file.data(), sizeof header);
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) return names;
  if (header.e_shoff + std::size_t{header.e_shnum} * sizeof(Elf64_Shdr) > file.size()) return names;
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  std::memcpy(sections.data(), file.data() + header.e_shoff, sections.size() * sizeof(Elf64_Shdr));
  for (const Elf64_Shdr& section : sections) {
    if (section.sh_type != SHT_DYNSYM || section.sh_link >= sections.size()) continue;
    const Elf64_Shdr& strings = sections[section.sh_link];
    for (std::size_t offset = 0; offset + sizeof(Elf64_Sym) <= section.sh_size; offset += sizeof(Elf64_Sym)) {
      Elf64_Sym symbol;
      std::memcpy(&symbol, file.data() + section.sh_offset + offset, sizeof symbol);
      const unsigned binding = ELF64_ST_BIND(symbol.st_info);
      const bool visible = ELF64_ST_VISIBILITY(symbol.st_other) == STV_DEFAULT ||
                           ELF64_ST_VISIBILITY(symbol.st_other) == STV_PROTECTED;
      if ((which == Symbols::defined && symbol.st_shndx == SHN_UNDEF) || !visible ||
          (binding != STB_GLOBAL && binding != STB_WEAK))
        continue;
      if (symbol.st_name >= strings.sh_size) continue;
      names.emplace_back(file.data() + strings.sh_offset + symbol.st_name);
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> DefinedDynamicSymbols(const std::string& path) { return DynamicSymbols(path, Symbols::defined); }

// The calls that the headers of the platform's testing room declare: the fault
// switches and the probes.
std::set<std::string> TestingCalls() {
  std::set<std::string> calls;
  for (const auto& entry : std::filesystem::directory_iterator(BRELVO_PLATFORM_TESTING_DIR)) {
    if (entry.path().extension() != ".h") continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    const std::string header = text.str();
    // A name that starts with "Platform" at a word's start and is followed, after
    // blanks, by an opening parenthesis is a declared call. (std::regex trips a
    // false uninitialised warning of GCC 12 under the sanitizers.)
    const auto is_name_char = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; };
    for (std::size_t at = header.find("Platform"); at != std::string::npos; at = header.find("Platform", at + 1)) {
      if (at > 0 && is_name_char(header[at - 1])) continue;
      std::size_t end = at + 8;
      while (end < header.size() && std::isalnum(static_cast<unsigned char>(header[end])) != 0) ++end;
      if (end == at + 8) continue;
      std::size_t after = end;
      while (after < header.size() && std::isspace(static_cast<unsigned char>(header[after])) != 0) ++after;
      if (after < header.size() && header[after] == '(') calls.insert(header.substr(at, end - at));
    }
  }
  return calls;
}

// The symbols whose (mangled) names hold one of the calls.
std::vector<std::string> Carrying(const std::vector<std::string>& symbols, const std::set<std::string>& calls) {
  std::vector<std::string> found;
  for (const std::string& symbol : symbols)
    for (const std::string& call : calls)
      if (symbol.find(call) != std::string::npos) found.push_back(symbol);
  return found;
}

TEST(FilterSymbols, TheLibraryExportsExactlyTheTwoEntryPoints) {
  const std::vector<std::string> names = DefinedDynamicSymbols(BRELVO_FILTER_LIBRARY);
  EXPECT_EQ(names, (std::vector<std::string>{"FilterGetTitle", "FilterProc"}));
}

TEST(FilterSymbols, TheReaderSeesTheSymbolsOfALibraryThatExportsMany) {
  // The platform library exports its calls; the reader must see them, or the
  // test above would pass for an unreadable file.
  const std::vector<std::string> names = DefinedDynamicSymbols(BRELVO_PLATFORM_LIBRARY);
  // Its calls have C++ names, so look for the plain name inside them.
  EXPECT_TRUE(std::any_of(names.begin(), names.end(),
                          [](const std::string& name) { return name.find("GlobalAlloc") != std::string::npos; }));
  EXPECT_GT(names.size(), 20u);
}

TEST(ShippedFiles, CarryNoFaultSwitchOrProbe) {
  const std::set<std::string> calls = TestingCalls();
  ASSERT_TRUE(calls.count("PlatformFailAllocation") && calls.count("PlatformResetFaults") &&
              calls.count("PlatformLiveGdiBitmaps"))
      << "the testing headers were not read";
  // The tests' build of the platform library has every one of them, so the
  // reading below would see them.
  const std::vector<std::string> testBuild = DefinedDynamicSymbols(BRELVO_FAULT_PLATFORM_LIBRARY);
  for (const std::string& call : calls)
    EXPECT_FALSE(Carrying(testBuild, {call}).empty()) << call << " is missing from the tests' build";
  // What is installed: the platform library, the filter, the display back end
  // and the program, neither defining nor importing any of them.
  for (const char* shipped : {BRELVO_PLATFORM_LIBRARY, BRELVO_FILTER_LIBRARY, BRELVO_DISPLAY_LIBRARY, BRELVO_PROGRAM})
    EXPECT_EQ(Carrying(DynamicSymbols(shipped, Symbols::all), calls), std::vector<std::string>{}) << shipped;
}

}  // namespace
