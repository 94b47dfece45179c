// The keyboard state that GetKeyState reports: the back end's real keys, or
// the keys automation holds.
#include <array>
#include <atomic>

#include "automation_messages.h"
#include "window_backend.h"

namespace {

std::array<std::atomic<bool>, 256> keysDown{};

}  // namespace

SHORT GetKeyState(int virtualKey) {
  if (virtualKey < 0 || virtualKey >= static_cast<int>(keysDown.size())) return 0;
  // A key held for automation counts as down on any back end.
  SHORT real = 0;
  if (!keysDown[static_cast<std::size_t>(virtualKey)].load() && ActiveWindowBackend().keyState(virtualKey, &real))
    return real;
  return keysDown[static_cast<std::size_t>(virtualKey)].load() ? static_cast<SHORT>(0x8000) : 0;
}

void AutomationSetKeyDown(int virtualKey, bool down) {
  if (virtualKey < 0 || virtualKey >= static_cast<int>(keysDown.size())) return;
  keysDown[static_cast<std::size_t>(virtualKey)].store(down);
}

void AutomationReleaseAllKeys() {
  for (auto& key : keysDown) key.store(false);
}
