#include "host/cli/run_outcome.h"

#include "host/cli/summary.h"

namespace {

RunOutcome NoSheet(const std::string& title, const std::string& why) {
  return RunOutcome{kExitNoSheet, title + ": " + why + "\n", true};
}

// A whole decimal number, or -1.
long long NumberIn(const std::string& text) {
  if (text.empty() || text.size() > 12) return -1;
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

// The "Single Module:N" of the capacity line, which may be negative.
bool SingleModuleOf(const std::string& capacity, long long& single) {
  const std::string mark = "Single Module:";
  const std::size_t at = capacity.find(mark);
  if (at == std::string::npos) return false;
  std::size_t end = at + mark.size();
  const bool negative = end < capacity.size() && capacity[end] == '-';
  if (negative) ++end;
  std::size_t stop = end;
  while (stop < capacity.size() && capacity[stop] >= '0' && capacity[stop] <= '9') ++stop;
  const long long value = NumberIn(capacity.substr(end, stop - end));
  if (value < 0) return false;
  single = negative ? -value : value;
  return true;
}

long long FramingOf(long long jpegLength) {
  return static_cast<long long>(std::string("CNTS:TYPE:image/jpeg;LNG:").size() +
                                std::to_string(jpegLength).size() + std::string(";BODY:;;").size());
}

// Why the dialog, as the user saw it before OK, let no sheet come out; empty
// when it does not tell.
std::string ReasonFromFeedback(const DialogFeedback& feedback, const FilterDirectoryCheck& directory) {
  if (!feedback.read) return {};
  if (feedback.fileSize == "0") {
    return "the JPEG could not be written to " + directory.directory + "/TEMP.jpg: " +
           (directory.writeProblem.empty() ? std::string("the compression failed") : directory.writeProblem);
  }
  if (feedback.blocks != "OVER") return {};
  const std::string symbol = "version " + feedback.version + "-" + feedback.level;
  const long long length = NumberIn(feedback.fileSize);
  long long single = 0;
  if (length < 0 || !SingleModuleOf(feedback.capacity, single)) return {};
  const long long needed = SymbolsNeededFor(length, single);
  if (needed == 0) return "at " + symbol + " a symbol has no room for any of the picture: raise the version";
  return "needs " + std::to_string(needed) + " symbols at " + symbol +
         " (at most 16): lower the quality or raise the version";
}

}  // namespace

long long SymbolsNeededFor(long long jpegLength, long long singleModule) {
  const long long framing = FramingOf(jpegLength);
  const long long payload = singleModule + framing;
  if (payload <= 0) return 0;
  return (jpegLength + framing + payload - 1) / payload;
}

RunOutcome DescribeRun(const std::string& title, const SheetDelivery& delivery, const DialogDriver& driver,
                       const std::vector<RecordedMessageBox>& boxes, const FilterDirectoryCheck& directory) {
  if (delivery.written != 0) return RunOutcome{kExitSheetWritten, SummaryLine(title, delivery, driver), true};
  if (!driver.failure.empty()) return RunOutcome{kExitBadInput, "brelvo: " + driver.failure + "\n", true};
  if (delivery.commandsReceived != 0) return RunOutcome{kExitBadInput, "brelvo: " + delivery.error + "\n", true};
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
  const std::string reason = ReasonFromFeedback(driver.beforeOk, directory);
  if (!reason.empty()) return NoSheet(title, reason + "; no sheet was written");
  return NoSheet(title,
                 "the filter produced no sheet (at these options the picture needs more than 16 symbols, "
                 "or its JPEG could not be made); nothing was written");
}
