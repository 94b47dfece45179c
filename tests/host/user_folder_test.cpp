// Each user's own filter folder: runs without --filter copy the shipped filter
// there and load the copy, which keeps the user's options; the folder and the
// copy are checked before anything is loaded from them. Through the real
// program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "settings/settings_fields.h"
#include "support/brelvo_runs.h"
#include "support/free_uid.h"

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
    return RunBrelvo(arguments, directory, {.environment = environment});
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

// Whether the copy is current is told by its bytes: one of another release
// with the shipped file's size and time (what a planted library would
// copy) is replaced, as one cut short is; one that holds the shipped bytes is
// kept whatever its time.
TEST_F(UserFolder, ACopyIsReplacedUnlessItHoldsTheShippedBytesAndTheSettingsStay) {
  const std::vector<std::string> environment = {"XDG_DATA_HOME=" + directory.file("data")};
  const std::string copy = directory.file("data/brelvo/libbrelvo.so");
  ASSERT_EQ(Run({"photo.png", "--ui", "quality=44 ok"}, environment).status, 0);
  const std::vector<std::uint8_t> shipped = ReadWholeFile(BRELVO_FILTER_LIBRARY);
  const auto shippedTime = std::filesystem::last_write_time(BRELVO_FILTER_LIBRARY);
  struct Case {
    const char* what;
    void (*change)(const std::string& copy);
    bool replaced;
  };
  const Case cases[] = {
      {"other bytes of the same size",
       [](const std::string& path) {
         std::vector<std::uint8_t> bytes = ReadWholeFile(path);
         bytes[bytes.size() / 2] ^= 0x5A;
         WriteWholeFile(path, bytes);
       },
       true},
      {"cut short", [](const std::string& path) { std::filesystem::resize_file(path, 4096); }, true},
      {"the same bytes, older", [](const std::string&) {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change(copy);
    // The shipped file's time, or a day older: the time decides nothing.
    std::filesystem::last_write_time(copy, c.replaced ? shippedTime : shippedTime - std::chrono::hours(24));
    struct stat before{};
    ASSERT_EQ(stat(copy.c_str(), &before), 0);
    const ProgramRun run = Run({"photo.png", "--json"}, environment);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(ReadWholeFile(copy) == shipped);
    struct stat after{};
    ASSERT_EQ(stat(copy.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino != before.st_ino, c.replaced);
    EXPECT_EQ(JsonNumber(run.out, "quality"), 44);
  }
}

// Nothing is loaded from a folder or a copy that another user may write or
// owns, nor from under a folder that is not kept from other users; it used to
// run what another user planted there, as root too (sudo -E).
TEST_F(UserFolder, AFolderOrCopyNotTheUsersAloneIsRefusedWithWhatToFix) {
  ASSERT_EQ(geteuid(), 0u) << "the test hands folders to a throwaway owner, which takes root";
  const uid_t other = FreeUid();
  ASSERT_NE(other, 0u);
  const std::vector<std::string> environment = {"XDG_DATA_HOME=" + directory.file("data")};
  const std::string data = directory.file("data");
  const std::string folder = directory.file("data/brelvo");
  const std::string copy = folder + "/libbrelvo.so";
  ASSERT_EQ(Run({"photo.png"}, environment).status, 0);
  const std::string otherName = "uid " + std::to_string(other);
  struct Case {
    const char* what;
    std::string path;  // what is changed
    mode_t mode;       // its mode then, or 0 to keep it
    bool handOver;     // given to the other user
    std::string said;
  };
  const std::vector<Case> cases = {
      {"a folder others may write", folder, 0777, false,
       "the filter folder '" + folder + "' can be written by other users (mode 0777)"},
      {"a folder its group may write", folder, 0770, false,
       "the filter folder '" + folder + "' can be written by its group (mode 0770)"},
      {"a copy others may write", copy, 0666, false,
       "the filter library '" + copy + "' can be written by other users (mode 0666)"},
      {"another user's folder", folder, 0, true,
       "the filter folder '" + folder + "' belongs to " + otherName + ", not to root (uid 0) who runs brelvo"},
      {"another user's copy", copy, 0, true, "the filter library '" + copy + "' belongs to " + otherName},
      {"a folder above others may write", data, 0777, false,
       "the folder '" + data + "' above the filter folder '" + folder + "' can be written by others (mode 0777)"},
      {"a folder above of another user's", data, 0, true,
       "the folder '" + data + "' above the filter folder '" + folder + "' belongs to " + otherName},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    struct stat before{};
    ASSERT_EQ(stat(c.path.c_str(), &before), 0);
    if (c.mode != 0) {
      ASSERT_EQ(chmod(c.path.c_str(), c.mode), 0);
    }
    if (c.handOver) {
      ASSERT_EQ(chown(c.path.c_str(), other, other), 0);
    }
    const ProgramRun run = Run({"photo.png", "-o", "sheet.png"}, environment);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("brelvo: " + c.said), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("so nothing is loaded from it"), std::string::npos) << run.err;
    EXPECT_FALSE(directory.has("sheet.png"));
    ASSERT_EQ(chown(c.path.c_str(), before.st_uid, before.st_gid), 0);
    ASSERT_EQ(chmod(c.path.c_str(), before.st_mode & 07777), 0);
  }
  // Nothing is made in another user's folder: root with a borrowed
  // XDG_DATA_HOME leaves no folder there that its owner could not use.
  std::filesystem::remove_all(folder);
  ASSERT_EQ(chown(data.c_str(), other, other), 0);
  const ProgramRun borrowed = Run({"photo.png", "-o", "sheet.png"}, environment);
  EXPECT_EQ(borrowed.status, 2) << borrowed.err;
  EXPECT_NE(borrowed.err.find("the folder '" + data + "' above the filter folder '" + folder + "' belongs to " +
                              otherName),
            std::string::npos)
      << borrowed.err;
  EXPECT_FALSE(std::filesystem::exists(folder));
  ASSERT_EQ(chown(data.c_str(), 0, 0), 0);

  // A sticky folder above, as /tmp, keeps what is not theirs from other users.
  ASSERT_EQ(chmod(data.c_str(), 01777), 0);
  const ProgramRun sticky = Run({"photo.png", "-o", "sheet.png"}, environment);
  EXPECT_EQ(sticky.status, 0) << sticky.err;
}

// Copies that a run killed while copying left behind go with the next run;
// one that a run is still writing (its lock held) stays.
TEST_F(UserFolder, LeftoverCopiesOfAKilledRunAreRemoved) {
  const std::vector<std::string> environment = {"XDG_DATA_HOME=" + directory.file("data")};
  const std::string folder = directory.file("data/brelvo");
  ASSERT_EQ(Run({"photo.png"}, environment).status, 0);
  for (const char* name : {"libbrelvo.so.a1B2c3", "libbrelvo.so.ZZZZZZ"}) WriteWholeFile(folder + "/" + name, {1});
  WriteWholeFile(folder + "/libbrelvo.so.held00", {2});
  WriteWholeFile(folder + "/libbrelvo.so.notes", {3});
  const int held = open((folder + "/libbrelvo.so.held00").c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  const ProgramRun run = Run({"photo.png"}, environment);
  EXPECT_EQ(run.status, 0) << run.err;
  close(held);
  EXPECT_FALSE(std::filesystem::exists(folder + "/libbrelvo.so.a1B2c3"));
  EXPECT_FALSE(std::filesystem::exists(folder + "/libbrelvo.so.ZZZZZZ"));
  EXPECT_TRUE(std::filesystem::exists(folder + "/libbrelvo.so.held00")) << "a copy still being written";
  EXPECT_TRUE(std::filesystem::exists(folder + "/libbrelvo.so.notes")) << "not a name of ours";
}

// XDG_DATA_HOME reaches the folder through a link that another process swaps
// between her folder and one that others can write, holding a library of
// theirs: a run either refuses that folder or loads hers and keeps its files
// there, never checks one and loads from the other.
TEST_F(UserFolder, ALinkSwappedWhileTheRunStartsNeverLeadsTheLoadElsewhere) {
  const std::string hers = directory.file("data-hers");
  const std::string theirs = directory.file("data-theirs");
  std::filesystem::create_directories(hers + "/brelvo");
  std::filesystem::create_directories(theirs + "/brelvo");
  ASSERT_EQ(chmod((hers + "/brelvo").c_str(), 0700), 0);
  ASSERT_EQ(chmod((theirs + "/brelvo").c_str(), 0777), 0);
  std::filesystem::copy_file(BRELVO_FILTER_LIBRARY, theirs + "/brelvo/libbrelvo.so");
  const std::string link = directory.file("data");
  ASSERT_EQ(symlink(hers.c_str(), link.c_str()), 0);
  const pid_t swapper = fork();
  if (swapper == 0) {
    const std::string next = directory.file("data.next");
    for (unsigned turn = 0;; ++turn) {
      (void)symlink((turn % 2 == 0 ? theirs : hers).c_str(), next.c_str());
      (void)rename(next.c_str(), link.c_str());
    }
  }
  ASSERT_GT(swapper, 0);
  int loaded = 0;
  int refused = 0;
  for (int run = 0; run < 120; ++run) {
    const ProgramRun result = Run({"photo.png", "-o", "sheet.png"}, {"XDG_DATA_HOME=" + link});
    if (result.status == 0) ++loaded;
    if (result.status == 2) ++refused;
  }
  kill(swapper, SIGKILL);
  waitpid(swapper, nullptr, 0);
  EXPECT_GT(loaded, 0);
  for (const char* name : {kSettingsFileName, "brelvo.lck"}) {
    EXPECT_FALSE(std::filesystem::exists(theirs + "/brelvo/" + name)) << name << " after " << loaded << " runs";
  }
  EXPECT_TRUE(std::filesystem::exists(hers + "/brelvo/" + kSettingsFileName));
  std::printf("%d runs loaded her copy, %d refused the other folder\n", loaded, refused);
}

// What the user reads names the folder by the resolved name the run checked,
// not by the descriptor the run reaches it through: the filter's own refusal
// of its lock on standard error and in --json.
TEST_F(UserFolder, TheFilterFolderIsNamedAsTheUserKnowsIt) {
  const std::string real = directory.file("data-real");
  std::filesystem::create_directories(real);
  const std::string link = directory.file("data");
  ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
  ASSERT_EQ(Run({"photo.png", "-o", "sheet.png"}, {"XDG_DATA_HOME=" + link}).status, 0);
  const std::string lock = std::filesystem::canonical(real).string() + "/brelvo/brelvo.lck";
  ASSERT_TRUE(std::filesystem::remove(lock));
  ASSERT_TRUE(std::filesystem::create_directory(lock));
  const ProgramRun run = Run({"photo.png", "-o", "other.png", "--json"}, {"XDG_DATA_HOME=" + link});
  EXPECT_EQ(run.status, 2);
  const std::string said = "Brelvo cannot take the lock " + lock + ": it is a directory";
  EXPECT_NE(run.err.find("brelvo: " + said), std::string::npos) << run.err;
  EXPECT_NE(JsonText(run.out, "message").find(said), std::string::npos) << run.out;
  EXPECT_EQ((run.out + run.err).find("/proc/self/fd"), std::string::npos) << run.out << run.err;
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

// --filter loads only a regular file: a FIFO in its place is refused without
// waiting for a writer.
TEST_F(UserFolder, FilterNamingAFifoOrAFolderIsRefusedAtOnce) {
  ASSERT_EQ(mkfifo(directory.file("fifo.so").c_str(), 0600), 0);
  std::filesystem::create_directories(directory.file("folder.so"));
  for (const char* name : {"fifo.so", "folder.so"}) {
    const ProgramRun run = Run({"photo.png", "--filter", name}, {});
    EXPECT_EQ(run.status, 2) << name;
    EXPECT_NE(run.err.find("cannot load the filter library '" + std::string(name) + "': it is "), std::string::npos)
        << run.err;
  }
}

// --filter loads the file it checked: in a folder others may write, another
// process swaps the library's name between the library and a link to a
// library of someone else's (here one without the filter's exports) in a tight
// loop. A run either loads the library or refuses the link, never loads what
// the link leads to.
TEST_F(UserFolder, FilterSwappedWhileTheRunStartsNeverLoadsAnotherFile) {
  const std::string shared = directory.file("shared");
  std::filesystem::create_directories(shared);
  ASSERT_EQ(chmod(shared.c_str(), 0777), 0);
  const std::string kept = shared + "/kept.so";
  std::filesystem::copy_file(BRELVO_FILTER_LIBRARY, kept);
  const std::string library = shared + "/filter.so";
  ASSERT_EQ(link(kept.c_str(), library.c_str()), 0);
  const pid_t swapper = fork();
  if (swapper == 0) {
    const std::string next = shared + "/filter.next";
    for (unsigned turn = 0;; ++turn) {
      if (turn % 2 == 0) {
        (void)symlink(BRELVO_PLATFORM_LIBRARY, next.c_str());
      } else {
        (void)link(kept.c_str(), next.c_str());
      }
      (void)rename(next.c_str(), library.c_str());
    }
  }
  ASSERT_GT(swapper, 0);
  int loaded = 0;
  int refused = 0;
  std::string other;
  for (int run = 0; run < 150; ++run) {
    const ProgramRun result = Run({"photo.png", "-o", "sheet.png", "--filter", library}, {});
    if (result.status == 0) {
      ++loaded;
    } else if (result.err.find("cannot load the filter library '" + library + "': it is a symbolic link") !=
               std::string::npos) {
      ++refused;
    } else {
      other += result.err;
    }
  }
  kill(swapper, SIGKILL);
  waitpid(swapper, nullptr, 0);
  EXPECT_EQ(other, "") << "a run loaded another file than the one it checked";
  EXPECT_GT(loaded, 0);
  std::printf("%d runs loaded the library, %d refused the link\n", loaded, refused);
}

// A library named by --filter that someone else owns, or that others may
// write outside a folder of the user's own, is not loaded; the user's own
// folder may hold one its group may write.
TEST_F(UserFolder, FilterThatOthersCouldReplaceIsRefusedWithWhy) {
  ASSERT_EQ(geteuid(), 0u) << "the test hands files to a throwaway owner, which takes root";
  const uid_t other = FreeUid();
  ASSERT_NE(other, 0u);
  const std::string theirs = directory.file("theirs");
  std::filesystem::create_directories(theirs);
  const std::string library = theirs + "/libbrelvo.so";
  std::filesystem::copy_file(BRELVO_FILTER_LIBRARY, library);
  struct Case {
    const char* what;
    uid_t libraryOwner;
    mode_t libraryMode;
    uid_t folderOwner;
    const char* said;  // empty: loaded
  };
  const Case cases[] = {
      {"another user's library", other, 0755, 0, "belongs to uid " },
      {"others may write it, in another's folder", 0, 0666, other, "can be written by other users (mode 0666)"},
      {"its group may write it, in another's folder", 0, 0775, other, "can be written by its group (mode 0775)"},
      {"its group may write it, in the user's own folder", 0, 0775, 0, ""},
      {"root's library in another's folder", 0, 0755, other, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(chown(library.c_str(), c.libraryOwner, c.libraryOwner), 0);
    ASSERT_EQ(chmod(library.c_str(), c.libraryMode), 0);
    ASSERT_EQ(chown(theirs.c_str(), c.folderOwner, c.folderOwner), 0);
    ASSERT_EQ(chmod(theirs.c_str(), 0777), 0);
    const ProgramRun run = Run({"photo.png", "-o", "sheet.png", "--filter", library}, {});
    ASSERT_EQ(chown(theirs.c_str(), 0, 0), 0);
    if (std::string(c.said).empty()) {
      EXPECT_EQ(run.status, 0) << run.err;
      continue;
    }
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("cannot load the filter library '" + library + "': it " ), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(theirs + "/" + kSettingsFileName)) << "nothing of it ran";
  }
}

TEST_F(UserFolder, AFolderThatCannotBeMadeIsRefusedClearly) {
  WriteWholeFile(directory.file("file"), {'x'});
  const ProgramRun run = Run({"photo.png"}, {"XDG_DATA_HOME=" + directory.file("file")});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("cannot make the folder '" + directory.file("file/brelvo") + "'"), std::string::npos)
      << run.err;
  EXPECT_FALSE(directory.has("photo-sheet.png"));
}

// A filter folder deeper than the original's 260 characters works, and so does
// one whose own name leaves no room for the filter's file names: the filter
// names its files through the folder's held descriptor.
TEST_F(UserFolder, DeepFilterFoldersWorkUpToTheLongestLibraryPath) {
  struct Case {
    std::size_t folderLength;  // without the trailing "/"
    const char* libraryName;
  };
  const Case cases[] = {
      {300, "libbrelvo.so"},
      {PATH_MAX - sizeof "/brelvo.dat", "b.so"},  // the settings path is exactly PATH_MAX - 1
      {PATH_MAX - sizeof "/b.so", "b.so"},        // the library's path is exactly PATH_MAX - 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folderLength);
    std::string folder = directory.file("f");
    while (folder.size() < c.folderLength) {
      const std::size_t room = c.folderLength - folder.size();
      folder.push_back('/');
      folder.append(room > 201 ? 200 : room == 1 ? 1 : room - 1, 'd');
      if (folder.size() > c.folderLength) folder.resize(c.folderLength);
    }
    ASSERT_EQ(folder.size(), c.folderLength);
    std::filesystem::create_directories(folder);
    const std::string library = folder + "/" + c.libraryName;
    std::filesystem::copy_file(BRELVO_FILTER_LIBRARY, library);
    const ProgramRun run = Run({"photo.png", "--filter", library}, {});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(directory.has("photo-sheet.png"));
    // The settings path may be longer than a path can be: looked up from the folder.
    const int held = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    struct stat settings{};
    EXPECT_EQ(fstatat(held, "brelvo.dat", &settings, 0), 0);
    EXPECT_EQ(static_cast<std::size_t>(settings.st_size), kSettingsFileSize);
    for (const char* name : {"brelvo.dat", "brelvo.lck"}) unlinkat(held, name, 0);
    close(held);
    std::filesystem::remove_all(directory.file("f"));
    std::filesystem::remove(directory.file("photo-sheet.png"));
  }
}

}  // namespace
