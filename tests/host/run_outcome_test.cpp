// What brelvo says after a run, and with which exit status.
#include "host/run_outcome.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Case {
  const char* what;
  SheetDelivery delivery;
  DialogDriver driver;
  std::vector<RecordedMessageBox> boxes;
  int exitStatus;
  bool toStandardError;
  const char* said;
};

SheetDelivery Written() {
  SheetDelivery delivery;
  delivery.sheetPath = "out/s.png";
  delivery.scale = 3;
  delivery.commandsReceived = 1;
  delivery.written = 1;
  delivery.width = 195;
  delivery.height = 130;
  return delivery;
}

SheetDelivery Refused(const char* error) {
  SheetDelivery delivery;
  delivery.commandsReceived = 1;
  delivery.error = error;
  return delivery;
}

DialogDriver Driven(bool cancelled = false, const char* failure = "") {
  DialogDriver driver;
  driver.opened = true;
  driver.cancelled = cancelled;
  driver.failure = failure;
  return driver;
}

// The dialog in a window: the user's part is not known to the host.
DialogDriver InAWindow() {
  DialogDriver driver;
  driver.mode = DialogMode::window;
  return driver;
}

RecordedMessageBox Box(const char* text, const char* caption) {
  RecordedMessageBox box;
  box.text = text;
  box.caption = caption;
  return box;
}

TEST(RunOutcome, EachWayARunEndsHasItsStatusAndItsWords) {
  const std::vector<Case> cases = {
      {"written", Written(), Driven(), {}, 0, false,
       "Brelvo: sheet of 585 x 390 pixels (195 x 130 modules at scale 3) written to out/s.png\n"},
      {"written after the timing box", Written(), Driven(), {Box("time:3 tick:1000", "time")}, 0, false,
       "written to out/s.png"},
      {"an action that could not be done", SheetDelivery{}, Driven(false, "could not click OK in the dialog"), {}, 2,
       true, "brelvo: could not click OK in the dialog\n"},
      {"a sheet that could not be written", Refused("cannot write the sheet to 'x.png': No space"), Driven(), {}, 2,
       true, "brelvo: cannot write the sheet to 'x.png': No space\n"},
      {"cancelled", SheetDelivery{}, Driven(true), {}, 1, false,
       "Brelvo: the dialog was cancelled; no sheet was written\n"},
      {"the failure box", SheetDelivery{}, Driven(), {Box("なんか失敗", "Brelvo")}, 1, false,
       "Brelvo: the filter showed the message \"なんか失敗\"; no sheet was written\n"},
      {"no dialog", SheetDelivery{}, DialogDriver{}, {}, 1, false,
       "Brelvo: the filter ended before its dialog opened; no sheet was written\n"},
      {"more than 16 symbols", SheetDelivery{}, Driven(), {}, 1, false, "needs more than 16 symbols"},
      {"a window closed without a sheet", SheetDelivery{}, InAWindow(), {}, 1, false,
       "no sheet was written (the dialog was cancelled, or at these options"},
      {"a window, then the failure box", SheetDelivery{}, InAWindow(), {Box("なんか失敗", "Brelvo")}, 1, false,
       "the filter showed the message"},
  };
  for (const Case& c : cases) {
    const RunOutcome outcome = DescribeRun("Brelvo", c.delivery, c.driver, c.boxes);
    EXPECT_EQ(outcome.exitStatus, c.exitStatus) << c.what;
    EXPECT_EQ(outcome.toStandardError, c.toStandardError) << c.what;
    EXPECT_NE(outcome.message.find(c.said), std::string::npos) << c.what << ": " << outcome.message;
    EXPECT_EQ(outcome.message.back(), '\n') << c.what;
  }
}

DialogDriver ShownBeforeOk(const char* fileSize, const char* capacity, const char* blocks, const char* version,
                          const char* level) {
  DialogDriver driver = Driven();
  driver.beforeOk.read = true;
  driver.beforeOk.fileSize = fileSize;
  driver.beforeOk.capacity = capacity;
  driver.beforeOk.blocks = blocks;
  driver.beforeOk.version = version;
  driver.beforeOk.level = level;
  return driver;
}

// What the dialog showed before OK tells why no sheet came out.
TEST(RunOutcome, ARunWithoutASheetSaysWhatTheDialogShowed) {
  struct Case {
    const char* what;
    DialogDriver driver;
    FilterDirectoryCheck directory;
    const char* said;
  };
  const std::vector<Case> cases = {
      // 20000 bytes at version 10-L: 269 record bytes a symbol, 20038 in all.
      {"too many symbols", ShownBeforeOk("20000", "MAX:4266 (Single Module:231)", "OVER", "10", "L"), {},
       "Brelvo: needs 75 symbols at version 10-L (at most 16): lower the quality or raise the version; no sheet was "
       "written\n"},
      {"a symbol with no room", ShownBeforeOk("500", "MAX:-676 (Single Module:-40)", "OVER", "1", "H"), {},
       "at version 1-H a symbol has no room for any of the picture: raise the version; no sheet was written\n"},
      {"no JPEG", ShownBeforeOk("0", "MAX:4266 (Single Module:233)", "1", "10", "L"), {"/lib/f", "Permission denied"},
       "Brelvo: the JPEG could not be written to /lib/f/TEMP.jpg: Permission denied; no sheet was written\n"},
      {"no JPEG, the directory writable", ShownBeforeOk("0", "MAX:4266 (Single Module:233)", "1", "10", "L"),
       {"/lib/f", ""}, "the JPEG could not be written to /lib/f/TEMP.jpg: the compression failed"},
      {"nothing the dialog showed explains it", ShownBeforeOk("900", "MAX:3366 (Single Module:232)", "4", "10", "L"),
       {}, "needs more than 16 symbols"},
  };
  for (const Case& c : cases) {
    const RunOutcome outcome = DescribeRun("Brelvo", SheetDelivery{}, c.driver, {}, c.directory);
    EXPECT_EQ(outcome.exitStatus, 1) << c.what;
    EXPECT_FALSE(outcome.toStandardError) << c.what;
    EXPECT_NE(outcome.message.find(c.said), std::string::npos) << c.what << ": " << outcome.message;
  }
}

TEST(RunOutcome, SymbolCountFromTheCapacityLine) {
  // The typical export: 3000 bytes, 232 of JPEG beside the 37 of framing per
  // symbol at version 10-L, 3037 record bytes in 12 symbols.
  EXPECT_EQ(SymbolsNeededFor(3000, 232), 12);
  EXPECT_EQ(SymbolsNeededFor(232, 269 - 36), 1);
  EXPECT_EQ(SymbolsNeededFor(100, -40), 0);
}

}  // namespace
