/*
 * Parses 32-bit Windows module files held in memory, so that tests can examine their headers,
 * sections and resources. Everything is read through two little-endian readers that give 0 beyond
 * the end of the data, and the header parser builds the section table on them. LoadPeResources
 * uses that table to locate the resource directory and has to succeed before resources are looked
 * up or listed. Those lookups walk the directory tree by offsets from its root, checked against
 * the size recorded at loading.
 */
#include "pe_file.h"

#include <cstdlib>

#include "support/scratch_directory.h"

// The 0 returned past the end looks the same as a stored 0, so callers check sizes themselves
// where the difference matters. Bytes 4D 5A give 0x5A4D.
std::uint32_t ReadLe16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return at + 2 <= b.size() ? static_cast<std::uint32_t>(b[at] | b[at + 1] << 8) : 0;
}

// All four bytes must be present; otherwise the result is 0 and never a value with half its bytes
// missing.
std::uint32_t ReadLe32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return at + 4 <= b.size() ? ReadLe16(b, at) | ReadLe16(b, at + 2) << 16 : 0;
}

// The result counts as usable only when ok is set, which happens after the last section. On a
// failure problem holds the end of a sentence that the caller starts with the path, and fields
// read earlier stay filled.
PeHeaders ReadPeHeaders(const std::vector<std::uint8_t>& b) {
  PeHeaders pe;
  if (b.size() < 64 || b[0] != 'M' || b[1] != 'Z') {
    pe.problem = "is not a Windows module file";
    return pe;
  }
  // The DOS header is 64 bytes long and its last four, at 0x3C, give the position of the PE
  // header. A position past the end reads as 0 below and fails the signature test.
  const std::uint32_t header = ReadLe32(b, 0x3C);
  if (ReadLe32(b, header) != 0x00004550u) {
    pe.problem = "has no PE header";
    return pe;
  }
  const std::size_t coff = static_cast<std::size_t>(header) + 4;
  const std::uint32_t sectionCount = ReadLe16(b, coff + 2);
  pe.timeStamp = ReadLe32(b, coff + 4);
  const std::uint32_t symbolTable = ReadLe32(b, coff + 8);
  const std::uint32_t symbolCount = ReadLe32(b, coff + 12);
  const std::uint32_t optionalSize = ReadLe16(b, coff + 16);
  const std::size_t optional = coff + 20;
  // 0x10B marks the PE32 layout. The 64-bit layout has wider fields, so its data directories start
  // elsewhere and the offsets below would not fit.
  if (ReadLe16(b, optional) != 0x10B) {
    pe.problem = "is not a 32-bit module";
    return pe;
  }
  pe.majorOs = static_cast<std::uint16_t>(ReadLe16(b, optional + 40));
  pe.minorOs = static_cast<std::uint16_t>(ReadLe16(b, optional + 42));
  pe.majorSubsystem = static_cast<std::uint16_t>(ReadLe16(b, optional + 48));
  pe.minorSubsystem = static_cast<std::uint16_t>(ReadLe16(b, optional + 50));
  pe.subsystem = static_cast<std::uint16_t>(ReadLe16(b, optional + 68));
  // The data directories: exports first, resources third.
  pe.exportDirectory = ReadLe32(b, optional + 96);
  pe.resourceDirectory = ReadLe32(b, optional + 96 + 2 * 8);
  // The section table follows the optional header, whose length the file states itself, since the
  // number of data directories can vary.
  const std::size_t table = optional + optionalSize;
  // Names longer than eight characters stand in the string table after the
  // symbols, as "/offset".
  const std::size_t strings = static_cast<std::size_t>(symbolTable) + static_cast<std::size_t>(symbolCount) * 18;
  for (std::uint32_t i = 0; i < sectionCount; ++i) {
    const std::size_t at = table + static_cast<std::size_t>(i) * 40;
    if (at + 40 > b.size()) {
      pe.problem = "has a section table past its end";
      return pe;
    }
    PeSection section;
    // A name of exactly eight characters has no terminator, so all eight bytes are taken and then
    // cut at the first zero, if there is one.
    std::string shortName(reinterpret_cast<const char*>(&b[at]), 8);
    shortName = shortName.substr(0, shortName.find('\0'));
    if (!shortName.empty() && shortName[0] == '/') {
      const std::size_t offset = strings + std::strtoul(shortName.c_str() + 1, nullptr, 10);
      for (std::size_t c = offset; c < b.size() && b[c] != 0; ++c) section.name += static_cast<char>(b[c]);
    } else {
      section.name = shortName;
    }
    section.virtualSize = ReadLe32(b, at + 8);
    section.virtualAddress = ReadLe32(b, at + 12);
    section.fileSize = ReadLe32(b, at + 16);
    section.fileOffset = ReadLe32(b, at + 20);
    pe.sections.push_back(section);
  }
  pe.ok = true;
  return pe;
}

const PeSection* FindPeSection(const PeHeaders& pe, const std::string& name) {
  for (const PeSection& section : pe.sections) {
    if (section.name == name) return &section;
  }
  return nullptr;
}

// The range is measured by the size in the file, because a section can be larger in memory than on
// disk. With a section at address 0x1000 and file offset 0x400, address 0x1010 gives 0x410. An
// address in no section gives 0.
std::size_t PeFileOffsetOf(const PeHeaders& pe, std::uint32_t address) {
  for (const PeSection& section : pe.sections) {
    if (address >= section.virtualAddress && address < section.virtualAddress + section.fileSize) {
      return section.fileOffset + (address - section.virtualAddress);
    }
  }
  return 0;
}

namespace {

constexpr std::uint32_t kSubdirectory = 0x80000000u;

struct DirectoryEntry {
  std::uint32_t name;    // a number unless the high bit is set
  std::uint32_t target;  // offset in the section; high bit: a subdirectory
};

// The entries of the directory at offset (within the resource section).
std::vector<DirectoryEntry> Entries(const PeResources& pe, std::uint32_t offset) {
  std::vector<DirectoryEntry> entries;
  const std::size_t at = pe.sectionOffset + offset;
  // A directory starts with 16 bytes that end in two counts, named entries and numbered ones, with
  // 8 bytes per entry after them. If the header or the entries do not fit, the list comes back
  // empty.
  if (offset + 16 > pe.sectionSize) return entries;
  const std::uint32_t count = ReadLe16(pe.file, at + 12) + ReadLe16(pe.file, at + 14);
  if (offset + 16 + count * 8 > pe.sectionSize) return entries;
  for (std::uint32_t i = 0; i < count; ++i) {
    entries.push_back({ReadLe32(pe.file, at + 16 + i * 8), ReadLe32(pe.file, at + 20 + i * 8)});
  }
  return entries;
}

// Named entries have the high bit set and so never equal a 16-bit id. On a 0 result found is left
// as it was.
int Subdirectory(const PeResources& pe, std::uint32_t offset, std::uint16_t id, std::uint32_t& found) {
  for (const DirectoryEntry& entry : Entries(pe, offset)) {
    if (entry.name == id && (entry.target & kSubdirectory) != 0) {
      found = entry.target & ~kSubdirectory;
      return 1;
    }
  }
  return 0;
}

}  // namespace

int LoadPeResources(const std::string& path, PeResources& pe, std::string& error) {
  pe = PeResources{};
  pe.file = ReadWholeFile(path);
  const PeHeaders headers = ReadPeHeaders(pe.file);
  if (!headers.ok) {
    error = path + " " + headers.problem;
    return 0;
  }
  const std::uint32_t resourceRva = headers.resourceDirectory;
  for (const PeSection& section : headers.sections) {
    if (resourceRva >= section.virtualAddress && resourceRva < section.virtualAddress + section.fileSize) {
      // The section claims more bytes than the file has, so the search ends with the same error as
      // for a missing section.
      if (static_cast<std::size_t>(section.fileOffset) + section.fileSize > pe.file.size()) break;
      // The base is the root directory, not the start of the section, because offsets inside the
      // tree count from the root. The size is what remains of the section after it.
      pe.sectionRva = resourceRva;
      pe.sectionOffset = section.fileOffset + (resourceRva - section.virtualAddress);
      pe.sectionSize = section.fileSize - (resourceRva - section.virtualAddress);
      return 1;
    }
  }
  error = path + " has no resource section";
  return 0;
}

// Goes down the three levels of the tree: type, id, language. The first language entry is taken,
// whichever it is. On a 0 result data is empty.
int FindPeResource(const PeResources& pe, std::uint16_t type, std::uint16_t id, std::vector<std::uint8_t>& data) {
  data.clear();
  std::uint32_t names = 0;
  std::uint32_t languages = 0;
  if (Subdirectory(pe, 0, type, names) == 0 || Subdirectory(pe, names, id, languages) == 0) return 0;
  const std::vector<DirectoryEntry> entries = Entries(pe, languages);
  if (entries.empty() || (entries[0].target & kSubdirectory) != 0) return 0;
  const std::uint32_t entry = entries[0].target;
  if (entry + 16 > pe.sectionSize) return 0;
  const std::uint32_t rva = ReadLe32(pe.file, pe.sectionOffset + entry);
  const std::uint32_t size = ReadLe32(pe.file, pe.sectionOffset + entry + 4);
  // A data entry gives an address in the loaded module and not an offset in the tree, so the base
  // is subtracted. The sum is made in 64 bits so that a huge size cannot wrap round and pass.
  if (rva < pe.sectionRva || rva - pe.sectionRva + static_cast<std::uint64_t>(size) > pe.sectionSize) return 0;
  const auto start = pe.file.begin() + pe.sectionOffset + (rva - pe.sectionRva);
  data.assign(start, start + size);
  return 1;
}

std::vector<std::uint16_t> PeResourceIds(const PeResources& pe, std::uint16_t type) {
  std::vector<std::uint16_t> ids;
  std::uint32_t names = 0;
  if (Subdirectory(pe, 0, type, names) == 0) return ids;
  for (const DirectoryEntry& entry : Entries(pe, names)) {
    // Resources known by name have no number to return and are left out; the others keep the order
    // of the directory.
    if ((entry.name & kSubdirectory) == 0) ids.push_back(static_cast<std::uint16_t>(entry.name));
  }
  return ids;
}
