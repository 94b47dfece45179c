// What another user or a crash can leave in the filter's folder, met by a
// whole run of brelvo: a lock file that is no file, links in the place of the
// files the filter writes, a FIFO or a cut-short file as the settings.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "host_test_support.h"
#include "program_runs.h"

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
    const ProgramRun run = Run({"picture.png", "--accept", "-o", "sheet.png"});
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("brelvo: Brelvo cannot take the lock " + lock + ": " + c.reason), std::string::npos)
        << run.err;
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

}  // namespace
