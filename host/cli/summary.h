// What brelvo reports of a run that wrote a sheet: one line for a person, and
// the same facts as one JSON object for a script.
#pragma once

#include <string>

#include "host/dialog/dialog_driver.h"
#include "host/host_window.h"

// "Brelvo: 12 symbols, version 10-L, JPEG 3012 bytes at quality 80, sheet
// 1040 x 780 pixels (scale 4) written to photo-sheet.png", with the fit's
// choice named after the quality or the version it chose. title is the
// filter's title.
std::string SummaryLine(const std::string& title, const SheetDelivery& delivery, const DialogDriver& driver);

// One JSON object on one line (with its newline) for the run of picturePath:
// whether a sheet was written, the exit status, the message; what the dialog
// showed as OK was pressed (symbols, version, level, JPEG size and options);
// and for a sheet written its path and size.
std::string JsonReport(const std::string& picturePath, const SheetDelivery& delivery, const DialogDriver& driver,
                       int exitStatus, const std::string& message);
