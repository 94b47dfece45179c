// brelvo and brelvo-read write their results by the same rules: one table of
// targets, each tried with both programs. Device nodes are made here with
// mknod, in the test's own folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/brelvo_runs.h"

namespace {

using host_test::PrivateDirectory;
using host_test::ProgramRun;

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

// The table is built once and used for both programs, so a case must not keep state from one run
// to the next. Expected texts leave out the program's own word for its result, which is put in
// front when they are compared.
TEST_F(OutputRules, BothProgramsWriteEveryKindOfTargetAlike) {
  // Stands in where a case has nothing to prepare or to look at. An empty std::function would
  // throw when called, so the field has to hold something.
  const auto nothing = [](const OutputRules&, const Program&) {};
  const std::vector<TargetCase> cases = {
      {"a new file gets 0666 less the umask", nothing, "new.out", "",
       [](const OutputRules& t, const Program& p) {
         EXPECT_TRUE(t.Holds("new.out", p));
         // 0666 with the bits of 027 cleared is 0640: the group loses write, and others lose read
         // and write.
         EXPECT_EQ(t.Mode("new.out") & 0777, 0640u);
       }},
      {"a replaced file keeps its permissions",
       [](const OutputRules& t, const Program&) {
         WriteWholeFile(t.at("old.out"), {'o', 'l', 'd'});
         // 0604 is chosen to differ from the 0640 of a new file, so a replacement that took the
         // default mode would show. chmod sets it whatever umask the test itself runs under.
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
         // The link's text is relative and is resolved from the folder that holds the link, so it
         // means the target.out beside it.
         std::filesystem::create_symlink("target.out", t.at("link.out"));
       },
       "link.out", "",
       [](const OutputRules& t, const Program& p) {
         // is_symlink looks at the link itself. Together with the next check it shows that the
         // bytes went to the target and that the link was not replaced by a regular file.
         EXPECT_TRUE(std::filesystem::is_symlink(t.at("link.out")));
         EXPECT_TRUE(t.Holds("target.out", p));
       }},
      {"a link to a file not made yet",
       [](const OutputRules& t, const Program&) {
         std::filesystem::create_directory(t.at("sub"));
         // The folder exists and the file does not, so the link dangles. The result has to be made
         // at sub/later.out, in another folder than the link's.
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
         // A program that wrote a temporary file and renamed it over the target would leave a
         // regular file here. The node must still be a character device, with the 0666 that
         // MakeDevice gave it.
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
  };
  for (const Program& program : programs) {
    // Read before the first case and compared after each one, so a case that harms the input is
    // named by its own trace and not by a later failure.
    const std::vector<std::uint8_t> input = ReadWholeFile(at(program.input));
    for (const TargetCase& c : cases) {
      SCOPED_TRACE(std::string(program.name) + ": " + c.name);
      c.before(*this, program);
      // The mark @input is needed because the table does not know the program: it becomes
      // picture.png for brelvo and sheet.png for brelvo-read.
      const std::string output = std::string(c.output) == "@input" ? program.input : c.output;
      std::vector<std::string> arguments = {program.input, "-o", output};
      arguments.insert(arguments.end(), program.extra.begin(), program.extra.end());
      const ProgramRun run = RunWithUmask027(program.path, arguments, directory);
      if (c.message[0] == '\0') {
        EXPECT_EQ(run.status, 0) << run.err;
      } else {
        EXPECT_EQ(run.status, 2) << run.err;
        // The program's word completes the text: for brelvo the full device gives "the sheet to
        // 'full': No space left on device", for brelvo-read the same after "the JPEG". A search is
        // used, so other text may stand around it.
        EXPECT_NE(run.err.find(std::string(program.what) + " " + c.message), std::string::npos) << run.err;
      }
      // Has to come before the removal below, which takes away what it looks at.
      c.after(*this, program);
      EXPECT_TRUE(ReadWholeFile(at(program.input)) == input) << "the input is untouched";
      // These are the names that the cases create; a new case must add its own, or the second
      // program would start from the first one's leftovers. remove_all accepts names that do not
      // exist and removes a link rather than its target, so soft.out and hard.out go while the
      // input stays.
      for (const char* made : {"new.out", "old.out", "target.out", "link.out", "to-later.out", "sub", "null", "full",
                               "dir", "hard.out", "soft.out"}) {
        std::filesystem::remove_all(at(made));
      }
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
