// Writing a result file: every kind of target a user can name, as a table of
// what is there before and what must be there after; the checks made before
// any work; and outputs that would land on an input.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/result_file/result_file.h"
#include "support/scratch_directory.h"

namespace {

// Plain text of 18 bytes. The tests that read it back from a pipe, socket or FIFO offer a buffer
// of 18 + 8 bytes, so surplus output makes the comparison fail instead of being cut off unseen.
const std::string kResult = "the result's bytes";

// The directory's entries by name, to show that nothing is left behind.
std::vector<std::string> Entries(const std::string& directory) {
  std::vector<std::string> names;
  std::error_code ignored;
  // With the error code passed in, a directory that cannot be opened gives an empty list instead
  // of an exception. Only the top level is walked, and a link is listed by its own name.
  for (const auto& entry : std::filesystem::directory_iterator(directory, ignored)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory order is unspecified, and the callers compare two such lists element by element.
  std::sort(names.begin(), names.end());
  return names;
}

// Returns void because ASSERT_TRUE needs that. A failed assertion leaves only this helper, and the
// calling test carries on with the failure recorded.
void Put(const std::string& path, const std::string& text) {
  ASSERT_TRUE(WriteWholeFile(path, std::vector<std::uint8_t>(text.begin(), text.end()))) << path;
}

std::string Text(const std::string& path) {
  const std::vector<std::uint8_t> bytes = ReadWholeFile(path);
  return std::string(bytes.begin(), bytes.end());
}

// Device nodes of the test's own, never the system's: the null device takes
// everything, the full one nothing.
bool MakeDevice(const std::string& path, unsigned minor) { return mknod(path.c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0; }

// Gives each test its own directory and a known umask. The members are public because the table's
// functions reach them through a const ResultFile&, which a derived test class could not do with
// protected ones.
class ResultFile : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_TRUE(directory.ok());
    ASSERT_EQ(geteuid(), 0u) << "the device cases need mknod, which needs root";
    // The mask belongs to the whole process, so the old one is kept for TearDown. 027 takes write
    // from the group and everything from others, which makes the mode of a new file predictable.
    previousMask = umask(027);
  }
  void TearDown() override { umask(previousMask); }

  std::string at(const std::string& name) const { return directory.file(name); }

  ScratchDirectory directory;
  mode_t previousMask = 0;
};

// One row of the table below. The reason is looked for as a part of the error message, so a
// fragment such as "no directory '" is enough where a name follows it.
struct TargetCase {
  const char* name;
  std::function<void(const ResultFile&)> before;  // what is there first
  const char* path;                               // relative to the directory
  const char* reason;                             // empty: written
  std::function<void(const ResultFile&)> after;   // what must hold once written
  // Counts only in rows with a reason. When false, the result of the early check is not tested at
  // all, and only the write has to fail.
  bool foundBeforeWriting = true;                 // a full device shows only when written to
};

TEST_F(ResultFile, EachKindOfTargetIsWrittenAsAUnixToolWouldOrRefusedWithItsReason) {
  const auto nothing = [](const ResultFile&) {};
  const std::vector<TargetCase> cases = {
      {"a new file: 0666 less the umask", nothing, "new.jpg", "",
       [](const ResultFile& t) {
         struct stat info {};
         ASSERT_EQ(stat(t.at("new.jpg").c_str(), &info), 0);
         // 0666 with the bits of 027 cleared: 6 stays 6 for the owner, 6 becomes 4 for the group,
         // and 6 becomes 0 for others.
         EXPECT_EQ(info.st_mode & 0777, 0640u);
         EXPECT_EQ(Text(t.at("new.jpg")), kResult);
       }},
      {"a regular file: replaced whole, keeping its permissions",
       [](const ResultFile& t) {
         Put(t.at("old.jpg"), "old");
         // Chosen to differ from the 0640 of a new file. It also has a read bit for others that
         // the umask would clear, so a replacement that merely took the default mode would be
         // noticed. chmod itself ignores the umask.
         chmod(t.at("old.jpg").c_str(), 0604);
       },
       "old.jpg", "",
       [](const ResultFile& t) {
         struct stat info {};
         ASSERT_EQ(stat(t.at("old.jpg").c_str(), &info), 0);
         EXPECT_EQ(info.st_mode & 0777, 0604u);
         EXPECT_EQ(Text(t.at("old.jpg")), kResult);
       }},
      {"a link to a file: followed, and stays a link",
       [](const ResultFile& t) {
         Put(t.at("target.jpg"), "old");
         // The link's text is relative, so it is resolved from the directory holding the link and
         // not from the working directory of the test.
         std::filesystem::create_symlink("target.jpg", t.at("link.jpg"));
       },
       "link.jpg", "",
       [](const ResultFile& t) {
         EXPECT_TRUE(std::filesystem::is_symlink(t.at("link.jpg")));
         // Read through the target's own name, which proves that the bytes went through the link
         // and did not replace it.
         EXPECT_EQ(Text(t.at("target.jpg")), kResult);
       }},
      {"a link to a file not made yet, through a second link",
       [](const ResultFile& t) {
         std::filesystem::create_directory(t.at("sub"));
         std::filesystem::create_symlink("sub/later.jpg", t.at("second.jpg"));
         // The chain is first.jpg, second.jpg, sub/later.jpg. Only the directory at its end
         // exists, so following a single link, or demanding that the final file exist, would fail
         // here.
         std::filesystem::create_symlink("second.jpg", t.at("first.jpg"));
       },
       "first.jpg", "",
       [](const ResultFile& t) {
         EXPECT_TRUE(std::filesystem::is_symlink(t.at("first.jpg")));
         EXPECT_TRUE(std::filesystem::is_symlink(t.at("second.jpg")));
         EXPECT_EQ(Text(t.at("sub/later.jpg")), kResult);
       }},
      {"a null device: written in place, stays the device",
       [](const ResultFile& t) { ASSERT_TRUE(MakeDevice(t.at("null"), 3)); }, "null", "",
       [](const ResultFile& t) {
         struct stat info {};
         ASSERT_EQ(stat(t.at("null").c_str(), &info), 0);
         EXPECT_TRUE(S_ISCHR(info.st_mode));
         // A null device keeps no bytes to read back, so the unchanged device number is the
         // evidence that the node was left in place.
         EXPECT_EQ(info.st_rdev, makedev(1, 3));
       }},
      {"a link to a null device", [](const ResultFile& t) {
         ASSERT_TRUE(MakeDevice(t.at("null"), 3));
         std::filesystem::create_symlink("null", t.at("to-null"));
       },
       "to-null", "",
       [](const ResultFile& t) {
         EXPECT_TRUE(std::filesystem::is_symlink(t.at("to-null")));
         EXPECT_TRUE(std::filesystem::is_character_file(t.at("null")));
       }},
      {"a full device: a failure, and still the device",
       [](const ResultFile& t) { ASSERT_TRUE(MakeDevice(t.at("full"), 7)); }, "full", "No space left on device",
       [](const ResultFile& t) { EXPECT_TRUE(std::filesystem::is_character_file(t.at("full"))); }, false},
      {"a directory", [](const ResultFile& t) { std::filesystem::create_directory(t.at("dir")); }, "dir",
       "it is a directory", nothing},
      {"a link to a directory",
       [](const ResultFile& t) {
         std::filesystem::create_directory(t.at("dir"));
         std::filesystem::create_symlink("dir", t.at("to-dir"));
       },
       "to-dir", "it is a directory", nothing},
      {"a missing directory", nothing, "none/x.jpg", "no directory '", nothing},
      {"a file taken for a directory", [](const ResultFile& t) { Put(t.at("plain"), "x"); }, "plain/x.jpg",
       std::strerror(ENOTDIR), nothing},
      {"a loop of links",
       [](const ResultFile& t) {
         // A link may be made before its target exists, which is what lets the two point at each
         // other.
         std::filesystem::create_symlink("loop-b", t.at("loop-a"));
         std::filesystem::create_symlink("loop-a", t.at("loop-b"));
       },
       "loop-a", std::strerror(ELOOP), nothing},
  };
  for (const TargetCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Rows reuse names such as "null" and "dir", and making a node or link fails if the name is
    // taken, so each row starts from an empty directory.
    std::filesystem::remove_all(directory.path());
    std::filesystem::create_directory(directory.path());
    c.before(*this);
    // Taken after the preparation, so the row's own files count as already there.
    const std::vector<std::string> entriesBefore = Entries(directory.path());
    const std::string path = at(c.path);
    std::string checkError;
    std::string error;
    const int checked = CheckResultTarget(path, "the JPEG", checkError);
    // Called even when the check has refused the path: the write must refuse by itself and not
    // rely on the caller having checked first.
    const int written = WriteResultFile(path, kResult.data(), kResult.size(), "the JPEG", error);
    if (c.reason[0] == '\0') {
      EXPECT_EQ(checked, 1) << checkError;
      EXPECT_EQ(written, 1) << error;
    } else {
      EXPECT_EQ(written, 0);
      // The message is built from the caller's label and the path as given, not as resolved. For
      // the link "to-dir" it must name to-dir, not dir.
      EXPECT_NE(error.find("cannot write the JPEG to '" + path + "': "), std::string::npos) << error;
      EXPECT_NE(error.find(c.reason), std::string::npos) << error;
      if (c.foundBeforeWriting) {
        EXPECT_EQ(checked, 0);
        EXPECT_NE(checkError.find(c.reason), std::string::npos) << checkError;
      }
      // Compares names only: it catches a leftover temporary file as well as a target that has
      // vanished.
      EXPECT_EQ(Entries(directory.path()), entriesBefore) << "nothing is left behind";
    }
    // Runs for refused rows too; the full device needs it to show that the failed write left the
    // node alone.
    c.after(*this);
  }
}

// /dev/stdout with standard output on a pipe or a socket: the link leads to
// "pipe:[N]", which is no path; the bytes go to standard output itself.
TEST_F(ResultFile, APathBackToStandardOutputWritesThere) {
  for (const bool socket : {false, true}) {
    SCOPED_TRACE(socket ? "socket" : "pipe");
    int ends[2];
    // Index 1 is the writing end of a pipe. Either end of a socket pair works both ways, so the
    // same indices serve for both rounds.
    ASSERT_EQ(socket ? socketpair(AF_UNIX, SOCK_STREAM, 0, ends) : pipe(ends), 0);
    const int savedOutput = dup(STDOUT_FILENO);
    ASSERT_GE(savedOutput, 0);
    ASSERT_GE(dup2(ends[1], STDOUT_FILENO), 0);
    std::string checkError;
    std::string error;
    // While descriptor 1 is redirected, results are only stored. A failure reported here would
    // print into the pipe and mix with the bytes under test.
    const int checked = CheckResultTarget("/dev/stdout", "the sheet", checkError);
    const int written = WriteResultFile("/dev/stdout", kResult.data(), kResult.size(), "the sheet", error);
    dup2(savedOutput, STDOUT_FILENO);
    close(savedOutput);
    // Together with the restored descriptor 1 this drops the test's last writing ends, so if
    // nothing was written the read returns 0 instead of blocking for ever.
    close(ends[1]);
    std::string received(kResult.size() + 8, '\0');
    const ssize_t got = read(ends[0], received.data(), received.size());
    close(ends[0]);
    EXPECT_EQ(checked, 1) << checkError;
    ASSERT_EQ(written, 1) << error;
    ASSERT_GT(got, 0);
    received.resize(static_cast<std::size_t>(got));
    EXPECT_EQ(received, kResult);
  }
}

TEST_F(ResultFile, AFifoIsWrittenInPlace) {
  ASSERT_EQ(mkfifo(at("fifo").c_str(), 0600), 0);
  // Opened first and without blocking: a blocking open would wait for a writer, and a writer in
  // turn needs a reader. The 18 bytes fit in the FIFO's buffer, so one thread can write and then
  // read.
  const int reader = open(at("fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  std::string error;
  EXPECT_EQ(WriteResultFile(at("fifo"), kResult.data(), kResult.size(), "the JPEG", error), 1) << error;
  std::string received(kResult.size() + 8, '\0');
  const ssize_t got = read(reader, received.data(), received.size());
  close(reader);
  ASSERT_GT(got, 0);
  received.resize(static_cast<std::size_t>(got));
  EXPECT_EQ(received, kResult);
  // A file renamed over the path would have turned it into a regular file.
  EXPECT_EQ(std::filesystem::status(at("fifo")).type(), std::filesystem::file_type::fifo);
}

TEST_F(ResultFile, AnOutputThatIsAnInputIsFoundWhateverItsName) {
  Put(at("picture.png"), "picture");
  Put(at("other.png"), "other");
  // A second name for the same inode: no comparison of resolved paths can reveal it, only the
  // file's identity.
  std::filesystem::create_hard_link(at("picture.png"), at("hard.png"));
  std::filesystem::create_symlink("picture.png", at("soft.png"));
  std::filesystem::create_directory(at("sub"));
  // Resolved from sub, this leads to missing.png in the top directory, a file that is never made.
  std::filesystem::create_symlink("../missing.png", at("sub/to-missing.png"));
  struct Case {
    std::string output;
    std::string input;
    bool replaces;
  };
  const std::string top = directory.path();
  const std::vector<Case> cases = {
      {top + "/picture.png", top + "/picture.png", true},
      {top + "/./picture.png", top + "/picture.png", true},
      {top + "/sub/../picture.png", top + "/picture.png", true},
      {top + "/hard.png", top + "/picture.png", true},
      {top + "/soft.png", top + "/picture.png", true},
      {top + "/picture.png", top + "/soft.png", true},
      // Neither there yet: the same place once links are followed.
      {top + "/missing.png", top + "/sub/../missing.png", true},
      {top + "/sub/to-missing.png", top + "/missing.png", true},
      {top + "/other.png", top + "/picture.png", false},
      {top + "/missing.png", top + "/picture.png", false},
      {"-", "-", false},
      {"-", top + "/picture.png", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output + " <- " + c.input);
    EXPECT_EQ(ResultWouldReplaceInput(c.output, c.input), c.replaces);
  }

  // Standard output that is the picture's own file, as with ">> picture.png".
  const int savedOutput = dup(STDOUT_FILENO);
  // Opened without truncation, so the picture's contents survive the redirection.
  const int appended = open(at("picture.png").c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(appended, 0);
  dup2(appended, STDOUT_FILENO);
  // Kept in a variable until standard output is restored, as a failure printed now would be
  // appended to the picture.
  const bool viaStandardOutput = ResultWouldReplaceInput("-", at("picture.png"));
  dup2(savedOutput, STDOUT_FILENO);
  close(savedOutput);
  close(appended);
  EXPECT_TRUE(viaStandardOutput);
}

TEST_F(ResultFile, EveryOutputOfACallIsCheckedAgainstEveryInput) {
  Put(at("x.png"), "x");
  // Outputs and inputs pair up by index: output 0 is the sheet of input 0. A clash may cross the
  // pairs, as when output 0 is the same path as input 1.
  struct Case {
    std::vector<std::string> outputs;
    std::vector<std::string> inputs;
    const char* message;  // empty: allowed
  };
  const std::string x = at("x.png");
  const std::string sheetOfX = at("x-sheet.png");
  const std::vector<Case> cases = {
      {{sheetOfX}, {x}, ""},
      {{x}, {x}, "the sheet would overwrite the picture: '"},
      // The second picture is the first one's sheet: there or not yet.
      {{sheetOfX, at("x-sheet-sheet.png")}, {x, sheetOfX},
       "the sheet of '"},
      {{at("a-sheet.png"), at("b-sheet.png")}, {at("b.png"), at("a-sheet.png")}, "would overwrite the picture '"},
      {{at("a-sheet.png"), at("b-sheet.png")}, {at("a.png"), at("b.png")}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outputs.front());
    std::string error;
    const int allowed = CheckNoResultReplacesAnInput(c.outputs, c.inputs, "the sheet", "picture", error);
    // A single picture clashing with itself gets a shorter message than a clash within a list,
    // which also names the picture whose sheet is at fault.
    if (c.message[0] == '\0') {
      EXPECT_EQ(allowed, 1) << error;
    } else {
      EXPECT_EQ(allowed, 0);
      EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
  }
  // The loop met this clash while the file did not exist; now it does, and the answer must be the
  // same. The whole message is compared this time: output 0 lands on input 1, so it names x as the
  // source and sheetOfX as the victim.
  Put(sheetOfX, "the second picture");
  std::string error;
  EXPECT_EQ(CheckNoResultReplacesAnInput({sheetOfX, at("x-sheet-sheet.png")}, {x, sheetOfX}, "the sheet", "picture", error), 0);
  EXPECT_EQ(error, "the sheet of '" + x + "' would overwrite the picture '" + sheetOfX + "'");
}

}  // namespace
