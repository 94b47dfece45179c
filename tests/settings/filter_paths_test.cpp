#include <dlfcn.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "portable_calls.h"
#include "settings/filter_paths.h"
#include "state/filter_state.h"
#include "support/scratch_directory.h"
#include "win32.h"

namespace {

// The probe library is copied under this name, so a directory's length fixes
// the module file name's length.
constexpr char kLibraryName[] = "m.so";

// Creates directory/x...x/ so that the result, with its trailing "/", is
// exactly length characters long; empty when that cannot be done.
std::string DirectoryOfLength(const std::string& base, std::size_t length) {
  std::string directory = base + "/";
  while (directory.size() < length) {
    const std::size_t room = length - directory.size();
    // Components of at most 200 characters, never leaving room for a "/" alone.
    std::size_t component = room > 201 ? 200 : room - 1;
    if (room == 202) component = 150;
    if (component == 0) return {};
    directory += std::string(component, 'd') + "/";
  }
  std::error_code error;
  std::filesystem::create_directories(directory, error);
  return error ? std::string() : directory;
}

struct LoadedProbe {
  void* library = nullptr;
  HINSTANCE module = nullptr;
};

LoadedProbe LoadProbeFrom(const std::string& directory) {
  std::error_code error;
  std::filesystem::copy_file(BRELVO_PATH_PROBE, directory + kLibraryName, error);
  if (error) return {};
  LoadedProbe probe;
  probe.library = dlopen((directory + kLibraryName).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (probe.library == nullptr) return {};
  probe.module = ModuleOfAddress(dlsym(probe.library, "BrelvoPathProbe"));
  return probe;
}

struct PathCase {
  std::size_t directoryLength;  // with its trailing "/"
  bool pathsFit;
};

class FilterPathsTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(FilterPathsTest, PathsFollowTheLoadedLibrary) {
  ScratchDirectory base;
  ASSERT_TRUE(base.ok());
  const std::string directory = DirectoryOfLength(base.path(), GetParam().directoryLength);
  ASSERT_EQ(directory.size(), GetParam().directoryLength);
  LoadedProbe probe = LoadProbeFrom(directory);
  ASSERT_NE(probe.module, nullptr);

  // Stale values must not survive a derivation.
  std::memset(filterState.settingsPath, 'x', sizeof filterState.settingsPath);
  std::memset(filterState.tempJpegPath, 'x', sizeof filterState.tempJpegPath);
  DeriveFilterPaths(probe.module);
  dlclose(probe.library);

  if (GetParam().pathsFit) {
    EXPECT_EQ(std::string(filterState.settingsPath), directory + "brelvo.dat");
    EXPECT_EQ(std::string(filterState.tempJpegPath), directory + "TEMP.jpg");
  } else {
    EXPECT_EQ(filterState.settingsPath[0], '\0');
    EXPECT_EQ(filterState.tempJpegPath[0], '\0');
  }
}

// The paths hold what the system takes: PATH_MAX bytes with the zero, so a
// directory of PATH_MAX - 11 characters plus "brelvo.dat" is the longest. The
// lengths around 255 and 260 are where a name buffer of the original's size
// would cut the module's name.
constexpr std::size_t kLongestDirectory = PATH_MAX - sizeof "brelvo.dat";
INSTANTIATE_TEST_SUITE_P(DirectoryLengths, FilterPathsTest,
                         ::testing::Values(PathCase{64, true}, PathCase{249, true}, PathCase{250, true},
                                           PathCase{251, true}, PathCase{256, true}, PathCase{400, true},
                                           PathCase{kLongestDirectory, true}, PathCase{kLongestDirectory + 1, false}),
                         [](const auto& info) { return "Length" + std::to_string(info.param.directoryLength); });

// A host may open the library under a relative name; the paths stay full ones
// that hold after the working directory changes.
TEST(FilterPathsRelativeLoad, GivesFullPaths) {
  ScratchDirectory base;
  ASSERT_TRUE(base.ok());
  const std::string directory = base.path() + "/";
  std::error_code error;
  std::filesystem::copy_file(BRELVO_PATH_PROBE, directory + kLibraryName, error);
  ASSERT_FALSE(error);
  const std::filesystem::path previous = std::filesystem::current_path(error);
  ASSERT_FALSE(error);
  std::filesystem::current_path(base.path(), error);
  ASSERT_FALSE(error);
  void* library = dlopen((std::string("./") + kLibraryName).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library != nullptr) DeriveFilterPaths(ModuleOfAddress(dlsym(library, "BrelvoPathProbe")));
  std::filesystem::current_path(previous, error);
  ASSERT_NE(library, nullptr);
  dlclose(library);
  EXPECT_EQ(std::string(filterState.settingsPath), directory + "brelvo.dat");
  EXPECT_EQ(std::string(filterState.tempJpegPath), directory + "TEMP.jpg");
}

TEST(FilterPathsUnknownModule, GivesEmptyPaths) {
  std::memset(filterState.settingsPath, 'x', sizeof filterState.settingsPath);
  DeriveFilterPaths(nullptr);
  EXPECT_EQ(filterState.settingsPath[0], '\0');
  EXPECT_EQ(filterState.tempJpegPath[0], '\0');
}

}  // namespace
