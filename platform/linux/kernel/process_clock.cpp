#include <chrono>
#include <thread>

#include "portable_calls.h"

namespace {

// Taken when the platform library is loaded, which for the host and the tests
// is at process start.
const std::chrono::steady_clock::time_point processStart = std::chrono::steady_clock::now();

}  // namespace

DWORD ProcessClock() {
  const auto elapsed = std::chrono::steady_clock::now() - processStart;
  return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void PauseThread(DWORD milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
