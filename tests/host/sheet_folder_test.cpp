// Where --beside puts sheets: beside a picture in a folder the user may write,
// and the user's pictures folder as the user's own settings name it otherwise.
// (A folder the user may not write is tried by tests/install as another user.)
#include "host/files/sheet_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "support/scratch_directory.h"

namespace {

// HOME and XDG_CONFIG_HOME for one test, put back afterwards.
class UserFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"HOME", "XDG_CONFIG_HOME"}) {
      const char* value = std::getenv(name);
      saved[name] = value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    }
    setenv("HOME", home.path().c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
  }
  void TearDown() override {
    for (const auto& [name, value] : saved) {
      if (!value) unsetenv(name.c_str());
      else setenv(name.c_str(), value->c_str(), 1);
    }
  }
  void WriteUserDirs(const std::string& config, const std::string& line) {
    std::filesystem::create_directories(config);
    std::ofstream(config + "/user-dirs.dirs") << "# written by the test\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                              << line << "\n";
  }

  ScratchDirectory home;
  std::map<std::string, std::optional<std::string>> saved;
};

TEST_F(UserFolders, ThePicturesFolderIsTheOneTheUserNamedElsePicturesElseHome) {
  EXPECT_EQ(UserPicturesFolder(), home.path()) << "no Pictures folder: the home folder";
  std::filesystem::create_directories(home.file("Pictures"));
  EXPECT_EQ(UserPicturesFolder(), home.file("Pictures"));
  // The user's own name for it, relative to the home folder or absolute.
  std::filesystem::create_directories(home.file("Bilder"));
  WriteUserDirs(home.file(".config"), "XDG_PICTURES_DIR=\"$HOME/Bilder\"");
  EXPECT_EQ(UserPicturesFolder(), home.file("Bilder"));
  WriteUserDirs(home.file("elsewhere"), "XDG_PICTURES_DIR=\"" + home.file("Bilder") + "\"");
  setenv("XDG_CONFIG_HOME", home.file("elsewhere").c_str(), 1);
  EXPECT_EQ(UserPicturesFolder(), home.file("Bilder"));
  // A name for a folder that is not there counts for nothing.
  WriteUserDirs(home.file("elsewhere"), "XDG_PICTURES_DIR=\"$HOME/Missing\"");
  EXPECT_EQ(UserPicturesFolder(), home.file("Pictures"));
}

TEST_F(UserFolders, ASheetGoesBesideItsPictureInAFolderTheUserMayWrite) {
  std::filesystem::create_directories(home.file("album"));
  const std::pair<std::string, std::string> cases[] = {
      {home.file("album/beach.jpg"), home.file("album/beach-sheet.png")},
      {home.file("album/cat.large.png"), home.file("album/cat.large-sheet.png")},
      {"photo.jpg", "photo-sheet.png"},  // the current folder
      {"-", "picture-sheet.png"},        // standard input: the current folder
  };
  for (const auto& [picture, sheet] : cases) EXPECT_EQ(SheetBesidePicture(picture), sheet) << picture;
}

// An earlier sheet, or anything else of the name (a link too), stays: the
// next free number is taken.
TEST_F(UserFolders, AnEarlierSheetIsNeverReplaced) {
  std::filesystem::create_directories(home.file("album"));
  const std::string picture = home.file("album/beach.jpg");
  std::ofstream(home.file("album/beach-sheet.png")) << "first";
  EXPECT_EQ(SheetBesidePicture(picture), home.file("album/beach-sheet-2.png"));
  std::filesystem::create_symlink(home.file("nowhere"), home.file("album/beach-sheet-2.png"));
  EXPECT_EQ(SheetBesidePicture(picture), home.file("album/beach-sheet-3.png"));
}

}  // namespace
