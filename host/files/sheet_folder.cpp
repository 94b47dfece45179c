/*
 * Chooses where a picture's sheet goes by asking the file system, and creates nothing itself.
 * SheetBesidePicture tries the picture's own folder first and turns to UserPicturesFolder when
 * writing there is refused; FreeSheetPath then settles the name. No state is kept between calls,
 * so the environment and user-dirs.dirs are read afresh each time they are needed.
 */
#include "host/files/sheet_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "host/cli/command_line.h"

namespace {

bool IsFolder(const std::string& path) {
  struct stat status {};
  return !path.empty() && stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

// The XDG_PICTURES_DIR line of user-dirs.dirs: "$HOME/..." or an absolute
// path, in double quotes.
std::string PicturesDirOf(const std::string& file, const std::string& home) {
  std::ifstream in(file);
  std::string line;
  const std::string key = "XDG_PICTURES_DIR=\"";
  while (std::getline(in, line)) {
    // The key ends in a quote itself, so the length test makes sure the closing quote is a second
    // one; otherwise the length taken below would wrap around.
    if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"') continue;
    std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    // With home "/home/ann", "$HOME/Art" becomes "/home/ann/Art".
    if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
    if (!value.empty() && value[0] == '/') return value;
  }
  return {};
}

}  // namespace

std::string UserPicturesFolder() {
  const std::string home = Environment("HOME");
  if (home.empty()) return {};
  std::string config = Environment("XDG_CONFIG_HOME");
  if (config.empty() || config[0] != '/') config = home + "/.config";
  const std::string named = PicturesDirOf(config + "/user-dirs.dirs", home);
  if (IsFolder(named)) return named;
  if (IsFolder(home + "/Pictures")) return home + "/Pictures";
  return home;
}

namespace {

// The path itself while nothing is there, else the first of "-2", "-3", ...
// before its extension that is free: an earlier sheet is never replaced.
std::string FreeSheetPath(const std::string& path) {
  struct stat status {};
  // lstat does not follow links, so a dangling symbolic link counts as a taken name.
  if (lstat(path.c_str(), &status) != 0) return path;
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  // A dot in a folder's name or at the start of the file's name begins no extension: "/a.b/photo"
  // and "/a/.photo" get their number at the end.
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  const std::string stem = hasExtension ? path.substr(0, dot) : path;
  const std::string extension = hasExtension ? path.substr(dot) : std::string();
  for (int number = 2; number < 10000; ++number) {
    const std::string candidate = stem + "-" + std::to_string(number) + extension;
    if (lstat(candidate.c_str(), &status) != 0) return candidate;
  }
  return path;
}

}  // namespace

std::string SheetBesidePicture(const std::string& picturePath) {
  const std::string name = DefaultSheetPath(picturePath);
  if (picturePath == "-") return FreeSheetPath(name);
  const std::size_t slash = picturePath.find_last_of('/');
  // "photo.png" gives ".", "/photo.png" gives "/" and "/a/photo.png" gives "/a".
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : picturePath.substr(0, slash);
  if (access(folder.c_str(), W_OK) == 0)
    return FreeSheetPath(folder == "." ? name : (folder == "/" ? "" : folder) + "/" + name);
  const std::string pictures = UserPicturesFolder();
  return FreeSheetPath(pictures.empty() ? name : pictures + "/" + name);
}
