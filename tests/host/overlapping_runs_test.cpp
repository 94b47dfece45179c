// Many brelvo runs at once with one filter library, and runs that meet what
// earlier runs left: every sheet carries its own picture, the settings file
// stays whole, and a run without a sheet says why.
#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "program_runs.h"
#include "support/brelvo_runs.h"

namespace {

using host_test::FinishProgram;
using host_test::PrivateDirectory;
using host_test::ProgramRun;
using host_test::ProgramSetup;
using host_test::RunBrelvo;
using host_test::StartBrelvo;
using host_test::StartedProgram;

// Picture i: its own size and colours, small so that a round stays quick.
struct Picture {
  std::string name;
  int width;
  int height;
  int quality;
};

Picture MakePicture(const PrivateDirectory& directory, int i) {
  Picture picture{"p" + std::to_string(i) + ".png", 12 + i, 9 + (i * 5) % 13, 40 + i};
  host_test::SavePicture(directory.file(picture.name), picture.width, picture.height, [i](int x, int y) {
    return static_cast<std::uint32_t>((x * 9 + i * 31) & 0xFF) << 24 |
           static_cast<std::uint32_t>((y * 13 + i * 17) & 0xFF) << 16 | static_cast<std::uint32_t>((i * 40) & 0xFF) << 8 |
           0xFFu;
  });
  return picture;
}

std::vector<std::string> Arguments(const Picture& picture, const std::string& sheet, const std::string& library) {
  return {picture.name, "-o", sheet, "--filter", library, "--ui", "quality=" + std::to_string(picture.quality) + " ok"};
}

class OverlappingRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(directory.ok());
    library = directory.CopyFilterLibrary();
  }

  // The JPEG of each picture from a run of its own, with a library of its own.
  std::vector<std::vector<std::uint8_t>> SingleRunJpegs(const std::vector<Picture>& pictures) {
    PrivateDirectory alone;
    const std::string aloneLibrary = alone.CopyFilterLibrary();
    std::vector<std::vector<std::uint8_t>> jpegs;
    for (const Picture& picture : pictures) {
      std::filesystem::copy_file(directory.file(picture.name), alone.file(picture.name));
      const ProgramRun run = RunBrelvo(Arguments(picture, "alone.png", aloneLibrary), alone);
      EXPECT_EQ(run.status, 0) << run.out << run.err;
      jpegs.push_back(host_test::JpegOnSheet(alone.file("alone.png")));
      EXPECT_FALSE(jpegs.back().empty()) << picture.name;
    }
    return jpegs;
  }

  // Starts the first runs of the pictures all at once, run i making si.png
  // from picture i with filterLibrary; setupOf, when given, sets run i up.
  std::vector<StartedProgram> StartAtOnce(const std::vector<Picture>& pictures, int runs,
                                          const std::string& filterLibrary,
                                          const std::function<void(int, ProgramSetup&)>& setupOf = nullptr) {
    std::vector<StartedProgram> started;
    for (int i = 0; i < runs; ++i) {
      ProgramSetup setup;
      setup.tag = "r" + std::to_string(i);
      if (setupOf) setupOf(i, setup);
      started.push_back(
          StartBrelvo(Arguments(pictures[i], "s" + std::to_string(i) + ".png", filterLibrary), directory, setup));
    }
    return started;
  }

  PrivateDirectory directory;
  std::string library;
};

TEST_F(OverlappingRuns, EveryRunAtOnceCarriesItsOwnPictureAndTheSettingsStayWhole) {
  std::vector<Picture> pictures;
  for (int i = 0; i < 32; ++i) pictures.push_back(MakePicture(directory, i));
  const std::vector<std::vector<std::uint8_t>> expected = SingleRunJpegs(pictures);

  for (const int runs : {8, 32}) {
    SCOPED_TRACE(std::to_string(runs) + " runs at once");
    const std::vector<StartedProgram> started = StartAtOnce(pictures, runs, library);
    for (int i = 0; i < runs; ++i) {
      SCOPED_TRACE(pictures[i].name);
      const ProgramRun run = FinishProgram(started[i]);
      // The runs take turns: each one waits for the lock, none gives up.
      ASSERT_EQ(run.status, 0) << run.out << run.err;
      const std::string sheet = directory.file("s" + std::to_string(i) + ".png");
      const std::vector<std::uint8_t> jpeg = host_test::JpegOnSheet(sheet);
      ASSERT_FALSE(jpeg.empty());
      EXPECT_EQ(host_test::DecodedSize(jpeg), std::make_pair(pictures[i].width, pictures[i].height));
      EXPECT_TRUE(jpeg == expected[static_cast<std::size_t>(i)]) << "the sheet carries another JPEG";
      std::filesystem::remove(sheet);
    }
    std::string why;
    EXPECT_TRUE(host_test::SettingsFileValid(directory.file(kSettingsFileName), why)) << why;
    EXPECT_FALSE(directory.has("TEMP.jpg"));
    EXPECT_FALSE(directory.has("brelvo.tmp"));
  }
}

// A run that was killed left its JPEG in a directory that the user of the runs
// to come cannot write: no run hands it out, each says why it made no sheet.
TEST_F(OverlappingRuns, AStaleJpegInADirectoryTheUserCannotWriteIsNeverExported) {
  std::vector<Picture> pictures;
  for (int i = 0; i < 32; ++i) pictures.push_back(MakePicture(directory, i));
  const std::vector<std::vector<std::uint8_t>> expected = SingleRunJpegs({pictures[0]});
  ASSERT_FALSE(expected[0].empty());

  // The filter's directory: the library, a stale JPEG and settings, not ours to write.
  const std::string filterDirectory = directory.file("filter");
  std::filesystem::create_directory(filterDirectory);
  std::filesystem::copy_file(library, filterDirectory + "/libbrelvo.so");
  WriteWholeFile(filterDirectory + "/TEMP.jpg", expected[0]);
  ASSERT_EQ(chmod((filterDirectory + "/TEMP.jpg").c_str(), 0444), 0);
  std::vector<std::uint8_t> settings(kSettingsFileSize, 0);
  const std::int32_t fields[8] = {80, 2, 0, 0, 0, 9, 0, 0};
  std::memcpy(settings.data(), fields, sizeof fields);
  WriteWholeFile(filterDirectory + "/" + kSettingsFileName, settings);
  // The runs' own directory must stay theirs to write: their sheets go there.
  ASSERT_EQ(chmod(directory.path().c_str(), 0777), 0);
  ASSERT_EQ(chmod(filterDirectory.c_str(), 0555), 0);

  for (const int runs : {8, 32}) {
    SCOPED_TRACE(std::to_string(runs) + " runs at once");
    const std::vector<StartedProgram> started =
        StartAtOnce(pictures, runs, filterDirectory + "/libbrelvo.so", [](int, ProgramSetup& setup) {
          setup.user = host_test::kUnprivilegedUser;
          setup.group = host_test::kUnprivilegedGroup;
        });
    for (int i = 0; i < runs; ++i) {
      SCOPED_TRACE(pictures[i].name);
      const ProgramRun run = FinishProgram(started[i]);
      ASSERT_NE(run.status, 125) << "could not become an unprivileged user";
      EXPECT_EQ(run.status, 1) << run.out << run.err;
      EXPECT_NE(run.err.find("the JPEG could not be written to " + filterDirectory + "/TEMP.jpg: Permission denied"),
                std::string::npos)
          << run.err;
      EXPECT_NE(run.err.find("the options could not be saved to " + filterDirectory + "/" + kSettingsFileName),
                std::string::npos)
          << run.err;
      EXPECT_FALSE(directory.has("s" + std::to_string(i) + ".png"));
    }
  }
  EXPECT_TRUE(ReadWholeFile(filterDirectory + "/TEMP.jpg") == expected[0]);
  EXPECT_TRUE(ReadWholeFile(filterDirectory + "/" + kSettingsFileName) == settings);
  chmod(filterDirectory.c_str(), 0755);
}

// Two users share a folder through their group, each with umask 077: the
// lock the first one makes lets the other in, so their runs take turns. It
// used to be made 0600, and the other user's runs went on unlocked and
// exported each other's pictures.
TEST_F(OverlappingRuns, RunsOfTwoUsersOfAGroupThatSharesTheFolderTakeTurns) {
  ASSERT_TRUE(host_test::RunningAsRoot()) << "the runs are made as throwaway users, which takes root";
  uid_t first = 0;
  for (uid_t uid = 61020; uid < 61100 && first == 0; ++uid) {
    if (getpwuid(uid) == nullptr && getpwuid(uid + 1) == nullptr && getgrgid(uid + 2) == nullptr) first = uid;
  }
  ASSERT_NE(first, 0u) << "no free uids";
  const uid_t users[2] = {first, first + 1};
  const gid_t group = first + 2;
  std::vector<Picture> pictures;
  for (int i = 0; i < 16; ++i) pictures.push_back(MakePicture(directory, i));
  const std::vector<std::vector<std::uint8_t>> expected = SingleRunJpegs(pictures);

  const std::string shared = directory.file("shared");
  std::filesystem::create_directory(shared);
  std::filesystem::copy_file(library, shared + "/libbrelvo.so");
  ASSERT_EQ(chown(shared.c_str(), 0, group), 0);
  ASSERT_EQ(chmod(shared.c_str(), 0770), 0);
  ASSERT_EQ(chmod(directory.path().c_str(), 0777), 0);
  // The first user's run makes the lock, alone.
  ProgramSetup alone;
  alone.user = users[0];
  alone.group = group;
  alone.umaskBits = 077;
  alone.tag = "first";
  const ProgramRun made = RunBrelvo(Arguments(pictures[0], "first.png", shared + "/libbrelvo.so"), directory, alone);
  ASSERT_EQ(made.status, 0) << made.err;
  struct stat lock{};
  ASSERT_EQ(stat((shared + "/brelvo.lck").c_str(), &lock), 0);
  EXPECT_EQ(lock.st_mode & 0777, 0660u);

  const std::vector<StartedProgram> started =
      StartAtOnce(pictures, 16, shared + "/libbrelvo.so", [&](int i, ProgramSetup& setup) {
        setup.user = users[i % 2];
        setup.group = group;
        setup.umaskBits = 077;
      });
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE(pictures[i].name);
    const ProgramRun run = FinishProgram(started[i]);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const std::vector<std::uint8_t> jpeg = host_test::JpegOnSheet(directory.file("s" + std::to_string(i) + ".png"));
    EXPECT_TRUE(jpeg == expected[static_cast<std::size_t>(i)]) << "the sheet carries another JPEG";
  }
  chmod(directory.path().c_str(), 0700);
}

TEST_F(OverlappingRuns, ARunThatMustWaitForTheLockSaysSoAndThenGoesOn) {
  const Picture picture = MakePicture(directory, 3);
  const int held = open(directory.file("brelvo.lck").c_str(), O_RDWR | O_CREAT, 0666);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  const StartedProgram started = StartBrelvo(Arguments(picture, "s.png", library), directory);
  // Bounded only so that a broken build cannot hang the suite.
  bool said = false;
  for (int i = 0; i < 3000 && !said; ++i) {
    const std::vector<std::uint8_t> err = ReadWholeFile(started.errPath);
    said = std::string(err.begin(), err.end()).find("waiting for another brelvo run using " + directory.path()) !=
           std::string::npos;
    if (!said) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(said);
  EXPECT_FALSE(directory.has("s.png")) << "the run went on while the lock was held";
  flock(held, LOCK_UN);
  close(held);
  const ProgramRun run = FinishProgram(started);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(directory.has("s.png"));
}

// Each reason a run can end without a sheet, as the dialog showed it.
TEST_F(OverlappingRuns, ARunWithoutASheetSaysWhy) {
  const Picture picture = MakePicture(directory, 5);
  // Too many symbols: the count and the symbol the dialog showed.
  std::uint32_t state = 99;
  host_test::SavePicture(directory.file("noise.png"), 160, 160, [&state](int, int) {
    state = state * 1664525u + 1013904223u;
    return state | 0xFFu;
  });
  ProgramRun run = RunBrelvo({"noise.png", "-o", "n.png", "--filter", library, "--ui", "level=M ok"}, directory);
  EXPECT_EQ(run.status, 1);
  const std::size_t needs = run.err.find("needs ");
  ASSERT_NE(needs, std::string::npos) << run.err;
  std::size_t digits = 0;
  const int count = std::stoi(run.err.substr(needs + 6), &digits);
  EXPECT_GT(count, 16);
  EXPECT_EQ(run.err.substr(needs + 6 + digits),
            " symbols at version 10-M (at most 16): lower the quality or raise the version; no sheet was written\n");

  // No room for the JPEG: a file size limit stands in for a full disk. The
  // settings of an earlier run stay as they were.
  ASSERT_EQ(RunBrelvo(Arguments(picture, "first.png", library), directory).status, 0);
  const std::vector<std::uint8_t> settings = ReadWholeFile(directory.file(kSettingsFileName));
  ProgramSetup limited;
  limited.fileSizeLimit = 600;
  // The noise picture's JPEG is far larger than the limit whatever the options.
  run = RunBrelvo({"noise.png", "-o", "full.png", "--filter", library, "--accept"}, directory, limited);
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_NE(run.err.find("the JPEG could not be written to " + directory.path() + "/TEMP.jpg: File too large"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("the options could not be saved to " + directory.path() + "/brelvo.dat: File too large"),
            std::string::npos)
      << run.err;
  EXPECT_TRUE(ReadWholeFile(directory.file(kSettingsFileName)) == settings);

  // Damaged settings: the run says which fields, uses their defaults and mends the file.
  std::vector<std::uint8_t> damaged = settings;
  const std::int32_t version = 57;
  std::memcpy(damaged.data() + 20, &version, 4);
  WriteWholeFile(directory.file(kSettingsFileName), damaged);
  run = RunBrelvo({picture.name, "-o", "mended.png", "--filter", library, "--accept"}, directory);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.err.find("brelvo.dat was damaged (versionIndex 57)"), std::string::npos) << run.err;
  std::string why;
  EXPECT_TRUE(host_test::SettingsFileValid(directory.file(kSettingsFileName), why)) << why;
  std::int32_t saved = 0;
  std::memcpy(&saved, ReadWholeFile(directory.file(kSettingsFileName)).data() + 20, 4);
  EXPECT_EQ(saved, 9);
}

}  // namespace
