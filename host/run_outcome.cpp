/*
 * Turns the facts gathered during one run into an exit status, a message and the stream it belongs
 * on. DescribeRun tests the possible causes one after another and returns at the first that holds,
 * so the order of the tests decides which cause the user is told. The later messages rely on the
 * earlier causes having been ruled out.
 */
#include "host/run_outcome.h"

namespace {

// A run that ends without a sheet but is no error: exit status 1, with the message on standard
// output.
RunOutcome NoSheet(const std::string& title, const std::string& why) {
  return RunOutcome{kExitNoSheet, title + ": " + why + "\n", false};
}

}  // namespace

RunOutcome DescribeRun(const std::string& title, const SheetDelivery& delivery, const DialogDriver& driver,
                       const std::vector<RecordedMessageBox>& boxes) {
  const int scale = delivery.scale;
  // A written sheet outranks everything else, even a driver failure or a message box. The size is
  // given after scaling, so 100 x 50 at scale 3 is reported as 300 x 150.
  if (delivery.written != 0) {
    const std::string message = title + ": sheet of " + std::to_string(delivery.width * scale) + " x " +
                                std::to_string(delivery.height * scale) + " pixels (" +
                                std::to_string(delivery.width) + " x " + std::to_string(delivery.height) +
                                " modules at scale " + std::to_string(scale) + ") written to " +
                                delivery.sheetPath + "\n";
    return RunOutcome{kExitSheetWritten, message, false};
  }
  if (!driver.failure.empty()) return RunOutcome{kExitBadInput, "brelvo: " + driver.failure + "\n", true};
  // A command arrived but no sheet was written, so the reason lies in delivery.error.
  if (delivery.commandsReceived != 0) return RunOutcome{kExitBadInput, "brelvo: " + delivery.error + "\n", true};
  if (driver.cancelled) return NoSheet(title, "the dialog was cancelled; no sheet was written");
  // Headless, the filter's boxes go unseen (and in a window they are gone
  // once answered): say what the last one said.
  if (!boxes.empty()) {
    return NoSheet(title, "the filter showed the message \"" + boxes.back().text + "\"; no sheet was written");
  }
  // With a real window the outcome alone does not tell a cancelled dialog from too many symbols,
  // so the message names both.
  if (driver.mode == DialogMode::window)
    return NoSheet(title,
                   "no sheet was written (the dialog was cancelled, or at these options the picture needs more\n"
                   "than 16 symbols)");
  if (!driver.opened) return NoSheet(title, "the filter ended before its dialog opened; no sheet was written");
  return NoSheet(title,
                 "the filter produced no sheet (at these options the picture needs more than 16 symbols,\n"
                 "or its JPEG could not be made); nothing was written");
}
