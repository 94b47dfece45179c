/*
 * Puts the results of a run into words: a one-line account of a sequence, and a JSON report of
 * pictures, symbols and sequences. The JSON is appended piece by piece to one string, with small
 * helpers supplying values, so commas, brackets and quotes are kept right by hand. Nothing is
 * printed here; the caller gets the text.
 */
#include "reader/program/read_report.h"

#include <cstdio>

#include "common/json_text/json_text.h"

namespace {

// The mask keeps the low byte, so the text is always four characters, such as "0x0A", and fits the
// buffer.
std::string Hex(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(value & 0xFF));
  return text;
}

// A version of 0 or less counts as unknown: "7-M" or "?-M".
std::string VersionText(int version, char level) {
  return (version > 0 ? std::to_string(version) : std::string("?")) + "-" + std::string(1, level);
}

// Positions counted from 1, as everywhere the user reads them.
std::string JsonPositions(const std::vector<int>& positions) {
  std::string out = "[";
  for (std::size_t i = 0; i < positions.size(); ++i) out += (i ? ", " : "") + std::to_string(positions[i] + 1);
  return out + "]";
}

// The quotes are part of the result, unlike with PassName and ReaderName, whose callers add their
// own.
const char* CheckText(CheckState state) {
  switch (state) {
    case CheckState::passed: return "\"passed\"";
    case CheckState::failed: return "\"failed\"";
    default: return "\"not run\"";
  }
}

const char* PassName(SearchPass pass) {
  switch (pass) {
    case SearchPass::wholePicture: return "whole picture";
    case SearchPass::gridCell: return "grid cell";
    case SearchPass::enlarged: return "enlarged";
    case SearchPass::thresholded: return "thresholded";
    case SearchPass::globalThreshold: return "global threshold";
    case SearchPass::finderPatterns: return "finder patterns";
    case SearchPass::zbarPlace: return "zbar place";
    case SearchPass::formerPlace: return "former place";
    case SearchPass::combinedLooks: return "looks combined";
  }
  // Reached only by a value that is none of the cases above.
  return "?";
}

const char* ReaderName(SymbolReader reader) {
  switch (reader) {
    case SymbolReader::own: return "brelvo";
    case SymbolReader::zxing: return "zxing-cpp";
    case SymbolReader::zbar: return "zbar";
  }
  return "?";
}

// How a symbol read counts, and what our own decoding found in it.
std::string Account(const SymbolRead& s) {
  std::string out = ", \"counts\": \"";
  switch (s.backing) {
    case SymbolRead::Backing::ownMargin: out += "error correction with margin"; break;
    case SymbolRead::Backing::agreement: out += std::string("agrees with ") + ReaderName(s.agreeing); break;
    case SymbolRead::Backing::libraryAlone: out += "library alone"; break;
  }
  out += "\"";
  // Without a decoding of our own there are no counts to give; the keys stay, with null, so that
  // each symbol has the same ones here.
  if (!s.own.read) return out + ", \"errors\": null, \"erasures\": null, \"marking\": null";
  return out + ", \"errors\": " + std::to_string(s.own.errors) + ", \"erasures\": " + std::to_string(s.own.erasures) +
         ", \"marking\": " + (s.own.marked ? "true" : "false");
}

}  // namespace

std::string SymbolCount(int count) { return std::to_string(count) + (count == 1 ? " symbol" : " symbols"); }

// With a total of 12 and 2 missing it begins "10 of 12 symbols". A whole sequence ends with the
// JPEG's size, any other with its problem.
std::string DescribeSequence(const JoinedSequence& s) {
  std::string text = std::to_string(s.total - static_cast<int>(s.missing.size())) + " of " + SymbolCount(s.total) +
                     ", version " + VersionText(s.version, s.level) + ", parity " + Hex(s.parity);
  if (IsWhole(s)) return text + ", JPEG " + std::to_string(s.jpeg.size()) + " bytes";
  return text + ": " + s.problem;
}

std::string JsonReport(const std::vector<PictureReport>& pictures, const std::vector<JoinedSequence>& sequences,
                       const std::string& outputPath, int exitStatus, const std::string& problem) {
  std::string out = "{\n  \"pictures\": [";
  for (std::size_t p = 0; p < pictures.size(); ++p) {
    // The comma goes before each object but the first, as JSON allows none after the last.
    out += p ? ",\n    {" : "\n    {";
    out += JsonName("file", "fileHex", pictures[p].file, ": ", ", ") + ", \"symbols\": [";
    bool first = true;
    for (const SymbolRead& s : pictures[p].findings.symbols) {
      out += first ? "\n      {" : ",\n      {";
      first = false;
      // Position is stored from 0 and reported from 1. A symbol without a header gets a null
      // position and no total or parity keys at all.
      if (HasHeader(s)) {
        out += "\"position\": " + std::to_string(s.position + 1) + ", \"total\": " + std::to_string(s.total) +
               ", \"parity\": \"" + Hex(s.parity) + "\", ";
      } else {
        out += "\"position\": null, ";
      }
      out += "\"version\": " + (s.version > 0 ? std::to_string(s.version) : std::string("null")) + ", \"level\": \"" +
             std::string(1, s.level) + "\", \"reader\": \"" + ReaderName(s.reader) + "\"" + Account(s) +
             ", \"foundBy\": \"" + PassName(s.pass) + "\", \"bytes\": " + std::to_string(s.bytes.size()) + "}";
    }
    // first is still true when the picture had no symbols, and the list then closes on the same
    // line as "[]".
    out += first ? "]" : "\n    ]";
    out += ", \"zbarJoinedSets\": " + std::to_string(pictures[p].findings.zbarJoined.size()) + "}";
  }
  // Runs that end before a picture is read still report, with an empty list here.
  out += pictures.empty() ? "],\n" : "\n  ],\n";
  out += "  \"sequences\": [";
  for (std::size_t k = 0; k < sequences.size(); ++k) {
    const JoinedSequence& s = sequences[k];
    out += k ? ",\n    {" : "\n    {";
    // The four position lists go through JsonPositions, which adds the 1, so they match the
    // symbols' "position" above.
    out += "\"total\": " + std::to_string(s.total) + ", \"parity\": \"" + Hex(s.parity) + "\", \"version\": " +
           (s.version > 0 ? std::to_string(s.version) : std::string("null")) + ", \"level\": \"" + std::string(1, s.level) +
           "\",\n     \"found\": " + JsonPositions(s.found) + ", \"missing\": " + JsonPositions(s.missing) +
           ", \"readDifferently\": " + JsonPositions(s.disagreeing) + ", \"fromZbarJoinedSet\": " + JsonPositions(s.fromZbar) +
           ",\n     \"checks\": {\"positions\": " + CheckText(s.positions) + ", \"parity\": " + CheckText(s.parityCheck) +
           ", \"record\": " + CheckText(s.recordCheck) + ", \"jpeg\": " + CheckText(s.jpegCheck) + "}" +
           ", \"jpegBytes\": " + (IsWhole(s) ? std::to_string(s.jpeg.size()) : std::string("null")) +
           ", \"problem\": " + (s.problem.empty() ? std::string("null") : JsonString(s.problem)) + "}";
  }
  out += sequences.empty() ? "],\n" : "\n  ],\n";
  // An empty path means that no JPEG was written, and is reported as null.
  out += "  " + (outputPath.empty() ? std::string("\"output\": null") : JsonName("output", "outputHex", outputPath, ": ", ", ")) +
         ",\n";
  out += "  \"problem\": " + (problem.empty() ? std::string("null") : JsonString(problem)) + ",\n";
  out += "  \"exit\": " + std::to_string(exitStatus) + "\n}\n";
  return out;
}
