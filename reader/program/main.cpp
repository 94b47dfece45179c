// brelvo-read: a Brelvo sheet, or photos or screenshots of it, back to the
// JPEG it carries, or exactly what is missing when that cannot be done.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "common/result_file/result_file.h"
#include "common/result_file/terminal_text.h"
#include "reader/finding/picture_search.h"
#include "reader/joining/look_combining.h"
#include "reader/joining/sequence_join.h"
#include "reader/program/picture_loading.h"
#include "reader/program/read_options.h"
#include "reader/program/read_report.h"
#include "reader/program/second_opinion.h"

namespace {

// A run ended by SIGINT or SIGTERM leaves no half-written JPEG behind.
void EndOnSignal(int signalNumber) {
  RemovePendingResult();
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
}

// One line on standard error, its control bytes escaped.
void Say(const std::string& line) { std::fputs(("brelvo-read: " + TerminalText(line) + "\n").c_str(), stderr); }

// The exit status once standard output is closed: a report that never
// arrived there is a failure.
int FinishStandardOutput(int status) {
  std::string error;
  if (CloseStandardOutput(error) != 0) return status;
  Say(error);
  return kExitBadInput;
}

int Finish(const ReadOptions& options, const std::vector<PictureReport>& pictures,
           const std::vector<JoinedSequence>& sequences, const std::string& output, int status,
           const std::string& problem) {
  if (!problem.empty()) Say(problem);
  if (options.json) std::fputs(JsonReport(pictures, sequences, output, status, problem).c_str(), stdout);
  return FinishStandardOutput(status);
}

// What the pictures gave, unless it is one sheet's sequence and nothing else:
// kExitWhole, or the status and refusal in words (the sequences said first).
int RefuseWhatIsNotOneSheet(const ReadOptions& options, const std::vector<SymbolRead>& all,
                            const std::vector<JoinedSequence>& sequences, std::string& refusal) {
  // A symbol with no Structured Append header is no sheet's: brelvo heads
  // every symbol, one alone too.
  const auto unplaced = std::count_if(all.begin(), all.end(), [](const SymbolRead& s) { return !HasHeader(s); });
  const std::string others = std::to_string(unplaced) + (unplaced == 1 ? " symbol" : " symbols") + " of no sheet";
  if (sequences.empty()) {
    const std::string where = options.pictures.size() == 1 ? options.pictures[0] : std::string("any picture");
    refusal = "no symbol of a sheet found in " + where + (unplaced > 0 ? " (" + others + ")" : "");
    return kExitBadInput;
  }
  for (const JoinedSequence& s : sequences) Say(DescribeSequence(s));
  if (unplaced > 0) {
    refusal = others + " (no Structured Append header) beside the sheet's; give pictures of the sheet alone; no JPEG written";
    return kExitIncomplete;
  }
  if (sequences.size() > 1) {
    refusal = std::to_string(sequences.size()) + " sequences found, from different sheets; give the pictures of one sheet; no JPEG written";
    return kExitIncomplete;
  }
  if (!IsWhole(sequences.front())) {
    refusal = "no JPEG written";
    return kExitIncomplete;
  }
  return kExitWhole;
}

// Symbols that no picture read with margin alone: the looks at each in
// several pictures read together, kept with the first look's picture, and
// the sequences joined again when that read any.
void ReadPicturesTogether(std::vector<PictureReport>& pictures, std::vector<SymbolRead>& all,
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
  GuardStandardStreams();
  struct sigaction action{};
  action.sa_handler = EndOnSignal;
  sigemptyset(&action.sa_mask);
  for (const int signalNumber : {SIGINT, SIGTERM}) sigaction(signalNumber, &action, nullptr);
  ReadOptions options;
  std::string error;
  if (ParseReadCommandLine(argc, argv, options, error) == 0) {
    Say(error);
    std::fputs("Try 'brelvo-read --help'.\n", stderr);
    return kExitBadInput;
  }
  if (options.showHelp) {
    std::fputs(ReadUsageText(), stdout);
    return FinishStandardOutput(kExitWhole);
  }
  if (options.json && StandardOutputClosed()) {
    Say("standard output is closed: --json has nowhere to go");
    return kExitBadInput;
  }
  if (options.json && IsStandardOutputPath(options.outputPath)) {
    Say("--json and -o " + options.outputPath + " would both write to standard output");
    return kExitBadInput;
  }

  // Where the JPEG goes is settled before any picture is read: a path that
  // cannot take it, or one that is one of the pictures, is refused at once.
  const std::string output = options.outputPath.empty() ? DefaultJpegPath(options.pictures.front()) : options.outputPath;
  // A name brelvo-read chose itself is never written through a link found there.
  const ResultName named = options.outputPath.empty() ? ResultName::chosen : ResultName::given;
  if (CheckResultTarget(output, "the JPEG", error, named) == 0 ||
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
    if (report.findings.tooManyOutlines) {
      pictures.push_back(std::move(report));
      return Finish(options, pictures, {}, "", kExitBadInput,
                    options.pictures[i] + ": its finder patterns outline more symbols than sheets hold; the search stopped there, no JPEG written");
    }
    int withHeader = 0;
    for (const SymbolRead& s : report.findings.symbols) withHeader += HasHeader(s) ? 1 : 0;
    if (options.pictures.size() > 1) Say(report.file + ": " + SymbolCount(withHeader) + " read");
    all.insert(all.end(), report.findings.symbols.begin(), report.findings.symbols.end());
    zbarSets.insert(zbarSets.end(), report.findings.zbarJoined.begin(), report.findings.zbarJoined.end());
    pictures.push_back(std::move(report));
  }

  std::vector<JoinedSequence> sequences = JoinSequences(all, zbarSets);
  if (options.pictures.size() > 1 && !(sequences.size() == 1 && IsWhole(sequences.front()))) {
    ReadPicturesTogether(pictures, all, zbarSets, sequences);
  }
  std::string refusal;
  const int status = RefuseWhatIsNotOneSheet(options, all, sequences, refusal);
  if (status != kExitWhole) return Finish(options, pictures, sequences, "", status, refusal);
  const JoinedSequence& sequence = sequences.front();

  if (WriteResultFile(output, sequence.jpeg.data(), sequence.jpeg.size(), "the JPEG", error, named) == 0) {
    return Finish(options, pictures, sequences, "", kExitBadInput, error);
  }
  if (output != "-") Say("JPEG written to " + output);
  return Finish(options, pictures, sequences, output == "-" ? "-" : output, kExitWhole, "");
}
