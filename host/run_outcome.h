// What became of one run of the filter, and what brelvo tells the user about it.
#pragma once

#include <string>
#include <vector>

#include "automation_messages.h"
#include "host/dialog_driver.h"
#include "host/host_window.h"

constexpr int kExitSheetWritten = 0;
constexpr int kExitNoSheet = 1;
constexpr int kExitBadInput = 2;

struct RunOutcome {
  int exitStatus = kExitNoSheet;
  std::string message;  // one or two lines, each ending in a newline
  bool toStandardError = false;
};

// The outcome of a run that had the given title: the sheet's delivery, the
// dialog driver's account, and the message boxes the filter showed (oldest
// first).
RunOutcome DescribeRun(const std::string& title, const SheetDelivery& delivery, const DialogDriver& driver,
                       const std::vector<RecordedMessageBox>& boxes);
