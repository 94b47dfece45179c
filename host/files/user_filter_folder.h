// Each user's own filter folder. The filter keeps its settings file and its
// temporary JPEG beside the library it was loaded from, and an installed
// library sits where users cannot write; so, as a user of the original copies
// the filter into the paint program's filter folder, brelvo keeps a copy of the
// filter in a folder of the user's own and loads that one.
#pragma once

#include <string>

constexpr const char* kFilterLibraryName = "libbrelvo.so";

// The folder: $XDG_DATA_HOME/brelvo when XDG_DATA_HOME is an absolute path,
// else ~/.local/share/brelvo (HOME, or the user's home from the password
// database when HOME is unset or relative). Returns 1, or 0 with a message.
int UserFilterFolder(std::string& folder, std::string& error);

// Makes folder/libbrelvo.so a copy of the shipped library: the folder is made
// (private to the user) when missing, and the copy is made when missing and
// made again when its bytes are not the shipped file's. Before anything is
// loaded from it, the folder, every folder above it and the copy are checked
// as careful tools check their private folders: the folder and the copy must
// belong to the user who runs the program (the real user: sudo -E keeps
// another user's XDG_DATA_HOME) and be writable by nobody else; the folders
// above may belong to root too, and be writable by others only when sticky.
// Copies that a run killed while copying left behind are removed. A new copy
// appears whole or not at all, so a run that has the old one loaded at the
// same time is not disturbed. Returns 1 with userCopy set, or 0 with a message
// that names the folder and what to fix. The folder is opened once and every
// check and use goes through that descriptor, so a link on the way to it that
// someone swaps meanwhile cannot lead the load elsewhere. Returns 1 with
// folderDescriptor open on the folder (kFilterLibraryName in it is the copy to
// load) and resolvedFolder the name the checks found it by, or 0 with a
// message and nothing open.
int RefreshUserFilter(const std::string& shipped, const std::string& folder, int& folderDescriptor,
                      std::string& resolvedFolder, std::string& error);
