// Where --beside puts a picture's sheet: in the picture's own folder, as a
// user who opens a picture from the file manager expects it; where the
// program may not write there, in the user's pictures folder.
#pragma once

#include <string>

// The folder for the sheets of pictures whose own folder cannot be written:
// XDG_PICTURES_DIR as $XDG_CONFIG_HOME/user-dirs.dirs (~/.config/user-dirs.dirs)
// names it, else ~/Pictures when it is a folder, else the home folder; empty
// without a home.
std::string UserPicturesFolder();

// The sheet path for picturePath: its folder and DefaultSheetPath's name, or
// that name in UserPicturesFolder() when the picture's folder is not writable.
// A picture from standard input has no folder: the current one. Where a file
// of that name is there already (an earlier sheet), the first free name of
// "photo-sheet-2.png", "photo-sheet-3.png", ... instead.
std::string SheetBesidePicture(const std::string& picturePath);
