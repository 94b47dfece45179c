// What brelvo-read tells: one line per sequence on standard error, and with
// --json the whole report for programs.
#pragma once

#include <string>
#include <vector>

#include "reader/finding/picture_search.h"
#include "reader/joining/sequence_join.h"

struct PictureReport {
  std::string file;
  PictureFindings findings;
};

// "1 symbol", "12 symbols".
std::string SymbolCount(int count);

// "12 of 12 symbols, version 10-L, parity 0x5A, JPEG 3037 bytes", or with
// what is missing or which check failed in place of the JPEG's size.
std::string DescribeSequence(const JoinedSequence& sequence);

// outputPath: where the JPEG went, empty when none was written.
std::string JsonReport(const std::vector<PictureReport>& pictures, const std::vector<JoinedSequence>& sequences,
                       const std::string& outputPath, int exitStatus, const std::string& problem);
