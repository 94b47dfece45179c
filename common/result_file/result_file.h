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
//
// Further rules: a path that leads to the file standard output already writes
// to is written there (so >> appends); a FIFO or device must belong to the
// user or root; a replaced file keeps its access list, or is not replaced;
// temporary names fit in a directory entry beside any name; what a killed
// run left under such a name beside the result is removed.

// Who named the result: the user (any of the above), or the program itself
// beside an input (--beside), where a link or special file found under that
// name was put by someone else and is refused, never followed.
enum class ResultName { given, chosen };

// Writes length bytes to path. Returns 1, or 0 with a message.
int WriteResultFile(const std::string& path, const void* bytes, std::size_t length, const char* what,
                    std::string& error, ResultName name = ResultName::given);

// Whether a result could go to path, checked before any work is done: an
// existing special file we may write, or a file that can be created or
// replaced in its directory. Returns 1, or 0 with a message.
int CheckResultTarget(const std::string& path, const char* what, std::string& error,
                      ResultName name = ResultName::given);

// Whether two results would land on one file: by device and inode, or, while
// either is missing, by the same place once links are followed ("a//b" and
// "a/b" meet, as do names through a linked folder).
bool SameResultPlace(const std::string& first, const std::string& second);

// Called first thing in main: standard input, output or error found closed
// are opened on /dev/null, so that no file the program opens takes their
// number and receives what was meant for them. A standard output found closed
// then takes no result ("-" is refused) and StandardOutputClosed tells so.
void GuardStandardStreams();
bool StandardOutputClosed();

// Removes the temporary file of a result being written, if any; for a
// signal handler (it only unlinks a name made before).
void RemovePendingResult();

// Whether path is "-" or leads to the file standard output writes to.
bool IsStandardOutputPath(const std::string& path);

// Called last: sends what is buffered for standard output and closes it.
// Returns 1, or 0 with a message when not all of it got there.
int CloseStandardOutput(std::string& error);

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
