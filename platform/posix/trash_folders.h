// What trash_folders.cc offers the layer's other files: where the trash
// folders of the desktop's trash stand, so that the trash (trash.cc) finds
// the home trash, and the listings (listing.cc) never show a trash folder:
// the files in a trash are never offered, nor collected into the list.
//
// The home trash is $XDG_DATA_HOME/Trash (XDG_DATA_HOME unset, empty or not
// an absolute path: $HOME/.local/share/Trash).  A file system's own trash
// folders stand in its top directory (the folder whose parent lies on
// another file system, or the root itself): .Trash, which holds a folder
// per user, and .Trash-<user id>.
#pragma once

#include <sys/types.h>

#include <string>

// The home trash's path; "" when neither XDG_DATA_HOME nor HOME is an
// absolute path.
std::string home_trash_path();

// True when the folder `name` of the folder open as `folder_fd` (of device
// `dev` and inode `ino`) is a trash folder: the home trash itself, or
// .Trash or .Trash-<digits> in a top directory.  False for every other
// name, and when the folders cannot be looked at.
bool is_trash_folder(int folder_fd, dev_t dev, ino_t ino, const char* name);
