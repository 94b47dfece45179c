/*
 * Formats a finished run for its reader: one line of text for a person, or one JSON object for a
 * script. Both builders return strings and print nothing themselves. The dialog's figures are used
 * only when facts.read is set, since a failed read can leave them partly filled. Sheet sizes come
 * from the delivery unscaled and are multiplied by its scale to give pixels.
 */
#include "host/cli/summary.h"

#include <cstdio>

#include "common/json_text/json_text.h"
#include "host-common/ui_script.h"

namespace {

std::string Count(int count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Empty unless a fit succeeded and chose this very quantity, so SummaryLine can ask after both the
// version and the quality and at most one note appears. A quality fit to 16 symbols gives " (the
// highest that fits in 16 symbols)".
std::string FitNote(const FitOutcome& fit, FitChoice choice) {
  if (fit.fitted == 0 || fit.choice != choice) return {};
  const std::string limit = " in " + Count(fit.maxSymbols, "symbol", "symbols") + ")";
  return choice == FitChoice::quality ? " (the highest that fits" + limit : " (the smallest that fits" + limit;
}

const char* Boolean(int value) { return value != 0 ? "true" : "false"; }

}  // namespace

std::string SummaryLine(const std::string& title, const SheetDelivery& delivery, const DialogDriver& driver) {
  const DialogFacts& facts = driver.facts;
  const int scale = delivery.scale;
  std::string line = title + ": ";
  if (facts.read != 0) {
    line += Count(facts.symbols, "symbol", "symbols") + ", version " + std::to_string(facts.version) + "-" +
            UiLevelLetter(facts.level) + FitNote(driver.fit, FitChoice::version) + ", JPEG " +
            std::to_string(facts.jpegBytes) + " bytes at quality " + std::to_string(facts.quality) +
            FitNote(driver.fit, FitChoice::quality) + ", ";
  }
  // A delivery of 260 x 195 at scale 4 is reported as 1040 x 780 pixels. The path "-" stands for
  // standard output.
  line += "sheet " + std::to_string(delivery.width * scale) + " x " + std::to_string(delivery.height * scale) +
          " pixels (scale " + std::to_string(scale) + ") written to " +
          (delivery.sheetPath == "-" ? std::string("standard output") : delivery.sheetPath) + "\n";
  return line;
}

std::string JsonReport(const std::string& picturePath, const SheetDelivery& delivery, const DialogDriver& driver,
                       int exitStatus, const std::string& message) {
  std::string trimmed = message;
  while (!trimmed.empty() && trimmed.back() == '\n') trimmed.pop_back();
  // The members added next are unconditional, so each optional group further down can begin with
  // its own comma.
  std::string json = "{";
  json += JsonName("picture", "picture_hex", picturePath, ":", ",") + ",\"written\":" + Boolean(delivery.written) +
                     ",\"exit_status\":" + std::to_string(exitStatus) + ",\"message\":" + JsonString(trimmed);
  const DialogFacts& facts = driver.facts;
  // The dialog's facts as OK was pressed, also when the export then made no
  // sheet of them (more than 16 symbols).
  if (facts.read != 0) {
    json += ",\"symbols\":" + std::to_string(facts.symbols) + ",\"version\":" + std::to_string(facts.version) +
            ",\"level\":\"" + UiLevelLetter(facts.level) + "\",\"jpeg_bytes\":" + std::to_string(facts.jpegBytes) +
            ",\"jpeg\":{\"quality\":" + std::to_string(facts.quality) +
            ",\"smoothing\":" + std::to_string(facts.smoothing) + ",\"sampling\":" + std::to_string(facts.sampling) +
            ",\"progressive\":" + Boolean(facts.progressive) + ",\"grayscale\":" + Boolean(facts.grayscale) +
            ",\"protect\":" + Boolean(facts.protect) + "}";
  }
  // Without a sheet the whole member is left out, so a script should test "written" before it
  // looks for "sheet".
  if (delivery.written != 0) {
    const int scale = delivery.scale;
    json += ",\"sheet\":{" + JsonName("path", "path_hex", delivery.sheetPath, ":", ",") + ",\"width\":" + std::to_string(delivery.width * scale) +
            ",\"height\":" + std::to_string(delivery.height * scale) + ",\"scale\":" + std::to_string(scale) + "}";
  }
  if (driver.fit.tried != 0) {
    // The explicit std::string is needed because the conditional yields a character pointer, and
    // two pointers cannot be added. A fit that was tried and found nothing is still reported, with
    // "fitted" false.
    json += std::string(",\"fit\":{\"chose\":\"") + (driver.fit.choice == FitChoice::quality ? "quality" : "version") +
            "\",\"max_symbols\":" + std::to_string(driver.fit.maxSymbols) +
            ",\"fitted\":" + Boolean(driver.fit.fitted) + "}";
  }
  return json + "}\n";
}
