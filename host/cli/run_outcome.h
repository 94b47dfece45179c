// What became of one run of the filter, and what brelvo tells the user about it.
#pragma once

#include <string>
#include <vector>

#include "automation_messages.h"
#include "host/dialog/dialog_driver.h"
#include "host/host_window.h"

constexpr int kExitSheetWritten = 0;
constexpr int kExitNoSheet = 1;
constexpr int kExitBadInput = 2;

struct RunOutcome {
  int exitStatus = kExitNoSheet;
  std::string message;  // one or two lines, each ending in a newline
  bool toStandardError = true;  // every message; standard output is for --json and data
};

// What the host found out about the filter's directory after a run.
struct FilterDirectoryCheck {
  std::string directory;     // the filter library's directory
  std::string writeProblem;  // why nothing can be written there, or empty
};

// The outcome of a run that had the given title: the sheet's delivery, the
// dialog driver's account (with what the dialog showed before OK), the
// message boxes the filter showed (oldest first) and the state of the
// filter's directory. A run without a sheet says why, as far as the dialog
// showed it: a JPEG that could not be written, or how many symbols it needs.
RunOutcome DescribeRun(const std::string& title, const SheetDelivery& delivery, const DialogDriver& driver,
                       const std::vector<RecordedMessageBox>& boxes, const FilterDirectoryCheck& directory = {});

// The number of symbols a JPEG of jpegLength bytes needs when each symbol
// carries singleModule bytes of JPEG beside the record's framing, as the
// dialog's capacity line gives it; 0 when a symbol carries nothing.
long long SymbolsNeededFor(long long jpegLength, long long singleModule);
