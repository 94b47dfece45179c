// The file calls beyond the runtime's: the exclusive lock file that keeps two
// processes apart, the rename that replaces a file in one step, and sending a
// file to the disk.
#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "automation_waits.h"
#include "portable_calls.h"
#include "support/free_uid.h"
#include "support/scratch_directory.h"
#include "win32.h"
#include "window_backend.h"

namespace {

void ReportWait(const char* lockPath, void* context) {
  const int pipe = *static_cast<int*>(context);
  (void)write(pipe, lockPath, std::strlen(lockPath));
}

TEST(FileLock, ASecondProcessWaitsUntilTheFirstLetsGoAndIsToldWhenItWaits) {
  ScratchDirectory directory;
  const std::string path = directory.file("brelvo.lck");
  const FileLock held = AcquireFileLock(path.c_str(), nullptr);
  ASSERT_NE(held, kNoFileLock);
  int report[2];
  int done[2];
  ASSERT_EQ(pipe(report), 0);
  ASSERT_EQ(pipe(done), 0);
  const pid_t child = fork();
  if (child == 0) {
    int pipeEnd = report[1];
    AutomationSetLockWaitObserver(ReportWait, &pipeEnd);
    const FileLock lock = AcquireFileLock(path.c_str(), nullptr);
    const char got = lock != kNoFileLock ? 'L' : 'F';
    (void)write(done[1], &got, 1);
    ReleaseFileLock(lock);
    _exit(0);
  }
  close(report[1]);
  close(done[1]);
  // The child tells that it waits, and has not got the lock while ours is held.
  char waited[512] = {};
  ASSERT_GT(read(report[0], waited, sizeof waited - 1), 0);
  EXPECT_EQ(std::string(waited), path);
  ReleaseFileLock(held);
  char got = 0;
  ASSERT_EQ(read(done[0], &got, 1), 1);
  EXPECT_EQ(got, 'L');
  int status = 0;
  waitpid(child, &status, 0);
  close(report[0]);
  close(done[0]);
  EXPECT_TRUE(std::filesystem::exists(path)) << "the lock file stays for the next process";
  // Free again: taken at once, without a wait.
  const FileLock again = AcquireFileLock(path.c_str(), nullptr);
  EXPECT_NE(again, kNoFileLock);
  ReleaseFileLock(again);
}

// While it waits, the back end in use keeps handling its events; here the
// back end itself lets the other lock go after a few turns.
struct WaitingBackend {
  static inline int turns = 0;
  static inline FileLock held = kNoFileLock;
  static void WhileWaiting() {
    if (++turns == 3) ReleaseFileLock(held);
  }
};

TEST(FileLock, WhileItWaitsTheBackEndGoesOnHandlingItsEvents) {
  ScratchDirectory directory;
  const std::string path = directory.file("brelvo.lck");
  WaitingBackend::held = AcquireFileLock(path.c_str(), nullptr);
  ASSERT_NE(WaitingBackend::held, kNoFileLock);
  WindowBackend backend;
  backend.name = "waiting";
  backend.whileWaiting = WaitingBackend::WhileWaiting;
  SelectWindowBackend(&backend);
  const FileLock lock = AcquireFileLock(path.c_str(), nullptr);
  SelectWindowBackend(nullptr);
  EXPECT_NE(lock, kNoFileLock);
  EXPECT_EQ(WaitingBackend::turns, 3);
  ReleaseFileLock(lock);
}

struct LockTry {
  bool locked = false;
  bool folderWritable = false;
  std::string reason;
};

// Tries the lock in a child process, as uid when it is not 0 (with group gid,
// uid's own by default), under umask 077, as a careful user's shell has it.
LockTry TryLockAs(const std::string& path, uid_t uid, gid_t gid = 0) {
  int answer[2];
  if (pipe(answer) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    umask(077);
    if (uid != 0 && (setgroups(0, nullptr) != 0 || setgid(gid != 0 ? gid : uid) != 0 || setuid(uid) != 0)) _exit(125);
    FileLockProblem problem{};
    const FileLock lock = AcquireFileLock(path.c_str(), &problem);
    std::string report = std::string(lock != kNoFileLock ? "L" : "-") + (problem.folderWritable ? "W" : "-") +
                         problem.reason;
    (void)write(answer[1], report.data(), report.size());
    ReleaseFileLock(lock);
    _exit(0);
  }
  close(answer[1]);
  char buffer[256] = {};
  const ssize_t got = read(answer[0], buffer, sizeof buffer - 1);
  close(answer[0]);
  int status = 0;
  waitpid(child, &status, 0);
  LockTry result;
  if (got < 2) return result;
  result.locked = buffer[0] == 'L';
  result.folderWritable = buffer[1] == 'W';
  result.reason = buffer + 2;
  return result;
}

TEST(FileLock, AnythingButARegularFileInItsPlaceIsNoLockAndSaysWhat) {
  ScratchDirectory directory;
  const std::string path = directory.file("brelvo.lck");
  const std::string target = directory.file("notes.txt");
  ASSERT_TRUE(WriteWholeFile(target, {'n', 'o', 't', 'e', 's'}));
  struct Case {
    const char* what;
    void (*plant)(const std::string& path, const std::string& target);
    const char* reason;
  };
  const Case cases[] = {
      {"a directory", [](const std::string& p, const std::string&) { std::filesystem::create_directory(p); },
       "it is a directory"},
      {"a link to a file", [](const std::string& p, const std::string& t) { std::filesystem::create_symlink(t, p); },
       "it is a symbolic link"},
      {"a dangling link",
       [](const std::string& p, const std::string& t) { std::filesystem::create_symlink(t + ".missing", p); },
       "it is a symbolic link"},
      {"a FIFO", [](const std::string& p, const std::string&) { ASSERT_EQ(mkfifo(p.c_str(), 0666), 0); },
       "it is a FIFO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.plant(path, target);
    FileLockProblem problem{};
    EXPECT_EQ(AcquireFileLock(path.c_str(), &problem), kNoFileLock);
    EXPECT_TRUE(problem.folderWritable);
    EXPECT_NE(std::string(problem.reason).find(c.reason), std::string::npos) << problem.reason;
    std::filesystem::remove(path);
  }
  EXPECT_EQ(ReadWholeFile(target), std::vector<std::uint8_t>({'n', 'o', 't', 'e', 's'})) << "the link's file";
  EXPECT_FALSE(std::filesystem::exists(directory.file("notes.txt.missing")));

  FileLockProblem problem{};
  EXPECT_EQ(AcquireFileLock(directory.file("missing/brelvo.lck").c_str(), &problem), kNoFileLock);
  EXPECT_FALSE(problem.folderWritable) << "no folder, nothing to guard";
  EXPECT_EQ(AcquireFileLock("", &problem), kNoFileLock);
  ReleaseFileLock(kNoFileLock);
}

// The lock lets in everyone who may write its folder, whatever the umask of
// the user who made it; one who may not write the folder is not kept out of a
// lock that is there, and meets no refusal where nothing can be written.
TEST(FileLock, EveryoneWhoMayWriteTheFolderMayTakeTheLock) {
  ASSERT_EQ(geteuid(), 0u) << "the test becomes a throwaway user, which takes root";
  const uid_t other = FreeUid();
  ASSERT_NE(other, 0u);
  struct Case {
    mode_t folderMode;
    mode_t lockMode;
  };
  const Case cases[] = {{0755, 0600}, {0770, 0660}, {0777, 0666}, {01777, 0666}, {0730, 0660}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folderMode);
    ScratchDirectory directory;
    const std::string path = directory.file("brelvo.lck");
    ASSERT_EQ(chmod(directory.path().c_str(), c.folderMode), 0);
    const LockTry made = TryLockAs(path, 0);
    EXPECT_TRUE(made.locked) << made.reason;
    struct stat info{};
    ASSERT_EQ(lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, c.lockMode);
  }

  // A folder a group shares: the lock one member makes under umask 077 is
  // taken by another member, where it used to be 0600 and shut them out.
  const uid_t second = other + 1;
  const uid_t third = other + 2;
  ASSERT_EQ(getpwuid(second), nullptr);
  ASSERT_EQ(getpwuid(third), nullptr);
  ScratchDirectory group;
  ASSERT_EQ(chown(group.path().c_str(), 0, other), 0);
  ASSERT_EQ(chmod(group.path().c_str(), 0770), 0);
  const LockTry first = TryLockAs(group.file("brelvo.lck"), second, other);
  EXPECT_TRUE(first.locked) << first.reason;
  const LockTry member = TryLockAs(group.file("brelvo.lck"), third, other);
  EXPECT_TRUE(member.locked) << member.reason;

  // A lock of root's at 0600 in a folder the other user may write: refused,
  // saying whose it is, where the old code went on unlocked.
  ScratchDirectory shared;
  ASSERT_EQ(chmod(shared.path().c_str(), 0777), 0);
  const std::string path = shared.file("brelvo.lck");
  ASSERT_TRUE(WriteWholeFile(path, {}));
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  LockTry refused = TryLockAs(path, other);
  EXPECT_FALSE(refused.locked);
  EXPECT_TRUE(refused.folderWritable);
  EXPECT_NE(refused.reason.find("Permission denied: it belongs to uid 0 with mode 0600"), std::string::npos)
      << refused.reason;
  // Readable is enough: the lock is taken through a descriptor for reading.
  ASSERT_EQ(chmod(path.c_str(), 0644), 0);
  const LockTry reading = TryLockAs(path, other);
  EXPECT_TRUE(reading.locked) << reading.reason;

  // A folder the other user cannot write: nothing to guard, no refusal.
  ScratchDirectory closed;
  ASSERT_EQ(chmod(closed.path().c_str(), 0755), 0);
  const LockTry unguarded = TryLockAs(closed.file("brelvo.lck"), other);
  EXPECT_FALSE(unguarded.locked);
  EXPECT_FALSE(unguarded.folderWritable) << unguarded.reason;
  EXPECT_FALSE(std::filesystem::exists(closed.file("brelvo.lck")));
}

TEST(MoveFile, ReplacesInOneStepOnlyWhenAskedAndNeverADirectory) {
  ScratchDirectory directory;
  const std::string from = directory.file("new");
  const std::string to = directory.file("old");
  ASSERT_TRUE(WriteWholeFile(from, {1, 2, 3}));
  ASSERT_TRUE(WriteWholeFile(to, {9}));
  EXPECT_EQ(MoveFileExA(from.c_str(), to.c_str(), 0), FALSE);
  EXPECT_EQ(ReadWholeFile(to), std::vector<std::uint8_t>({9}));
  EXPECT_EQ(MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH), TRUE);
  EXPECT_EQ(ReadWholeFile(to), std::vector<std::uint8_t>({1, 2, 3}));
  EXPECT_FALSE(std::filesystem::exists(from));

  std::filesystem::create_directory(directory.file("folder"));
  ASSERT_TRUE(WriteWholeFile(from, {4}));
  EXPECT_EQ(MoveFileExA(from.c_str(), directory.file("folder").c_str(), MOVEFILE_REPLACE_EXISTING), FALSE);
  EXPECT_TRUE(std::filesystem::is_directory(directory.file("folder")));
}

TEST(FlushFile, SendsAnOpenFileAndRefusesAClosedOne) {
  ScratchDirectory directory;
  const HFILE file = _lcreat(directory.file("f").c_str(), 0);
  ASSERT_NE(file, HFILE_ERROR);
  ASSERT_EQ(_lwrite(file, "abc", 3), 3u);
  EXPECT_EQ(FlushFileToDisk(file), TRUE);
  EXPECT_EQ(_lclose(file), 0);
  EXPECT_EQ(FlushFileToDisk(file), FALSE);
  EXPECT_EQ(FlushFileToDisk(HFILE_ERROR), FALSE);
}

}  // namespace
