// brelvo and brelvo-read write their results by the same rules: one table of
// targets, each tried with both programs. Device nodes are made here with
// mknod, in the test's own folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/brelvo_runs.h"
#include "support/free_uid.h"

namespace {

using host_test::PrivateDirectory;
using host_test::ProgramRun;

constexpr const char* kAccessList = "system.posix_acl_access";

// A file's access list as the kernel stores it: the owner may read and write,
// one other user may read, the group and others nothing.
std::string AccessListReadableBy(uid_t reader) {
  struct Entry {
    std::uint16_t tag;
    std::uint16_t permissions;
    std::uint32_t id;
  };
  constexpr std::uint32_t kUndefined = 0xFFFFFFFF;
  const Entry entries[] = {{0x01, 6, kUndefined}, {0x02, 4, reader}, {0x04, 0, kUndefined},
                           {0x10, 4, kUndefined}, {0x20, 0, kUndefined}};
  const std::uint32_t version = 2;
  std::string list(reinterpret_cast<const char*>(&version), sizeof version);
  list.append(reinterpret_cast<const char*>(entries), sizeof entries);
  return list;
}

std::string AccessListOf(const std::string& path) {
  char list[256];
  const ssize_t size = getxattr(path.c_str(), kAccessList, list, sizeof list);
  return size > 0 ? std::string(list, static_cast<std::size_t>(size)) : std::string();
}

// Runs a bash command line in directory with the program's path in $P.
ProgramRun RunShell(const std::string& program, const std::string& command, const PrivateDirectory& directory) {
  return host_test::RunProgram(program, {}, directory,
                               {.environment = {"P=" + program}, .command = {"bash", "-c", command}});
}

// Both programs run under the umask 027, which the new-file case reads.
ProgramRun RunWithUmask027(const std::string& program, const std::vector<std::string>& arguments,
               const PrivateDirectory& directory, bool outputOnPipe = false) {
  // 027 is octal: a file created with mode 0666 comes out as 0640, the number that the new-file
  // case expects. Options not named here keep the defaults of their type.
  return host_test::RunProgram(program, arguments, directory, {.outputOnPipe = outputOnPipe, .umaskBits = 027});
}

// One row for one program, so that the tests can run both through the same loop. The names are
// literals, while extra owns its strings because the library's path is known only at run time.
struct Program {
  const char* name;
  const char* path;
  const char* what;      // how its messages name the result
  const char* input;     // the picture it reads, made in SetUp
  const char* reference;  // its result from the same input, made in SetUp
  std::vector<std::string> extra;  // arguments after the output
};

// Members are public because the lambdas in the case table reach them through a plain OutputRules
// reference. gtest builds a new fixture for each test, so files left by one test are not seen by
// the next.
class OutputRules : public ::testing::Test {
 public:
  // The steps build on one another: the library and picture.png are needed for sheet.png, and
  // sheet.png is what brelvo-read turns into carried.jpg. A failed ASSERT here keeps the test body
  // from running on half a set of files.
  void SetUp() override {
    ASSERT_TRUE(directory.ok());
    ASSERT_EQ(geteuid(), 0u) << "the device cases need mknod, which needs root";
    library = directory.CopyFilterLibrary();
    host_test::SavePicture(directory.file("picture.png"), 40, 30, host_test::Gradient);
    // The reference comes from the program itself, written to an ordinary new file. The tests thus
    // check where and how a result is written, and rely on equal input and arguments giving equal
    // bytes.
    const ProgramRun made = RunWithUmask027(
        BRELVO_PROGRAM, {"picture.png", "-o", "sheet.png", "--filter", library, "--accept"}, directory);
    ASSERT_EQ(made.status, 0) << made.err;
    const ProgramRun read = RunWithUmask027(BRELVO_READ_PROGRAM, {"sheet.png", "-o", "carried.jpg"}, directory);
    ASSERT_EQ(read.status, 0) << read.err;
    // Filled last, since the arguments hold the library's path. sheet.png has two parts: it is
    // brelvo's reference and brelvo-read's input, so damage to it would upset both rows.
    programs = {
        {"brelvo", BRELVO_PROGRAM, "the sheet", "picture.png", "sheet.png", {"--filter", library, "--accept"}},
        {"brelvo-read", BRELVO_READ_PROGRAM, "the JPEG", "sheet.png", "carried.jpg", {}},
    };
  }

  std::string at(const std::string& name) const { return directory.file(name); }
  // Whether the file holds the program's whole result.
  bool Holds(const std::string& name, const Program& program) const {
    // The check for emptiness matters: without it an empty reference would equal an empty output,
    // and a program that wrote nothing would pass.
    const std::vector<std::uint8_t> expected = ReadWholeFile(at(program.reference));
    return !expected.empty() && ReadWholeFile(at(name)) == expected;
  }
  // stat follows links, so for a link this is the mode of its target. A failed stat gives 0, which
  // is neither a character device nor one of the expected permissions. The value also holds the
  // file type, hence the mask 0777 in the callers.
  mode_t Mode(const std::string& name) const {
    struct stat info {};
    return stat(at(name).c_str(), &info) == 0 ? info.st_mode : 0;
  }
  bool MakeDevice(const std::string& name, unsigned minor) const {
    // mknod takes the umask off the mode it is given, so chmod sets 0666 again exactly. Major
    // number 1 is Linux's memory devices: minor 3 is the null device and minor 7 the full one.
    return mknod(at(name).c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0 && chmod(at(name).c_str(), 0666) == 0;
  }

  PrivateDirectory directory;
  std::string library;
  std::vector<Program> programs;
};

// One kind of target: before prepares it, the program is run with output after -o, and after looks
// at what is left. Both functions get the program too, because the input and the reference differ
// between the two.
struct TargetCase {
  const char* name;
  std::function<void(const OutputRules&, const Program&)> before;
  const char* output;
  const char* message;  // empty: written, exit status 0; else exit status 2 with this after "<what> "
  std::function<void(const OutputRules&, const Program&)> after;
};

TEST_F(OutputRules, BothProgramsWriteEveryKindOfTargetAlike) {
  const auto nothing = [](const OutputRules&, const Program&) {};
  const std::vector<TargetCase> cases = {
      {"a new file gets 0666 less the umask", nothing, "new.out", "",
       [](const OutputRules& t, const Program& p) {
         EXPECT_TRUE(t.Holds("new.out", p));
         EXPECT_EQ(t.Mode("new.out") & 0777, 0640u);
       }},
      {"a replaced file keeps its permissions",
       [](const OutputRules& t, const Program&) {
         WriteWholeFile(t.at("old.out"), {'o', 'l', 'd'});
         chmod(t.at("old.out").c_str(), 0604);
       },
       "old.out", "",
       [](const OutputRules& t, const Program& p) {
         EXPECT_TRUE(t.Holds("old.out", p));
         EXPECT_EQ(t.Mode("old.out") & 0777, 0604u);
       }},
      {"a link is followed to its file",
       [](const OutputRules& t, const Program&) {
         WriteWholeFile(t.at("target.out"), {'o', 'l', 'd'});
         std::filesystem::create_symlink("target.out", t.at("link.out"));
       },
       "link.out", "",
       [](const OutputRules& t, const Program& p) {
         EXPECT_TRUE(std::filesystem::is_symlink(t.at("link.out")));
         EXPECT_TRUE(t.Holds("target.out", p));
       }},
      {"a link to a file not made yet",
       [](const OutputRules& t, const Program&) {
         std::filesystem::create_directory(t.at("sub"));
         std::filesystem::create_symlink("sub/later.out", t.at("to-later.out"));
       },
       "to-later.out", "",
       [](const OutputRules& t, const Program& p) {
         EXPECT_TRUE(std::filesystem::is_symlink(t.at("to-later.out")));
         EXPECT_TRUE(t.Holds("sub/later.out", p));
       }},
      {"a null device is written in place",
       [](const OutputRules& t, const Program&) { ASSERT_TRUE(t.MakeDevice("null", 3)); }, "null", "",
       [](const OutputRules& t, const Program&) {
         EXPECT_TRUE(S_ISCHR(t.Mode("null")));
         EXPECT_EQ(t.Mode("null") & 0777, 0666u);
       }},
      {"a full device is a failure",
       [](const OutputRules& t, const Program&) { ASSERT_TRUE(t.MakeDevice("full", 7)); }, "full",
       "to 'full': No space left on device",
       [](const OutputRules& t, const Program&) { EXPECT_TRUE(S_ISCHR(t.Mode("full"))); }},
      {"a directory", [](const OutputRules& t, const Program&) { std::filesystem::create_directory(t.at("dir")); },
       "dir", "to 'dir': it is a directory",
       [](const OutputRules& t, const Program&) { EXPECT_TRUE(std::filesystem::is_empty(t.at("dir"))); }},
      {"a missing directory", nothing, "none/x.out", "to 'none/x.out': no directory 'none'", nothing},
      {"the input itself", nothing, "@input", "would overwrite the picture", nothing},
      {"a hard link to the input",
       [](const OutputRules& t, const Program& p) { std::filesystem::create_hard_link(t.at(p.input), t.at("hard.out")); },
       "hard.out", "would overwrite the picture", nothing},
      {"a symbolic link to the input",
       [](const OutputRules& t, const Program& p) { std::filesystem::create_symlink(p.input, t.at("soft.out")); },
       "soft.out", "would overwrite the picture", nothing},
      {"another user's FIFO, which would pass the result on",
       [](const OutputRules& t, const Program&) {
         ASSERT_EQ(mkfifo(t.at("fifo.out").c_str(), 0666), 0);
         ASSERT_EQ(chown(t.at("fifo.out").c_str(), FreeUid(), FreeUid()), 0);
       },
       "fifo.out", "to 'fifo.out': it is a FIFO of another user",
       [](const OutputRules& t, const Program&) { EXPECT_TRUE(S_ISFIFO(t.Mode("fifo.out"))); }},
      {"a replaced file keeps its access list",
       [](const OutputRules& t, const Program&) {
         WriteWholeFile(t.at("old.out"), {'o', 'l', 'd'});
         const std::string list = AccessListReadableBy(FreeUid());
         ASSERT_EQ(setxattr(t.at("old.out").c_str(), kAccessList, list.data(), list.size(), 0), 0) << std::strerror(errno);
       },
       "old.out", "",
       [](const OutputRules& t, const Program& p) {
         EXPECT_TRUE(t.Holds("old.out", p));
         EXPECT_EQ(AccessListOf(t.at("old.out")), AccessListReadableBy(FreeUid()));
         EXPECT_EQ(t.Mode("old.out") & 0070, 0040u) << "the list's mask, the group itself has nothing";
       }},
      {"a name of 255 bytes", nothing, "@long", "",
       [](const OutputRules& t, const Program& p) { EXPECT_TRUE(t.Holds(std::string(255, 'n'), p)); }},
      {"what a killed run left beside the result goes",
       [](const OutputRules& t, const Program&) {
         WriteWholeFile(t.at("old.out.brelvo-a1B2c3"), {'l', 'e', 'f', 't'});
         WriteWholeFile(t.at("old.out.backup"), {'k', 'e', 'e', 'p'});
       },
       "old.out", "",
       [](const OutputRules& t, const Program& p) {
         EXPECT_TRUE(t.Holds("old.out", p));
         EXPECT_FALSE(std::filesystem::exists(t.at("old.out.brelvo-a1B2c3")));
         EXPECT_TRUE(std::filesystem::exists(t.at("old.out.backup"))) << "not a name of ours";
       }},
  };
  for (const Program& program : programs) {
    const std::vector<std::uint8_t> input = ReadWholeFile(at(program.input));
    for (const TargetCase& c : cases) {
      SCOPED_TRACE(std::string(program.name) + ": " + c.name);
      c.before(*this, program);
      const std::string output = std::string(c.output) == "@input" ? program.input
                                 : std::string(c.output) == "@long" ? std::string(255, 'n')
                                                                     : c.output;
      std::vector<std::string> arguments = {program.input, "-o", output};
      arguments.insert(arguments.end(), program.extra.begin(), program.extra.end());
      const ProgramRun run = RunWithUmask027(program.path, arguments, directory);
      if (c.message[0] == '\0') {
        EXPECT_EQ(run.status, 0) << run.err;
      } else {
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find(std::string(program.what) + " " + c.message), std::string::npos) << run.err;
      }
      c.after(*this, program);
      EXPECT_TRUE(ReadWholeFile(at(program.input)) == input) << "the input is untouched";
      for (const std::string made : {"new.out", "old.out", "target.out", "link.out", "to-later.out", "sub", "null",
                                     "full", "dir", "hard.out", "soft.out", "fifo.out", "old.out.backup"}) {
        std::filesystem::remove_all(at(made));
      }
      std::filesystem::remove(at(std::string(255, 'n')));
    }
  }
}

// /dev/stdout with standard output on a pipe leads to "pipe:[N]", which is
// no path: the result goes down the pipe.
TEST_F(OutputRules, DevStdoutOnAPipeIsWrittenInPlace) {
  for (const Program& program : programs) {
    SCOPED_TRACE(program.name);
    std::vector<std::string> arguments = {program.input, "-o", "/dev/stdout"};
    arguments.insert(arguments.end(), program.extra.begin(), program.extra.end());
    // The last argument puts standard output on a pipe, and what the program sends down it comes
    // back in run.out.
    const ProgramRun run = RunWithUmask027(program.path, arguments, directory, true);
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<std::uint8_t> expected = ReadWholeFile(at(program.reference));
    // The whole stream is compared, so a status line printed to standard output beside the result
    // would fail the test as well.
    EXPECT_TRUE(std::vector<std::uint8_t>(run.out.begin(), run.out.end()) == expected) << run.err;
  }
}

// No output of a call may name any of its inputs, a later one included: the
// call is refused before anything is written.
TEST_F(OutputRules, NoOutputOfACallLandsOnAnyOfItsInputs) {
  // The sheet of x.png is named x-sheet.png when no -o is given, which is just the second picture
  // of the call below.
  std::filesystem::copy_file(at("picture.png"), at("x.png"));
  std::filesystem::copy_file(at("picture.png"), at("x-sheet.png"));
  const std::vector<std::uint8_t> second = ReadWholeFile(at("x-sheet.png"));
  ProgramRun run = RunWithUmask027(BRELVO_PROGRAM, {"x.png", "x-sheet.png", "--filter", library, "--accept"},
                                   directory);
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_NE(run.err.find("the sheet of 'x.png' would overwrite the picture 'x-sheet.png'"), std::string::npos) << run.err;
  EXPECT_TRUE(ReadWholeFile(at("x-sheet.png")) == second);
  // This would be the sheet of the second picture. Its absence shows that the refusal covers the
  // whole call and not just the picture that collides.
  EXPECT_FALSE(directory.has("x-sheet-sheet.png"));

  // Also when the later picture is not there yet: the first sheet would
  // become it.
  std::filesystem::remove(at("x-sheet.png"));
  run = RunWithUmask027(BRELVO_PROGRAM, {"x.png", "x-sheet.png", "--filter", library, "--accept"}, directory);
  EXPECT_EQ(run.status, 2) << run.err;
  // The name must still be free: had the first sheet been written, the program would then have
  // read it as its second picture.
  EXPECT_FALSE(directory.has("x-sheet.png"));

  // brelvo-read's one JPEG against each of its pictures, the default name too.
  std::filesystem::copy_file(at("sheet.png"), at("sheet-read.jpg"));
  // The copy has PNG content under a .jpg name, so it can serve as a picture while bearing the
  // name that brelvo-read gives its result for sheet.png when there is no -o.
  const std::vector<std::uint8_t> picture = ReadWholeFile(at("sheet-read.jpg"));
  run = RunWithUmask027(BRELVO_READ_PROGRAM, {"sheet.png", "sheet-read.jpg"}, directory);
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_NE(run.err.find("the JPEG would overwrite the picture: 'sheet-read.jpg' is the file 'sheet-read.jpg'"),
            std::string::npos)
      << run.err;
  EXPECT_TRUE(ReadWholeFile(at("sheet-read.jpg")) == picture);
}

// Standard output is the shell's to set up: closed, it takes nothing and the
// run says so (the result never lands in a file that took its number); a file
// opened for appending is appended to through /dev/stdout; a report that
// cannot be written there is a failure; the result and the report never share
// it.
TEST_F(OutputRules, StandardOutputAsTheShellSetsItUp) {
  struct Case {
    const char* name;
    const char* command;  // $IN is the program's input, $X its other arguments
    int status;
    const char* said;     // on standard error, or empty
  };
  const Case cases[] = {
      {"closed, for the result", "\"$P\" \"$IN\" -o - $X >&-", 2, "standard output is closed"},
      {"closed, for the report", "\"$P\" \"$IN\" -o r.out --json $X >&-", 2, "--json has nowhere to go"},
      {"appended to", "echo start > log; \"$P\" \"$IN\" -o /dev/stdout $X >> log", 0, ""},
      {"full, for the report", "\"$P\" \"$IN\" -o r.out --json $X > /dev/full", 2,
       "cannot write to standard output: No space left on device"},
      {"the result through /dev/stdout beside the report", "\"$P\" \"$IN\" --json -o /dev/stdout $X > f.out", 2,
       "would both write to standard output"},
  };
  for (const Program& program : programs) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(program.name) + ": " + c.name);
      std::string extra;
      for (const std::string& word : program.extra) extra += " '" + word + "'";
      const std::string command = std::string("IN='") + program.input + "'; X=\"" + extra + "\"; eval \"" + c.command +
                                  "\"";
      const ProgramRun run = RunShell(program.path, command, directory);
      EXPECT_EQ(run.status, c.status) << run.err;
      if (c.said[0] != '\0') {
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
      }
      for (const std::string lock : {"brelvo.lck", "brelvo.dat"}) {
        if (directory.has(lock)) {
          EXPECT_FALSE(Holds(lock, program)) << "the result went into " << lock;
        }
      }
      std::filesystem::remove(at("r.out"));
      std::filesystem::remove(at("f.out"));
    }
    const std::vector<std::uint8_t> log = ReadWholeFile(at("log"));
    const std::vector<std::uint8_t> result = ReadWholeFile(at(program.reference));
    ASSERT_EQ(log.size(), 6 + result.size());
    EXPECT_TRUE(std::equal(result.begin(), result.end(), log.begin() + 6)) << "appended after the shell's line";
    std::filesystem::remove(at("log"));
  }
}

// A name the program chose itself (the default one, and --beside's) is never
// written through a link or into a special file that someone put there; two
// results of one call are told apart by the file they land on, not by how
// their paths are spelled; both programs take their arguments alike.
TEST_F(OutputRules, ChosenNamesAndArgumentsAlike) {
  WriteWholeFile(at("notes"), {'m', 'i', 'n', 'e'});
  std::filesystem::create_symlink("notes", at("picture-sheet.png"));
  std::filesystem::create_symlink("notes", at("sheet-read.jpg"));
  // --beside never takes the name of something already there, so it passes
  // the link by for the next free name; the others refuse it.
  struct ChosenNameCase {
    const char* program;
    std::vector<std::string> arguments;
    const char* writtenInstead;  // null: refused
  };
  for (const ChosenNameCase& run_case :
       std::vector<ChosenNameCase>{{BRELVO_PROGRAM, {"picture.png", "--beside", "--filter", library, "--accept"},
                                    "picture-sheet-2.png"},
                                   {BRELVO_PROGRAM, {"picture.png", "--filter", library, "--accept"}, nullptr},
                                   {BRELVO_READ_PROGRAM, {"sheet.png"}, nullptr}}) {
    SCOPED_TRACE(run_case.arguments.front() + (run_case.writtenInstead != nullptr ? " --beside" : ""));
    const ProgramRun run = RunWithUmask027(run_case.program, run_case.arguments, directory);
    if (run_case.writtenInstead != nullptr) {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(at(run_case.writtenInstead))));
      EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(at("picture-sheet.png"))));
      std::filesystem::remove(at(run_case.writtenInstead));
    } else {
      EXPECT_EQ(run.status, 2) << run.err;
      EXPECT_NE(run.err.find("it is a symbolic link"), std::string::npos) << run.err;
    }
    EXPECT_TRUE(ReadWholeFile(at("notes")) == std::vector<std::uint8_t>({'m', 'i', 'n', 'e'}));
  }

  std::filesystem::create_directory(at("sub"));
  std::filesystem::create_directory_symlink("sub", at("linked"));
  std::filesystem::copy_file(at("picture.png"), at("sub/x.png"));
  std::filesystem::copy_file(at("picture.png"), at("sub/x.jpg"));
  for (const char* second : {"sub//x.jpg", "linked/x.jpg"}) {
    const ProgramRun run =
        RunWithUmask027(BRELVO_PROGRAM, {"--beside", "sub/x.png", second, "--filter", library, "--accept"}, directory);
    EXPECT_EQ(run.status, 2) << second << run.err;
    EXPECT_NE(run.err.find("two of the pictures would both be written to"), std::string::npos) << run.err;
    EXPECT_FALSE(directory.has("sub/x-sheet.png"));
  }

  struct Arguments {
    const char* what;
    std::vector<std::string> brelvo;
    std::vector<std::string> read;
    const char* said;  // empty: taken
  };
  std::filesystem::copy_file(at("picture.png"), at("-p.png"));
  std::filesystem::copy_file(at("sheet.png"), at("-s.png"));
  const Arguments table[] = {
      {"-- ends the options", {"-o", "a.out", "--", "-p.png"}, {"-o", "a.out", "--", "-s.png"}, ""},
      {"-o twice", {"-o", "a.out", "-o", "b.out", "picture.png"}, {"-o", "a.out", "-o", "b.out", "sheet.png"},
       "-o given twice"},
      {"standard input twice", {"-", "-"}, {"-", "-"}, "standard input (-) can give one picture only"},
  };
  for (const Arguments& a : table) {
    for (const auto& [program, given] : {std::pair{BRELVO_PROGRAM, a.brelvo}, std::pair{BRELVO_READ_PROGRAM, a.read}}) {
      SCOPED_TRACE(std::string(a.what) + " " + program);
      std::vector<std::string> arguments = given;
      if (std::string(program) == BRELVO_PROGRAM) arguments.insert(arguments.begin(), {"--filter", library, "--accept"});
      const ProgramRun run = RunWithUmask027(program, arguments, directory);
      if (a.said[0] == '\0') {
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(directory.has("a.out"));
      } else {
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find(a.said), std::string::npos) << run.err;
      }
      std::filesystem::remove(at("a.out"));
    }
  }
}

// A file name is printed with its control bytes escaped: a name cannot
// colour, move or retitle the user's terminal.
TEST_F(OutputRules, ControlBytesInNamesAreEscapedOnTheTerminal) {
  const std::string name = "x\x1b]0;owned\x07\x1b[2J.png";
  for (const auto& [program, arguments] :
       std::vector<std::pair<const char*, std::vector<std::string>>>{
           {BRELVO_PROGRAM, {name, "--filter", library, "--accept"}}, {BRELVO_READ_PROGRAM, {name}}}) {
    SCOPED_TRACE(program);
    const ProgramRun run = RunWithUmask027(program, arguments, directory);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(run.err.find_first_of("\x1b\x07"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("x\\x1b]0;owned\\x07\\x1b[2J.png"), std::string::npos) << run.err;
  }
}

// What jq makes of json with filter (-e: fails on false or null), one line a
// value; empty when jq refused it.
std::string Jq(const PrivateDirectory& directory, const std::string& json, const std::string& filter) {
  // The report goes through a file, so its text needs no quoting for the shell. The same name is
  // written again by each call. The filter stands between single quotes and so must not contain
  // one.
  WriteWholeFile(directory.file("report.json"), std::vector<std::uint8_t>(json.begin(), json.end()));
  const std::string command = "jq -e -r '" + filter + "' '" + directory.file("report.json") + "' 2>&1";
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
  // Error text from jq lands in out through 2>&1, but a status other than 0 discards it. Callers
  // therefore see either the values or an empty string, which fails their comparison.
  return pclose(pipe) == 0 ? out : std::string();
}

// A name that is not UTF-8 (Latin-1 "é") keeps every --json report valid: the
// name with U+FFFD in place of the byte, and its exact bytes in hexadecimal.
TEST_F(OutputRules, JsonStaysValidWhateverTheNames) {
  // 0xE9 opens a three-byte sequence in UTF-8, and the dot or hyphen that follows here cannot
  // continue it, so the name is not valid UTF-8.
  const std::string latin = "caf\xE9";
  std::filesystem::copy_file(at("picture.png"), at(latin + ".png"));
  ProgramRun run =
      RunWithUmask027(BRELVO_PROGRAM, {latin + ".png", "--json", "--filter", library, "--accept"}, directory);
  ASSERT_EQ(run.status, 0) << run.err;
  // Traced: 636166 is "caf", e9 the odd byte and 2e706e67 ".png". EF BF BD is U+FFFD written in
  // UTF-8.
  EXPECT_EQ(Jq(directory, run.out, ".picture, .picture_hex, .sheet.path, .sheet.path_hex"),
            "caf\xEF\xBF\xBD.png\n636166e92e706e67\ncaf\xEF\xBF\xBD-sheet.png\n"
            "636166e92d73686565742e706e67\n")
      << run.out;

  // Reads the sheet that the run above made, so the order of the two matters. The output's name
  // has a bad byte too, which tests both names in the report.
  run = RunWithUmask027(BRELVO_READ_PROGRAM, {latin + "-sheet.png", "-o", "\xFF.jpg", "--json"}, directory);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Jq(directory, run.out, ".pictures[0].file, .pictures[0].fileHex, .output, .outputHex"),
            "caf\xEF\xBF\xBD-sheet.png\n636166e92d73686565742e706e67\n\xEF\xBF\xBD.jpg\nff2e6a7067\n")
      << run.out;
  // The replacement character belongs to the report alone: on disk the file has the exact byte FF
  // in its name. Its content equals carried.jpg because both sheets were made from the same
  // picture.
  EXPECT_TRUE(ReadWholeFile(at("\xFF.jpg")) == ReadWholeFile(at("carried.jpg")));

  // A UTF-8 name is itself, with nothing beside it.
  std::filesystem::copy_file(at("picture.png"), at("\xE5\x86\x99.png"));
  run = RunWithUmask027(BRELVO_PROGRAM, {"\xE5\x86\x99.png", "--json", "--filter", library, "--accept"}, directory);
  ASSERT_EQ(run.status, 0) << run.err;
  // The filters ask for absence and turn it into true, since with -e a final false would make jq
  // fail and Jq return an empty string.
  EXPECT_EQ(Jq(directory, run.out, ".picture, (has(\"picture_hex\") | not), (.sheet | has(\"path_hex\") | not)"),
            "\xE5\x86\x99.png\ntrue\ntrue\n")
      << run.out;
}

}  // namespace
