// The facts of a run as one JSON object for scripts.
#include "host/cli/summary.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Compares the whole report as one string, so key order, spacing and the closing newline all
// count, not just the values.
TEST(JsonReport, ASheetWrittenCarriesTheDialogsFactsAndTheSheet) {
  SheetDelivery delivery;
  // The quotes inside the path make the report escape them: out/"s".png must come back with a
  // backslash before each quote.
  delivery.sheetPath = "out/\"s\".png";
  delivery.scale = 2;
  delivery.written = 1;
  // Width and height are counted before scaling; the report multiplies them by scale, so 130 by 65
  // at scale 2 is expected as 260 by 130.
  delivery.width = 130;
  delivery.height = 65;
  DialogDriver driver;
  // Level is reported as a letter, 2 as Q here and 0 as L in the next test, while sampling stays a
  // number and progressive, grayscale and protect turn into true or false.
  driver.facts = DialogFacts{.shown = 1,
                             .read = 1,
                             .quality = 61,
                             .smoothing = 5,
                             .sampling = 0,
                             .progressive = 1,
                             .grayscale = 0,
                             .protect = 1,
                             .version = 12,
                             .level = 2,
                             .jpegBytes = 2290,
                             .symbols = 8};
  driver.fit.tried = 1;
  driver.fit.fitted = 1;
  driver.fit.choice = FitChoice::quality;
  driver.fit.maxSymbols = 8;
  // The message goes in with a trailing newline and must come out without it.
  EXPECT_EQ(JsonReport("a b.png", delivery, driver, 0, "Brelvo: 8 symbols ...\n"),
            "{\"picture\":\"a b.png\",\"written\":true,\"exit_status\":0,\"message\":\"Brelvo: 8 symbols ...\","
            "\"symbols\":8,\"version\":12,\"level\":\"Q\",\"jpeg_bytes\":2290,\"jpeg\":{\"quality\":61,"
            "\"smoothing\":5,\"sampling\":0,\"progressive\":true,\"grayscale\":false,\"protect\":true},"
            "\"sheet\":{\"path\":\"out/\\\"s\\\".png\",\"width\":260,\"height\":130,\"scale\":2},"
            "\"fit\":{\"chose\":\"quality\",\"max_symbols\":8,\"fitted\":true}}\n");
}

TEST(JsonReport, ARunThatWroteNothingSaysWhyAndWhatTheDialogShowed) {
  // With its facts left at their defaults, the report must stop after the message: no symbols,
  // jpeg, sheet or fit keys.
  DialogDriver unread;
  EXPECT_EQ(JsonReport("missing.png", SheetDelivery{}, unread, 2, "brelvo: cannot read 'missing.png'\n"),
            "{\"picture\":\"missing.png\",\"written\":false,\"exit_status\":2,"
            "\"message\":\"brelvo: cannot read 'missing.png'\"}\n");
  DialogDriver over;
  over.facts = DialogFacts{.shown = 1,
                           .read = 1,
                           .quality = 80,
                           .sampling = 2,
                           .version = 10,
                           .level = 0,
                           .jpegBytes = 5100,
                           .symbols = 19,
                           .over = 1};
  // Facts that were read are still reported when no sheet was written.
  const std::string json = JsonReport("big.png", SheetDelivery{}, over, 1, "Brelvo: no sheet\n");
  EXPECT_NE(json.find("\"written\":false,\"exit_status\":1"), std::string::npos) << json;
  EXPECT_NE(json.find("\"symbols\":19,\"version\":10,\"level\":\"L\",\"jpeg_bytes\":5100"), std::string::npos) << json;
  // The search includes the key's quotes, since the message itself contains the word sheet.
  EXPECT_EQ(json.find("\"sheet\""), std::string::npos) << json;
  EXPECT_EQ(json.find("\"fit\""), std::string::npos) << json;
}

}  // namespace
