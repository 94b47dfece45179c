// What another user or a crash can leave in the filter's folder, met by a
// whole run of brelvo: a lock file that is no file, links in the place of the
// files the filter writes, a FIFO or a cut-short file as the settings.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "program_runs.h"
#include "support/brelvo_runs.h"
#include "support/free_uid.h"

namespace {

using host_test::PrivateDirectory;
using host_test::ProgramRun;

class PlantedFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(directory.ok());
    library = directory.CopyFilterLibrary();
    host_test::SavePicture(directory.file("picture.png"), 40, 30, host_test::Gradient);
  }

  ProgramRun Run(std::vector<std::string> arguments) {
    arguments.insert(arguments.end(), {"--filter", library});
    return host_test::RunBrelvo(arguments, directory);
  }

  PrivateDirectory directory;
  std::string library;
};

// Where the lock cannot be taken in a folder that can be written, the run is
// refused with the reason and nothing is exported; it used to go on unlocked.
TEST_F(PlantedFiles, ALockThatCannotBeTakenRefusesTheRunWithTheReason) {
  struct Case {
    const char* what;
    void (*plant)(const std::string& lock);
    const char* reason;
  };
  const Case cases[] = {
      {"a directory", [](const std::string& lock) { std::filesystem::create_directory(lock); },
       "it is a directory, not a lock file"},
      {"a link", [](const std::string& lock) { std::filesystem::create_symlink("/etc/passwd", lock); },
       "it is a symbolic link, not a lock file"},
      {"a FIFO", [](const std::string& lock) { ASSERT_EQ(mkfifo(lock.c_str(), 0666), 0); }, "it is a FIFO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string lock = directory.file("brelvo.lck");
    c.plant(lock);
    const ProgramRun run = Run({"picture.png", "--accept", "-o", "sheet.png", "--json"});
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("brelvo: Brelvo cannot take the lock " + lock + ": " + c.reason), std::string::npos)
        << run.err;
    // --json names the folder as the user knows it too, not as the run reaches it.
    EXPECT_NE(host_test::JsonText(run.out, "message").find("Brelvo cannot take the lock " + lock + ": "),
              std::string::npos)
        << run.out;
    EXPECT_EQ((run.out + run.err).find("/proc/self/fd"), std::string::npos) << run.out << run.err;
    EXPECT_NE(run.err.find("nothing was exported"), std::string::npos) << run.err;
    EXPECT_FALSE(directory.has("sheet.png"));
    EXPECT_FALSE(directory.has("brelvo.dat")) << "nothing saved";
    EXPECT_FALSE(directory.has("TEMP.jpg"));
    std::filesystem::remove(lock);
  }
  // With the lock free again, the same run makes its sheet.
  const ProgramRun run = Run({"picture.png", "--accept", "-o", "sheet.png"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(directory.has("sheet.png"));
}

// The settings file as a crash or another user leaves it: the run goes on
// from the defaults and says what it found; it used to load zeros without a
// word ("needs 55 symbols"), or hang for good on a FIFO.
TEST_F(PlantedFiles, ASettingsFileCutShortOrNotAFileIsToldAndTheDefaultsFillIn) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;  // the file's bytes; a FIFO when fifo
    bool fifo;
    const char* notice;
    const char* summary;
  };
  const Case cases[] = {
      {"empty", {}, false, "brelvo.dat was empty (0 of 65568 bytes); the options it does not hold took their defaults",
       "version 10-L"},
      {"8 bytes", {40, 0, 0, 0, 1, 0, 0, 0}, false,
       "brelvo.dat was cut short (8 of 65568 bytes); the options it does not hold took their defaults",
       "at quality 40"},
      {"a FIFO", {}, true, "brelvo.dat is not a regular file; the filter did not read it and used the defaults",
       "at quality 80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string settings = directory.file("brelvo.dat");
    if (c.fifo) {
      ASSERT_EQ(mkfifo(settings.c_str(), 0666), 0);
    } else {
      WriteWholeFile(settings, c.bytes);
    }
    const ProgramRun run = Run({"picture.png", "--accept", "-o", "sheet.png"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("brelvo: " + directory.path() + "/" + c.notice), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.summary), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("version 10-L"), std::string::npos) << run.err;
    std::string why;
    EXPECT_TRUE(host_test::SettingsFileValid(settings, why)) << why;
    std::filesystem::remove(settings);
    std::filesystem::remove(directory.file("sheet.png"));
  }
}

// Links planted where the filter writes its files redirect nothing: the file
// a link names stays as it was, and the run makes its own files new.
TEST_F(PlantedFiles, LinksInThePlaceOfTheFilesTheFilterWritesRedirectNothing) {
  const std::string notes = directory.file("notes.txt");
  const std::vector<std::uint8_t> noteBytes = {'m', 'y', ' ', 'n', 'o', 't', 'e', 's'};
  for (const char* name : {"brelvo.tmp", "TEMP.jpg"}) {
    SCOPED_TRACE(name);
    WriteWholeFile(notes, noteBytes);
    std::filesystem::create_symlink(notes, directory.file(name));
    const ProgramRun run = Run({"picture.png", "--accept", "-o", "sheet.png"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadWholeFile(notes), noteBytes);
    EXPECT_FALSE(std::filesystem::is_symlink(directory.file(name)));
    EXPECT_TRUE(directory.has("sheet.png"));
    std::filesystem::remove(directory.file(name));
    std::filesystem::remove(directory.file("sheet.png"));
  }
}

// In a folder shared with others, another member renames a JPEG of his onto
// TEMP.jpg again and again while runs export: a run's sheet carries its own
// JPEG or the run writes none, never a sheet of his JPEG reported as hers.
TEST_F(PlantedFiles, AJpegRenamedOntoTheTemporaryOneNeverReachesTheSheet) {
  const ProgramRun clean = Run({"picture.png", "--json", "-o", "sheet.png"});
  ASSERT_EQ(clean.status, 0) << clean.err;
  const long long ownWidth = host_test::JsonNumber(clean.out, "width");
  // Some symbols more than the picture's own JPEG needs, within a sheet's 16.
  std::vector<std::uint8_t> his(static_cast<std::size_t>(host_test::JsonNumber(clean.out, "jpeg_bytes")) + 1200);
  for (std::size_t i = 0; i < his.size(); ++i) his[i] = static_cast<std::uint8_t>(i * 131 + (i >> 7));
  WriteWholeFile(directory.file("his.jpg"), his);
  const std::string temp = directory.file("TEMP.jpg");
  const pid_t swapper = fork();
  if (swapper == 0) {
    const std::string next = directory.file("his.next");
    for (;;) {
      (void)link(directory.file("his.jpg").c_str(), next.c_str());
      (void)rename(next.c_str(), temp.c_str());
    }
  }
  ASSERT_GT(swapper, 0);
  int own = 0;
  int foreign = 0;
  for (int run = 0; run < 150; ++run) {
    const ProgramRun result = Run({"picture.png", "--json", "-o", "sheet.png"});
    if (result.status != 0) continue;
    (host_test::JsonNumber(result.out, "width") == ownWidth ? own : foreign) += 1;
  }
  kill(swapper, SIGKILL);
  waitpid(swapper, nullptr, 0);
  EXPECT_EQ(foreign, 0) << "sheets of his JPEG, beside " << own << " of her own";
  std::printf("%d of 150 runs wrote their own sheet\n", own);
}

// What a run that a signal ends leaves in the shared folder: SIGINT and
// SIGTERM end it cleanly, with neither the temporary JPEG (the picture itself)
// nor the settings record nor a half-written sheet left; what SIGKILL leaves,
// the next run removes. The signals come at moments spread over whole runs.
TEST_F(PlantedFiles, RunsEndedBySignalsLeaveNothingBehindForLong) {
  host_test::SavePicture(directory.file("big.png"), 320, 240, host_test::Gradient);
  const auto leftovers = [this] {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(directory.path())) {
      const std::string name = entry.path().filename().string();
      if (name == "TEMP.jpg" || name == "brelvo.tmp" || name.rfind("sheet.png.", 0) == 0) found.push_back(name);
    }
    return found;
  };
  const std::vector<std::string> arguments = {"big.png", "--ui", "quality=90 ok", "-o", "sheet.png", "--filter",
                                              library};
  int killed = 0;
  for (const int signalNumber : {SIGINT, SIGTERM, SIGKILL}) {
    for (int turn = 0; turn < 40; ++turn) {
      SCOPED_TRACE(std::to_string(signalNumber) + " at turn " + std::to_string(turn));
      const host_test::StartedProgram started = host_test::StartProgram(BRELVO_PROGRAM, arguments, directory);
      ASSERT_GT(started.pid, 0);
      usleep(static_cast<useconds_t>(turn * 200));
      kill(started.pid, signalNumber);
      killed += host_test::FinishProgram(started).status == -1 ? 1 : 0;
      if (signalNumber == SIGKILL) {
        // The next run, also of another picture, takes what the killed one left.
        ASSERT_EQ(Run({"picture.png", "--accept", "-o", "other.png"}).status, 0);
      }
      EXPECT_EQ(leftovers(), std::vector<std::string>{});
    }
  }
  EXPECT_GT(killed, 0) << "runs were ended by the signal, not finished first";
}

// In a folder a group shares, the options one member saves under a private
// umask stay readable by the others, as the lock is; a settings file this user
// cannot read after all is told, not silently replaced by the defaults.
TEST_F(PlantedFiles, OptionsSavedInAGroupFolderStayTheGroupsOrTheRunSaysWhy) {
  ASSERT_EQ(geteuid(), 0u) << "runs as another user need root";
  ASSERT_EQ(chmod(directory.path().c_str(), 02775), 0);
  const ProgramRun saved = host_test::RunBrelvo({"picture.png", "--ui", "quality=33 ok", "-o", "sheet.png", "--filter",
                                                 library},
                                                directory, {.umaskBits = 077});
  ASSERT_EQ(saved.status, 0) << saved.err;
  struct stat settings{};
  ASSERT_EQ(stat(directory.file("brelvo.dat").c_str(), &settings), 0);
  EXPECT_EQ(settings.st_mode & 0777, 0640u);

  ASSERT_EQ(chmod(directory.file("brelvo.dat").c_str(), 0600), 0);
  ASSERT_EQ(chmod(directory.path().c_str(), 0777), 0);
  for (const char* name : {"picture.png", "brelvo.lck"}) chmod(directory.file(name).c_str(), 0666);
  // Read by the other user; one that others could write is not loaded.
  chmod(directory.file("libbrelvo.so").c_str(), 0644);
  const uid_t other = FreeUid();
  const ProgramRun refused = host_test::RunBrelvo({"picture.png", "--json", "-o", "other.png", "--filter", library},
                                                  directory, {.user = other, .group = other});
  ASSERT_EQ(chmod(directory.path().c_str(), 0700), 0);
  EXPECT_EQ(refused.status, 0) << refused.err;
  EXPECT_NE(refused.err.find("brelvo.dat cannot be read by this user (it belongs to uid 0 with mode 0600); the filter "
                             "used the defaults"),
            std::string::npos)
      << refused.err;
  EXPECT_EQ(host_test::JsonNumber(refused.out, "quality"), 80);
}

// Why nothing could be written is named for what it is: a directory in the
// temporary JPEG's place, and a disk (here a file size limit) with room for a
// JPEG but not for the settings file, which is larger.
TEST_F(PlantedFiles, WhatKeepsTheFilterFromWritingIsNamed) {
  std::filesystem::create_directory(directory.file("TEMP.jpg"));
  const ProgramRun blocked = Run({"picture.png", "--accept", "-o", "sheet.png"});
  EXPECT_EQ(blocked.status, 1) << blocked.err;
  EXPECT_NE(blocked.err.find(directory.file("TEMP.jpg") + " is a directory, which the filter cannot write its file "
                                                           "over: remove it"),
            std::string::npos)
      << blocked.err;
  std::filesystem::remove(directory.file("TEMP.jpg"));

  const ProgramRun limited = host_test::RunBrelvo({"picture.png", "--accept", "-o", "sheet.png", "--filter", library},
                                                  directory, {.fileSizeLimit = 65540});
  EXPECT_NE(limited.err.find("the options could not be saved to " + directory.file("brelvo.dat") + ": File too large"),
            std::string::npos)
      << limited.err;
}

}  // namespace
