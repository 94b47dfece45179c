// Running another program from a benchmark: its standard output into a file
// or thrown away, its standard error thrown away, and its exit status back.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

// Runs words (the program's path first) and waits for it. Returns its exit
// status, or -1 when it could not be started or did not exit by itself.
inline int RunProgram(const std::vector<std::string>& words, const std::string& outputPath = "") {
  if (words.empty()) return -1;
  std::vector<std::string> copies = words;
  std::vector<char*> argv;
  for (std::string& word : copies) argv.push_back(word.data());
  argv.push_back(nullptr);
  const char* output = outputPath.empty() ? "/dev/null" : outputPath.c_str();
  const pid_t child = fork();
  if (child == 0) {
    // Straight onto the descriptors: closing the inherited stdio streams
    // would print the parent's unwritten output a second time.
    const int out = open(output, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int none = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (out < 0 || none < 0 || dup2(out, 1) < 0 || dup2(none, 2) < 0) _exit(126);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  if (child <= 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}
