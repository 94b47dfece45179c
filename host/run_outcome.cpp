#include "host/run_outcome.h"

#include "host/summary.h"

namespace {

RunOutcome NoSheet(const std::string& title, const std::string& why) {
  return RunOutcome{kExitNoSheet, title + ": " + why + "\n", true};
}

}  // namespace

RunOutcome DescribeRun(const std::string& title, const SheetDelivery& delivery, const DialogDriver& driver,
                       const std::vector<RecordedMessageBox>& boxes) {
  if (delivery.written != 0) return RunOutcome{kExitSheetWritten, SummaryLine(title, delivery, driver), true};
  if (!driver.failure.empty()) return RunOutcome{kExitBadInput, "brelvo: " + driver.failure + "\n", true};
  if (delivery.commandsReceived != 0) return RunOutcome{kExitBadInput, "brelvo: " + delivery.error + "\n", true};
  if (driver.fit.tried != 0 && driver.fit.fitted == 0) {
    return NoSheet(title, "nothing fits in " + std::to_string(driver.fit.maxSymbols) +
                              (driver.fit.maxSymbols == 1 ? " symbol" : " symbols") + ": " + driver.fit.refusal +
                              "; no sheet was written");
  }
  if (driver.cancelled) return NoSheet(title, "the dialog was cancelled; no sheet was written");
  // Without a window of its own the filter's boxes would go unseen: a real
  // host shows them, so say what the last one said.
  if (!boxes.empty()) {
    return NoSheet(title, "the filter showed the message \"" + boxes.back().text + "\"; no sheet was written");
  }
  if (!driver.opened) return NoSheet(title, "the filter ended before its dialog opened; no sheet was written");
  return NoSheet(title,
                 "the filter produced no sheet (at these options the picture needs more than 16 symbols,\n"
                 "or its JPEG could not be made); nothing was written");
}
