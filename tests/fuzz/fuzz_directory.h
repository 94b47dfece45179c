// One scratch directory per fuzzing process, removed when the process ends.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "support/scratch_directory.h"

namespace fuzz_support {

// The scratch directory of this process.
inline const ScratchDirectory& Scratch() {
  static ScratchDirectory directory;
  return directory;
}

inline bool WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool whole = size == 0 || std::fwrite(data, 1, size, file) == size;
  return std::fclose(file) == 0 && whole;
}

}  // namespace fuzz_support
