// A Windows module file read on Linux: the headers and sections of a 32-bit
// PE file, and its resource section as the system's loader finds it (what the
// resource compiler put into the DLL).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Little-endian numbers of the file; 0 past its end.
std::uint32_t ReadLe16(const std::vector<std::uint8_t>& bytes, std::size_t at);
std::uint32_t ReadLe32(const std::vector<std::uint8_t>& bytes, std::size_t at);

struct PeSection {
  std::string name;
  std::uint32_t virtualAddress = 0;
  std::uint32_t virtualSize = 0;
  std::uint32_t fileOffset = 0;
  std::uint32_t fileSize = 0;
};

// The fields of the headers that the tests read.
struct PeHeaders {
  bool ok = false;
  std::string problem;  // what is wrong with the file when not ok
  std::uint32_t timeStamp = 0;
  std::uint16_t majorOs = 0, minorOs = 0, majorSubsystem = 0, minorSubsystem = 0, subsystem = 0;
  // Where the export and resource directories are when mapped.
  std::uint32_t exportDirectory = 0;
  std::uint32_t resourceDirectory = 0;
  std::vector<PeSection> sections;
};

PeHeaders ReadPeHeaders(const std::vector<std::uint8_t>& bytes);

// The section of that name, or nullptr.
const PeSection* FindPeSection(const PeHeaders& pe, const std::string& name);

// The file offset of a mapped address, or 0.
std::size_t PeFileOffsetOf(const PeHeaders& pe, std::uint32_t address);

struct PeResources {
  std::vector<std::uint8_t> file;
  std::uint32_t sectionRva = 0;     // where the resource directory is mapped
  std::uint32_t sectionOffset = 0;  // and where it is in the file
  std::uint32_t sectionSize = 0;
};

// Reads a PE file and finds its resource directory. Returns 1, or 0 with a
// message.
int LoadPeResources(const std::string& path, PeResources& pe, std::string& error);

// The bytes of the resource of the given type and number (the first language
// under it). Returns 1, or 0 when there is none or the directory is malformed.
int FindPeResource(const PeResources& pe, std::uint16_t type, std::uint16_t id, std::vector<std::uint8_t>& data);

// The numbers of the resources of a type, in directory order.
std::vector<std::uint16_t> PeResourceIds(const PeResources& pe, std::uint16_t type);
