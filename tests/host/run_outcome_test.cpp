// What brelvo says after a run, and with which exit status.
#include "host/cli/run_outcome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// One row of the table below: what a run left behind (the delivery, the dialog driver, the message
// boxes) and what DescribeRun must make of it. The field what labels the row in failure output.
struct Case {
  const char* what;
  SheetDelivery delivery;
  DialogDriver driver;
  std::vector<RecordedMessageBox> boxes;
  int exitStatus;
  // Looked for as a substring, so a row may give the whole line or just the part that matters to
  // it. A row that ends in a newline also pins the end of the message.
  const char* said;
};

// A delivery that succeeded. The size is in modules, not pixels: 195 x 130 at scale 3 is what the
// first row expects as 585 x 390 pixels, so a change here must be carried into that text.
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

// The sheet command arrived but ended in an error. The written field keeps its default, and the
// row that uses this expects the error text itself with status 2.
SheetDelivery Refused(const char* error) {
  SheetDelivery delivery;
  delivery.commandsReceived = 1;
  delivery.error = error;
  return delivery;
}

// Sets opened, which separates these rows from those with a plain DialogDriver: there the dialog
// never came up, and the expected words and status differ.
DialogDriver Driven(bool cancelled = false, const char* failure = "") {
  DialogDriver driver;
  driver.opened = true;
  driver.cancelled = cancelled;
  driver.failure = failure;
  return driver;
}

// The dialog in a window, closed by the user: with OK, or another way.
DialogDriver InAWindow(bool cancelled) {
  DialogDriver driver;
  // The mode is the one difference from what Driven sets up; a cancelled window is expected to
  // give the same words as a cancelled driven dialog.
  driver.mode = DialogMode::window;
  driver.opened = true;
  driver.cancelled = cancelled;
  return driver;
}

// The same kind of box counts differently by caption and moment: captioned "time" it leaves a
// written run at status 0, captioned "Brelvo" after the dialog opened it gives 1, and before any
// dialog 2.
RecordedMessageBox Box(const char* text, const char* caption) {
  RecordedMessageBox box;
  box.text = text;
  box.caption = caption;
  return box;
}

// The dialog as it stood when OK was pressed.
DialogDriver Showed(int symbols, int version, int level, long jpegBytes, int quality) {
  DialogDriver driver = Driven();
  driver.facts.read = 1;
  driver.facts.symbols = symbols;
  driver.facts.version = version;
  // A number here, a letter in the message: the rows expect 0 as L, 1 as M and 3 as H.
  driver.facts.level = level;
  driver.facts.jpegBytes = jpegBytes;
  driver.facts.quality = quality;
  return driver;
}

// Lays a fit result over a driver, taken by value so the caller's stays as it was. The choice
// decides where the remark goes: after the quality ("the highest that fits in 4 symbols") or after
// the version ("the smallest that fits in 1 symbol").
DialogDriver Fitted(DialogDriver driver, FitChoice choice, int maxSymbols, int fitted, const char* refusal = "") {
  driver.fit.tried = 1;
  driver.fit.fitted = fitted;
  driver.fit.choice = choice;
  driver.fit.maxSymbols = maxSymbols;
  driver.fit.refusal = refusal;
  // Such a run is both cancelled and refused, and its row expects the refusal, so the fit has to
  // be looked at before the plain cancellation.
  if (fitted == 0) driver.cancelled = true;  // the fit cancels when nothing fits
  return driver;
}

// Status 0 goes with a written sheet, 1 with a run that ended without one, and 2 with an action, a
// sheet file or a start that failed.
TEST(RunOutcome, EachWayARunEndsHasItsStatusAndItsWords) {
  const std::vector<Case> cases = {
      {"written", Written(), Showed(12, 10, 0, 3012, 80), {}, 0,
       "Brelvo: 12 symbols, version 10-L, JPEG 3012 bytes at quality 80, sheet 585 x 390 pixels (scale 3) written "
       "to out/s.png\n"},
      {"one symbol", Written(), Showed(1, 3, 3, 40, 5), {}, 0,
       "Brelvo: 1 symbol, version 3-H, JPEG 40 bytes at quality 5, sheet"},
      {"written after the timing box", Written(), Showed(2, 1, 1, 9, 1), {Box("time:3 tick:1000", "time")}, 0,
       "written to out/s.png"},
      {"quality fitted", Written(), Fitted(Showed(4, 10, 0, 1029, 35), FitChoice::quality, 4, 1), {}, 0,
       "Brelvo: 4 symbols, version 10-L, JPEG 1029 bytes at quality 35 (the highest that fits in 4 symbols), sheet"},
      {"version fitted", Written(), Fitted(Showed(1, 22, 1, 919, 20), FitChoice::version, 1, 1), {}, 0,
       "Brelvo: 1 symbol, version 22-M (the smallest that fits in 1 symbol), JPEG 919 bytes at quality 20, sheet"},
      {"nothing fits", SheetDelivery{}, Fitted(Driven(), FitChoice::quality, 16, 0, "even quality 1 at version 40-L needs 19 symbols"),
       {}, 1, "Brelvo: nothing fits in 16 symbols: even quality 1 at version 40-L needs 19 symbols; no sheet was written\n"},
      {"an action that could not be done", SheetDelivery{}, Driven(false, "could not click OK in the dialog"), {}, 2,
       "brelvo: could not click OK in the dialog\n"},
      {"a sheet that could not be written", Refused("cannot write the sheet to 'x.png': No space"), Driven(), {}, 2,
       "brelvo: cannot write the sheet to 'x.png': No space\n"},
      {"cancelled", SheetDelivery{}, Driven(true), {}, 1, "Brelvo: the dialog was cancelled; no sheet was written\n"},
      {"the failure box", SheetDelivery{}, Driven(), {Box("なんか失敗", "Brelvo")}, 1,
       "Brelvo: the filter showed the message \"なんか失敗\"; no sheet was written\n"},
      {"a box before any dialog: the run refused", SheetDelivery{}, DialogDriver{},
       {Box("Brelvo cannot take the lock /f/brelvo.lck: it is a directory", "Brelvo")}, 2,
       "brelvo: Brelvo cannot take the lock /f/brelvo.lck: it is a directory\n"},
      {"no dialog", SheetDelivery{}, DialogDriver{}, {}, 1,
       "Brelvo: the filter ended before its dialog opened; no sheet was written\n"},
      {"more than 16 symbols", SheetDelivery{}, Driven(), {}, 1, "needs more than 16 symbols"},
      {"a window closed other than with OK", SheetDelivery{}, InAWindow(true), {}, 1,
       "Brelvo: the dialog was cancelled; no sheet was written\n"},
      {"a window, then the failure box", SheetDelivery{}, InAWindow(false), {Box("なんか失敗", "Brelvo")}, 1,
       "the filter showed the message"},
  };
  for (const Case& c : cases) {
    const RunOutcome outcome = DescribeRun("Brelvo", c.delivery, c.driver, c.boxes);
    EXPECT_EQ(outcome.exitStatus, c.exitStatus) << c.what;
    // Standard output is kept for --json and the sheet itself.
    EXPECT_TRUE(outcome.toStandardError) << c.what;
    EXPECT_NE(outcome.message.find(c.said), std::string::npos) << c.what << ": " << outcome.message;
    EXPECT_EQ(outcome.message.back(), '\n') << c.what;
    // One line: the reason is never broken.
    EXPECT_EQ(std::count(outcome.message.begin(), outcome.message.end(), '\n'), 1) << c.what << ": " << outcome.message;
  }
}

// Takes the facts by value and marks them as shown with the capacity line read, so the rows below
// list just the numbers that matter.
DialogDriver ShownBeforeOk(DialogFacts facts) {
  DialogDriver driver = Driven();
  facts.shown = 1;
  facts.capacityRead = 1;
  driver.facts = facts;
  return driver;
}

// What the dialog showed before OK tells why no sheet came out.
TEST(RunOutcome, ARunWithoutASheetSaysWhatTheDialogShowed) {
  struct Case {
    const char* what;
    DialogDriver driver;
    // The folder and the reason it cannot be written; with an empty reason the missing JPEG is put
    // down to the compression instead.
    FilterDirectoryCheck directory;
    const char* said;
  };
  // The rows differ in few facts. With over set, a positive singleModuleBytes leads to a symbol
  // count and a negative one to "no room". Without it, jpegBytes of 0 leads to the folder check,
  // and a JPEG that is there leaves the general words about 16 symbols.
  const std::vector<Case> cases = {
      // 20000 bytes at version 10-L: 269 record bytes a symbol, 20038 in all.
      {"too many symbols", ShownBeforeOk({.version = 10,
                                           .level = 0,
                                           .jpegBytes = 20000,
                                           .mostBytes = 4266,
                                           .singleModuleBytes = 231,
                                           .over = 1}), {},
       "Brelvo: needs 75 symbols at version 10-L (at most 16): lower the quality or raise the version; no sheet was "
       "written\n"},
      {"a symbol with no room", ShownBeforeOk({.version = 1,
                                               .level = 3,
                                               .jpegBytes = 500,
                                               .mostBytes = -676,
                                               .singleModuleBytes = -40,
                                               .over = 1}), {},
       "at version 1-H a symbol has no room for any of the picture: raise the version; no sheet was written\n"},
      {"no JPEG",
       ShownBeforeOk({.version = 10, .level = 0, .jpegBytes = 0, .mostBytes = 4266, .singleModuleBytes = 233,
                      .symbols = 1}),
       {"/lib/f", "Permission denied"},
       "Brelvo: the JPEG could not be written to /lib/f/TEMP.jpg: Permission denied; no sheet was written\n"},
      {"no JPEG, the directory writable",
       ShownBeforeOk({.version = 10, .level = 0, .jpegBytes = 0, .mostBytes = 4266, .singleModuleBytes = 233,
                      .symbols = 1}),
       {"/lib/f", ""}, "the JPEG could not be written to /lib/f/TEMP.jpg: the compression failed"},
      {"nothing the dialog showed explains it", ShownBeforeOk({.version = 10, .level = 0, .jpegBytes = 900, .mostBytes = 3366, .singleModuleBytes = 232,
                      .symbols = 4}),
       {}, "needs more than 16 symbols"},
  };
  for (const Case& c : cases) {
    // An empty delivery and no boxes, so the words can come from nothing but the dialog's facts
    // and the folder check.
    const RunOutcome outcome = DescribeRun("Brelvo", SheetDelivery{}, c.driver, {}, c.directory);
    EXPECT_EQ(outcome.exitStatus, 1) << c.what;
    EXPECT_TRUE(outcome.toStandardError) << c.what;
    EXPECT_NE(outcome.message.find(c.said), std::string::npos) << c.what << ": " << outcome.message;
  }
}

// The second argument is the room left for JPEG after the framing, so the framing is added back to
// both sides. It includes the decimal length and grows with it: 36 bytes for a three-digit length,
// 37 for four digits. Here 3037 / 269 is about 11.3, rounded up to 12.
TEST(RunOutcome, SymbolCountFromTheCapacityLine) {
  // The typical export: 3000 bytes, 232 of JPEG beside the 37 of framing per
  // symbol at version 10-L, 3037 record bytes in 12 symbols.
  EXPECT_EQ(SymbolsNeededFor(3000, 232), 12);
  // A three-digit length: 232 + 36 = 268 record bytes, which just fits in one symbol of 269.
  EXPECT_EQ(SymbolsNeededFor(232, 269 - 36), 1);
  // With 36 bytes of framing added back the symbol still holds -4, so no number of symbols would
  // do, and 0 says so.
  EXPECT_EQ(SymbolsNeededFor(100, -40), 0);
}

}  // namespace
