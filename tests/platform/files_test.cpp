// The file calls beyond the runtime's: the exclusive lock file that keeps two
// processes apart, the rename that replaces a file in one step, and sending a
// file to the disk.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "automation_waits.h"
#include "portable_calls.h"
#include "settings/test_directory.h"
#include "win32.h"

namespace {

void ReportWait(const char* lockPath, void* context) {
  const int pipe = *static_cast<int*>(context);
  (void)write(pipe, lockPath, std::strlen(lockPath));
}

TEST(FileLock, ASecondProcessWaitsUntilTheFirstLetsGoAndIsToldWhenItWaits) {
  TestDirectory directory;
  const std::string path = directory.file("brelvo.lck");
  const FileLock held = AcquireFileLock(path.c_str());
  ASSERT_NE(held, kNoFileLock);
  int report[2];
  int done[2];
  ASSERT_EQ(pipe(report), 0);
  ASSERT_EQ(pipe(done), 0);
  const pid_t child = fork();
  if (child == 0) {
    int pipeEnd = report[1];
    AutomationSetLockWaitObserver(ReportWait, &pipeEnd);
    const FileLock lock = AcquireFileLock(path.c_str());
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
  const FileLock again = AcquireFileLock(path.c_str());
  EXPECT_NE(again, kNoFileLock);
  ReleaseFileLock(again);
}

TEST(FileLock, NoLockWhereNoLockFileCanBeOpened) {
  TestDirectory directory;
  EXPECT_EQ(AcquireFileLock(directory.file("missing/brelvo.lck").c_str()), kNoFileLock);
  EXPECT_EQ(AcquireFileLock(directory.path().c_str()), kNoFileLock) << "a directory is no lock file";
  EXPECT_EQ(AcquireFileLock(""), kNoFileLock);
  ReleaseFileLock(kNoFileLock);
}

TEST(MoveFile, ReplacesInOneStepOnlyWhenAskedAndNeverADirectory) {
  TestDirectory directory;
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
  TestDirectory directory;
  const HFILE file = _lcreat(directory.file("f").c_str(), 0);
  ASSERT_NE(file, HFILE_ERROR);
  ASSERT_EQ(_lwrite(file, "abc", 3), 3u);
  EXPECT_EQ(FlushFileToDisk(file), TRUE);
  EXPECT_EQ(_lclose(file), 0);
  EXPECT_EQ(FlushFileToDisk(file), FALSE);
  EXPECT_EQ(FlushFileToDisk(HFILE_ERROR), FALSE);
}

}  // namespace
