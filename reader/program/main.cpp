// brelvo-read: a Brelvo sheet, or photos or screenshots of it, back to the
// JPEG it carries, or exactly what is missing when that cannot be done.
#include <cstdio>
#include <string>
#include <vector>

#include "common/result_file/result_file.h"
#include "reader/finding/picture_search.h"
#include "reader/joining/look_combining.h"
#include "reader/joining/sequence_join.h"
#include "reader/program/picture_loading.h"
#include "reader/program/read_options.h"
#include "reader/program/read_report.h"
#include "reader/program/second_opinion.h"

namespace {

void Say(const std::string& line) { std::fprintf(stderr, "brelvo-read: %s\n", line.c_str()); }

int Finish(const ReadOptions& options, const std::vector<PictureReport>& pictures,
           const std::vector<JoinedSequence>& sequences, const std::string& output, int status,
           const std::string& problem) {
  if (!problem.empty()) Say(problem);
  if (options.json) std::fputs(JsonReport(pictures, sequences, output, status, problem).c_str(), stdout);
  return status;
}

// Symbols that no picture read with margin alone: the looks at each in
// several pictures read together, kept with the first look's picture, and
// the sequences joined again when that read any.
void ReadLooksTogether(std::vector<PictureReport>& pictures, std::vector<SymbolRead>& all,
                       const std::vector<std::vector<std::uint8_t>>& zbarSets, std::vector<JoinedSequence>& sequences) {
  std::vector<SymbolLook> looks;
  for (const PictureReport& report : pictures) looks.insert(looks.end(), report.findings.looks.begin(), report.findings.looks.end());
  std::vector<SymbolRead> together = ReadLooksTogether(looks, {});
  if (together.empty()) return;
  for (SymbolRead& s : together) {
    all.push_back(s);
    pictures[static_cast<std::size_t>(s.picture)].findings.symbols.push_back(std::move(s));
  }
  sequences = JoinSequences(all, zbarSets);
}

}  // namespace

int main(int argc, char** argv) {
  ReadOptions options;
  std::string error;
  if (ParseReadCommandLine(argc, argv, options, error) == 0) {
    std::fprintf(stderr, "brelvo-read: %s\nTry 'brelvo-read --help'.\n", error.c_str());
    return kExitBadInput;
  }
  if (options.showHelp) {
    std::fputs(ReadUsageText(), stdout);
    return kExitWhole;
  }

  // Where the JPEG goes is settled before any picture is read: a path that
  // cannot take it, or one that is one of the pictures, is refused at once.
  const std::string output = options.outputPath.empty() ? DefaultJpegPath(options.pictures.front()) : options.outputPath;
  if (CheckResultTarget(output, "the JPEG", error) == 0 ||
      CheckNoResultReplacesAnInput({output}, options.pictures, "the JPEG", "picture", error) == 0) {
    return Finish(options, {}, {}, "", kExitBadInput, error);
  }

  std::vector<PictureReport> pictures;
  std::vector<SymbolRead> all;
  std::vector<std::vector<std::uint8_t>> zbarSets;
  for (std::size_t i = 0; i < options.pictures.size(); ++i) {
    LumPicture picture;
    if (LoadLumPicture(options.pictures[i], picture, error) == 0) {
      return Finish(options, pictures, {}, "", kExitBadInput, error);
    }
    PictureReport report;
    report.file = options.pictures[i];
    SearchPicture(picture, static_cast<int>(i), ZxingAndZbar(), report.findings);
    int withHeader = 0;
    for (const SymbolRead& s : report.findings.symbols) withHeader += HasHeader(s) ? 1 : 0;
    if (options.pictures.size() > 1) Say(report.file + ": " + SymbolCount(withHeader) + " read");
    all.insert(all.end(), report.findings.symbols.begin(), report.findings.symbols.end());
    zbarSets.insert(zbarSets.end(), report.findings.zbarJoined.begin(), report.findings.zbarJoined.end());
    pictures.push_back(std::move(report));
  }

  std::vector<JoinedSequence> sequences = JoinSequences(all, zbarSets);
  if (options.pictures.size() > 1 && !(sequences.size() == 1 && IsWhole(sequences.front()))) {
    ReadLooksTogether(pictures, all, zbarSets, sequences);
  }
  if (sequences.empty()) {
    const std::string where = options.pictures.size() == 1 ? options.pictures[0] : std::string("any picture");
    return Finish(options, pictures, sequences, "", kExitBadInput, "no symbol of a sheet found in " + where);
  }
  for (const JoinedSequence& s : sequences) Say(DescribeSequence(s));
  if (sequences.size() > 1) {
    return Finish(options, pictures, sequences, "", kExitIncomplete,
                  std::to_string(sequences.size()) +
                      " sequences found, from different sheets; give the pictures of one sheet; no JPEG written");
  }
  const JoinedSequence& sequence = sequences.front();
  if (!IsWhole(sequence)) return Finish(options, pictures, sequences, "", kExitIncomplete, "no JPEG written");

  if (WriteResultFile(output, sequence.jpeg.data(), sequence.jpeg.size(), "the JPEG", error) == 0) return Finish(options, pictures, sequences, "", kExitBadInput, error);
  if (output != "-") Say("JPEG written to " + output);
  return Finish(options, pictures, sequences, output == "-" ? "-" : output, kExitWhole, "");
}
