#include "host-windows/address_space.h"

#include <windows.h>

#include <algorithm>
#include <vector>

namespace {

// Pieces this large stay free for the heap: smaller than any thread's stack
// (1 MB here), large enough for the filter's sheet and its message box.
constexpr SIZE_T kFreePiece = 960 * 1024;
constexpr SIZE_T kGranule = 64 * 1024;  // the system's allocation granularity
constexpr std::size_t kPiecesGivenBack = 128;

std::vector<void*>& Held() {
  static std::vector<void*> held;
  return held;
}

void* Reserve(SIZE_T size) { return VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS); }

}  // namespace

int CrowdAddressSpace() {
  std::vector<void*>& held = Held();
  // Room for every granule of 2 GB, taken before the space runs out.
  held.reserve(32768 + 1);
  std::vector<void*> pieces;
  pieces.reserve(8192 + 1);
  for (void* piece = Reserve(kFreePiece); piece != nullptr && pieces.size() < 8192; piece = Reserve(kFreePiece)) {
    pieces.push_back(piece);
  }
  for (void* granule = Reserve(kGranule); granule != nullptr && held.size() < 32768; granule = Reserve(kGranule)) {
    held.push_back(granule);
  }
  if (pieces.empty()) return held.empty() ? 0 : 1;
  // Every fourth piece in address order goes back: two given back are never
  // side by side, so no free stretch is larger than one piece.
  std::sort(pieces.begin(), pieces.end());
  std::size_t givenBack = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i % 4 == 0 && givenBack < kPiecesGivenBack) {
      VirtualFree(pieces[i], 0, MEM_RELEASE);
      ++givenBack;
    } else {
      held.push_back(pieces[i]);
    }
  }
  return 1;
}

void FreeCrowdedAddressSpace() {
  for (void* block : Held()) VirtualFree(block, 0, MEM_RELEASE);
  Held().clear();
}
