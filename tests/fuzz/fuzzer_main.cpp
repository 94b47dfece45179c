// The libFuzzer entry of one target, chosen by BRELVO_FUZZ_TARGET.
#include <cstdlib>

#include "fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (BRELVO_FUZZ_TARGET(data, size) == 0) std::abort();
  return 0;
}
