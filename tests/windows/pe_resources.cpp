/*
 * Loads a 32-bit PE file whole into memory and looks up resources in it by number. LoadPeResources
 * must succeed first: it records where the resource directory lies, and the lookups work from that
 * record alone. They walk the tree of type, number and language through Subdirectory and Entries,
 * whose offsets count from the start of the resource directory. Damaged input ends in an empty
 * result or 0, since reads past the end give 0.
 */
#include "pe_resources.h"

#include <fstream>
#include <iterator>

namespace {

std::uint32_t Read16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return at + 2 <= b.size() ? static_cast<std::uint32_t>(b[at] | b[at + 1] << 8) : 0;
}

std::uint32_t Read32(const std::vector<std::uint8_t>& b, std::size_t at) {
  // The check covers all four bytes, so a number cut off by the end of the file reads as 0 and not
  // as its lower half.
  return at + 4 <= b.size() ? Read16(b, at) | Read16(b, at + 2) << 16 : 0;
}

constexpr std::uint32_t kSubdirectory = 0x80000000u;

struct DirectoryEntry {
  std::uint32_t name;    // a number unless the high bit is set
  std::uint32_t target;  // offset in the section; high bit: a subdirectory
};

// The entries of the directory at offset (within the resource section).
std::vector<DirectoryEntry> Entries(const PeResources& pe, std::uint32_t offset) {
  std::vector<DirectoryEntry> entries;
  const std::size_t at = pe.sectionOffset + offset;
  if (offset + 16 > pe.sectionSize) return entries;
  // Entries named by a string are counted at 12 and numbered ones at 14; both kinds follow in one
  // array. With 1 and 2 of them the directory takes 16 + 3 * 8 = 40 bytes.
  const std::uint32_t count = Read16(pe.file, at + 12) + Read16(pe.file, at + 14);
  if (offset + 16 + count * 8 > pe.sectionSize) return entries;
  for (std::uint32_t i = 0; i < count; ++i) {
    entries.push_back({Read32(pe.file, at + 16 + i * 8), Read32(pe.file, at + 20 + i * 8)});
  }
  return entries;
}

int Subdirectory(const PeResources& pe, std::uint32_t offset, std::uint16_t id, std::uint32_t& found) {
  for (const DirectoryEntry& entry : Entries(pe, offset)) {
    // A 16-bit id never has the high bit, so entries named by a string cannot match.
    if (entry.name == id && (entry.target & kSubdirectory) != 0) {
      found = entry.target & ~kSubdirectory;
      return 1;
    }
  }
  return 0;
}

}  // namespace

int LoadPeResources(const std::string& path, PeResources& pe, std::string& error) {
  // After a failure sectionSize is still 0, so later lookups find nothing.
  pe = PeResources{};
  std::ifstream in(path, std::ios::binary);
  pe.file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  const std::vector<std::uint8_t>& b = pe.file;
  if (b.size() < 64 || b[0] != 'M' || b[1] != 'Z') {
    error = path + " is not a Windows module file";
    return 0;
  }
  const std::uint32_t header = Read32(b, 0x3C);
  if (Read32(b, header) != 0x00004550u) {
    error = path + " has no PE header";
    return 0;
  }
  const std::uint32_t sections = Read16(b, header + 6);
  const std::uint32_t optionalSize = Read16(b, header + 20);
  const std::uint32_t optional = header + 24;
  if (Read16(b, optional) != 0x10B) {
    error = path + " is not a 32-bit module";
    return 0;
  }
  // The resource table is the third data directory.
  const std::uint32_t resourceRva = Read32(b, optional + 96 + 2 * 8);
  const std::uint32_t table = optional + optionalSize;
  for (std::uint32_t i = 0; i < sections; ++i) {
    const std::uint32_t section = table + i * 40;
    const std::uint32_t virtualAddress = Read32(b, section + 12);
    const std::uint32_t rawSize = Read32(b, section + 16);
    const std::uint32_t rawOffset = Read32(b, section + 20);
    if (resourceRva >= virtualAddress && resourceRva < virtualAddress + rawSize) {
      // Lookups check only against sectionSize, so the section's bytes must all be in the file.
      if (static_cast<std::size_t>(rawOffset) + rawSize > b.size()) break;
      pe.sectionRva = resourceRva;
      // For a directory at 0x5010 in a section mapped at 0x5000, with 0x400 bytes at 0x1C00, this
      // gives offset 0x1C10 and size 0x3F0.
      pe.sectionOffset = rawOffset + (resourceRva - virtualAddress);
      pe.sectionSize = rawSize - (resourceRva - virtualAddress);
      return 1;
    }
  }
  error = path + " has no resource section";
  return 0;
}

int FindPeResource(const PeResources& pe, std::uint16_t type, std::uint16_t id, std::vector<std::uint8_t>& data) {
  data.clear();
  std::uint32_t names = 0;
  std::uint32_t languages = 0;
  if (Subdirectory(pe, 0, type, names) == 0 || Subdirectory(pe, names, id, languages) == 0) return 0;
  const std::vector<DirectoryEntry> entries = Entries(pe, languages);
  if (entries.empty() || (entries[0].target & kSubdirectory) != 0) return 0;
  const std::uint32_t entry = entries[0].target;
  if (entry + 16 > pe.sectionSize) return 0;
  // Unlike the offsets in the tree, this is a mapped address, hence the subtraction of sectionRva
  // below.
  const std::uint32_t rva = Read32(pe.file, pe.sectionOffset + entry);
  const std::uint32_t size = Read32(pe.file, pe.sectionOffset + entry + 4);
  // The sum is taken in 64 bits so that a huge size cannot wrap round and pass.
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
    if ((entry.name & kSubdirectory) == 0) ids.push_back(static_cast<std::uint16_t>(entry.name));
  }
  return ids;
}
