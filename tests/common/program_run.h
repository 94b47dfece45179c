// Running brelvo or brelvo-read the ways the tests of what both share need:
// in the test's directory under the umask 027, with standard output in a file
// or on a pipe, standard input from a file, and with the child's own resource
// counters.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/brelvo_runs.h"

namespace common_test {

// With outputOnPipe, standard output is a pipe whose bytes come back in
// run.out; usage, when given, gets the child's counters (peak memory);
// standardInput, when not empty, names the file that standard input reads.
inline host_test::ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                                        const host_test::PrivateDirectory& directory, bool outputOnPipe = false,
                                        rusage* usage = nullptr, const std::string& standardInput = "") {
  const std::string outPath = directory.file("stdout.bin");
  const std::string errPath = directory.file("stderr.txt");
  int ends[2] = {-1, -1};
  if (outputOnPipe && pipe(ends) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    std::vector<std::string> copies = arguments;
    std::string name = program;
    std::vector<char*> argv{name.data()};
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    if (chdir(directory.path().c_str()) != 0) _exit(126);
    umask(027);
    const int out = outputOnPipe ? ends[1] : open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
    if (outputOnPipe) close(ends[0]);
    if (!standardInput.empty()) {
      const int in = open(standardInput.c_str(), O_RDONLY);
      if (in < 0 || dup2(in, 0) < 0) _exit(126);
    }
    execv(name.c_str(), argv.data());
    _exit(127);
  }
  host_test::ProgramRun run;
  if (outputOnPipe) {
    close(ends[1]);
    char buffer[65536];
    for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;) run.out.append(buffer, static_cast<std::size_t>(got));
    close(ends[0]);
  }
  int waitStatus = 0;
  rusage counters{};
  if (child > 0 && wait4(child, &waitStatus, 0, &counters) == child && WIFEXITED(waitStatus)) {
    run.status = WEXITSTATUS(waitStatus);
  }
  if (usage != nullptr) *usage = counters;
  if (!outputOnPipe) {
    const std::vector<std::uint8_t> out = ReadWholeFile(outPath);
    run.out.assign(out.begin(), out.end());
  }
  const std::vector<std::uint8_t> err = ReadWholeFile(errPath);
  run.err.assign(err.begin(), err.end());
  std::filesystem::remove(outPath);
  std::filesystem::remove(errPath);
  return run;
}

}  // namespace common_test
