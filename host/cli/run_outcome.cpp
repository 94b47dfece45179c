/*
 * Turns the records of one finished run into an exit status and a message for the user.
 * DescribeRun tests the possible endings in a fixed order and the first that matches wins, from a
 * written sheet through failures and refusals to a general fallback. When nothing more definite is
 * known, the figures the dialog showed before OK are used to work out why no sheet came.
 */
#include "host/cli/run_outcome.h"

#include "host/cli/summary.h"
#include "host-common/ui_script.h"

namespace {

RunOutcome NoSheet(const std::string& title, const std::string& why) {
  return RunOutcome{kExitNoSheet, title + ": " + why + "\n", true};
}

long long FramingOf(long long jpegLength) {
  // The framing grows with the digits of the length: 33 fixed bytes, plus 4 for a JPEG of 3012
  // bytes, make 37.
  return static_cast<long long>(std::string("CNTS:TYPE:image/jpeg;LNG:").size() +
                                std::to_string(jpegLength).size() + std::string(";BODY:;;").size());
}

// Why the dialog, as the user saw it before OK, let no sheet come out; empty
// when it does not tell.
std::string ReasonFromFeedback(const DialogFacts& facts, const FilterDirectoryCheck& directory) {
  if (facts.shown == 0) return {};
  if (facts.jpegBytes == 0) {
    return "the JPEG could not be written to " + directory.directory + "/TEMP.jpg: " +
           (directory.writeProblem.empty() ? std::string("the compression failed") : directory.writeProblem);
  }
  if (facts.over == 0 || facts.jpegBytes < 0 || facts.capacityRead == 0) return {};
  // Guards UiLevelLetter against a level outside 0 to 3.
  const bool picked = facts.level >= 0 && facts.level < 4;
  const std::string level = picked ? std::string(1, UiLevelLetter(facts.level)) : std::string();
  const std::string symbol = "version " + std::to_string(facts.version) + "-" + level;
  const long long needed = SymbolsNeededFor(facts.jpegBytes, facts.singleModuleBytes);
  if (needed == 0) return "at " + symbol + " a symbol has no room for any of the picture: raise the version";
  return "needs " + std::to_string(needed) + " symbols at " + symbol +
         " (at most 16): lower the quality or raise the version";
}

}  // namespace

long long SymbolsNeededFor(long long jpegLength, long long singleModule) {
  const long long framing = FramingOf(jpegLength);
  // singleModule is what a symbol has left after the framing, so adding the framing back gives its
  // full room. It may be negative; with no room at all the answer is 0, which also avoids dividing
  // by zero.
  const long long payload = singleModule + framing;
  if (payload <= 0) return 0;
  // Rounds up. For 3012 bytes and a singleModule of 200, the record is 3049 bytes and the room
  // 237, which gives 13 symbols.
  return (jpegLength + framing + payload - 1) / payload;
}

RunOutcome DescribeRun(const std::string& title, const SheetDelivery& delivery, const DialogDriver& driver,
                       const std::vector<RecordedMessageBox>& boxes, const FilterDirectoryCheck& directory) {
  if (delivery.written != 0) return RunOutcome{kExitSheetWritten, SummaryLine(title, delivery, driver), true};
  if (!driver.failure.empty()) return RunOutcome{kExitBadInput, "brelvo: " + driver.failure + "\n", true};
  if (delivery.commandsReceived != 0) return RunOutcome{kExitBadInput, "brelvo: " + delivery.error + "\n", true};
  // Must come before the test for a cancelled dialog: when nothing fits, the driver itself presses
  // Cancel, and the user would be told of a cancel instead of the fit's refusal.
  if (driver.fit.tried != 0 && driver.fit.fitted == 0) {
    return NoSheet(title, "nothing fits in " + std::to_string(driver.fit.maxSymbols) +
                              (driver.fit.maxSymbols == 1 ? " symbol" : " symbols") + ": " + driver.fit.refusal +
                              "; no sheet was written");
  }
  // A box before any dialog is the filter refusing the run (its lock could
  // not be taken): nothing was exported, and the box says why.
  if (!driver.opened && !boxes.empty()) {
    return RunOutcome{kExitBadInput, "brelvo: " + boxes.back().text + "\n", true};
  }
  if (driver.cancelled) return NoSheet(title, "the dialog was cancelled; no sheet was written");
  // Headless, the filter's boxes go unseen (and in a window they are gone
  // once answered): say what the last one said.
  if (!boxes.empty()) {
    return NoSheet(title, "the filter showed the message \"" + boxes.back().text + "\"; no sheet was written");
  }
  if (!driver.opened) return NoSheet(title, "the filter ended before its dialog opened; no sheet was written");
  // From here on the dialog did open and no box was shown, so its own figures are the only clue
  // left.
  const std::string reason = ReasonFromFeedback(driver.facts, directory);
  if (!reason.empty()) return NoSheet(title, reason + "; no sheet was written");
  return NoSheet(title,
                 "the filter produced no sheet (at these options the picture needs more than 16 symbols, "
                 "or its JPEG could not be made); nothing was written");
}
