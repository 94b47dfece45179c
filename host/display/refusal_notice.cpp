/*
 * Decides from a finished run's results whether its failure still has to be told, and shortens the
 * message for the box.
 */
#include "host/display/refusal_notice.h"

#include "win32.h"

bool RefusedAfterOk(const SheetDelivery& delivery, const DialogDriver& driver, const RunOutcome& outcome,
                    std::size_t filterBoxes) {
  return outcome.exitStatus == kExitNoSheet && delivery.written == 0 && driver.opened && !driver.cancelled &&
         driver.failure.empty() && filterBoxes == 0;
}

std::string RefusalReason(const RunOutcome& outcome) {
  std::string line = outcome.message;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  // Cuts at the first ": " only: "Brelvo: bad size: 9" becomes "bad size: 9".
  if (const std::size_t colon = line.find(": "); colon != std::string::npos) line.erase(0, colon + 2);
  return line;
}

void ShowRefusal(const std::string& reason) { MessageBoxA(nullptr, reason.c_str(), "Brelvo", MB_OK | MB_ICONEXCLAMATION); }
