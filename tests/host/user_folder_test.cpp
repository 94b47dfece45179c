// Each user's own filter folder: runs without --filter copy the shipped filter
// there and load the copy, which keeps the user's options; through the real
// program.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "settings/settings_fields.h"
#include "support/brelvo_runs.h"

namespace {

using host_test::Gradient;
using host_test::JsonNumber;
using host_test::JsonText;
using host_test::PrivateDirectory;
using host_test::ProgramRun;
using host_test::RunBrelvo;

// Runs without --filter load the user's own copy of the filter.
class UserFolder : public ::testing::Test {
 protected:
  void SetUp() override { host_test::SavePicture(directory.file("photo.png"), 24, 24, Gradient); }

  ProgramRun Run(std::vector<std::string> arguments, std::vector<std::string> environment) {
    return RunBrelvo(arguments, directory, environment);
  }

  PrivateDirectory directory;
};

TEST_F(UserFolder, TheCopyComesFromTheShippedFilterAndKeepsTheUsersFiles) {
  const std::vector<std::string> environment = {"XDG_DATA_HOME=" + directory.file("data"),
                                                "HOME=" + directory.file("home")};
  const std::string folder = directory.file("data/brelvo");
  const ProgramRun first = Run({"photo.png", "--json", "--ui", "quality=55 level=Q ok"}, environment);
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_TRUE(ReadWholeFile(folder + "/libbrelvo.so") == ReadWholeFile(BRELVO_FILTER_LIBRARY));
  EXPECT_EQ(std::filesystem::file_size(folder + "/" + kSettingsFileName), kSettingsFileSize);
  EXPECT_FALSE(std::filesystem::exists(folder + "/TEMP.jpg"));
  EXPECT_FALSE(std::filesystem::exists(directory.file("home")));
  struct stat status{};
  ASSERT_EQ(stat(folder.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700u);

  // The next run starts from the options the first one kept.
  const ProgramRun second = Run({"photo.png", "--json"}, environment);
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(JsonNumber(second.out, "quality"), 55);
  EXPECT_EQ(JsonText(second.out, "level"), "Q");
}

TEST_F(UserFolder, AStaleOrDamagedCopyIsReplacedAndTheSettingsStay) {
  const std::vector<std::string> environment = {"XDG_DATA_HOME=" + directory.file("data")};
  const std::string copy = directory.file("data/brelvo/libbrelvo.so");
  ASSERT_EQ(Run({"photo.png", "--ui", "quality=44 ok"}, environment).status, 0);
  const std::vector<std::uint8_t> shipped = ReadWholeFile(BRELVO_FILTER_LIBRARY);

  // An older copy, as one left by an earlier release.
  const auto shippedTime = std::filesystem::last_write_time(BRELVO_FILTER_LIBRARY);
  std::filesystem::last_write_time(copy, shippedTime - std::chrono::hours(24));
  const ProgramRun older = Run({"photo.png", "--json"}, environment);
  ASSERT_EQ(older.status, 0) << older.err;
  EXPECT_EQ(std::filesystem::last_write_time(copy), shippedTime);
  EXPECT_EQ(JsonNumber(older.out, "quality"), 44);

  // A copy cut short, with the shipped file's time.
  std::filesystem::resize_file(copy, 4096);
  std::filesystem::last_write_time(copy, shippedTime);
  const ProgramRun cut = Run({"photo.png", "--json"}, environment);
  ASSERT_EQ(cut.status, 0) << cut.err;
  EXPECT_TRUE(ReadWholeFile(copy) == shipped);
  EXPECT_EQ(JsonNumber(cut.out, "quality"), 44);
}

TEST_F(UserFolder, WithoutAnAbsoluteDataHomeTheFolderIsUnderHome) {
  for (const char* dataHome : {"XDG_DATA_HOME=", "XDG_DATA_HOME=relative/data"}) {
    std::filesystem::remove_all(directory.file("home"));
    const ProgramRun run = Run({"photo.png"}, {dataHome, "HOME=" + directory.file("home")});
    ASSERT_EQ(run.status, 0) << dataHome << run.err;
    EXPECT_TRUE(std::filesystem::exists(directory.file("home/.local/share/brelvo/brelvo.dat"))) << dataHome;
    EXPECT_FALSE(std::filesystem::exists(directory.file("relative")));
  }
}

TEST_F(UserFolder, FilterLoadsExactlyTheLibraryItNames) {
  const std::string library = directory.CopyFilterLibrary();
  const ProgramRun run = Run({"photo.png", "--filter", library}, {"XDG_DATA_HOME=" + directory.file("data")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(directory.has(kSettingsFileName));
  EXPECT_FALSE(std::filesystem::exists(directory.file("data")));
}

TEST_F(UserFolder, AFolderThatCannotBeMadeIsRefusedClearly) {
  WriteWholeFile(directory.file("file"), {'x'});
  const ProgramRun run = Run({"photo.png"}, {"XDG_DATA_HOME=" + directory.file("file")});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("cannot make the folder '" + directory.file("file/brelvo") + "'"), std::string::npos)
      << run.err;
  EXPECT_FALSE(directory.has("photo-sheet.png"));
}

}  // namespace
