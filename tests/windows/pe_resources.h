// The resource section of a Windows module file, read on Linux: what the
// resource compiler put into the DLL, as the system's loader finds it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
