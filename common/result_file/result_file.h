// Where a program's result goes, the way a Unix tool writes it: "-" is
// standard output; a device, FIFO or socket is written in place (a path such
// as /dev/stdout that leads back to standard output writes there); a symbolic
// link is followed to its file; a regular file is replaced whole or not at all
// (written beside it under a temporary name, then renamed over it), a new one
// created with 0666 less the umask, a replaced one keeping its permissions.
// Every failure names the path and the reason.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The name that stands for standard output (as an output) or standard input
// (as an input).
constexpr char kStandardStream[] = "-";

// what names the result in messages ("the sheet", "the JPEG"):
// "cannot write the sheet to 'out.png': it is a directory".

// Writes length bytes to path. Returns 1, or 0 with a message.
int WriteResultFile(const std::string& path, const void* bytes, std::size_t length, const char* what,
                    std::string& error);

// Whether a result could go to path, checked before any work is done: an
// existing special file we may write, or a file that can be created or
// replaced in its directory. Returns 1, or 0 with a message.
int CheckResultTarget(const std::string& path, const char* what, std::string& error);

// Whether writing to output would change the input: the same file by device
// and inode (hard links, symbolic links and "./" all meet), or, while either
// is missing, the same place once links are followed. "-" as the output is
// standard output, as an input standard input.
bool ResultWouldReplaceInput(const std::string& output, const std::string& input);

// Checks every output of one call against every input before anything is
// written. outputs[i] is the result of inputs[i]. Returns 1, or 0 with a
// message naming the pair: "the sheet would overwrite the picture: ..." or
// "the sheet of 'x.png' would overwrite the picture 'x-sheet.png'".
int CheckNoResultReplacesAnInput(const std::vector<std::string>& outputs, const std::vector<std::string>& inputs,
                                 const char* what, const char* inputKind, std::string& error);
