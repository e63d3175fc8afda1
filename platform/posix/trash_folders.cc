// Where the trash folders stand (trash_folders.h).
#include "platform/posix/trash_folders.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "platform/posix/host.h"

namespace {

// The text of the variable `name` when it is an absolute path, else "".
std::string absolute_variable(const char* name) {
  const char* value = host.getenv(name);
  return value != nullptr && value[0] == '/' ? value : "";
}

// True for ".Trash" and ".Trash-" followed by one or more digits.
bool top_trash_name(const char* name) {
  if (strncmp(name, ".Trash", 6) != 0) return false;
  if (name[6] == 0) return true;
  if (name[6] != '-' || name[7] == 0) return false;
  for (const char* at = name + 7; *at != 0; at++)
    if (*at < '0' || *at > '9') return false;
  return true;
}

// True when `entry` (an lstat) is the home trash folder.
bool is_home_trash(const struct stat& entry) {
  const std::string path = home_trash_path();
  struct stat home;
  return !path.empty() && host.fstatat(AT_FDCWD, path.c_str(), &home, AT_SYMLINK_NOFOLLOW) == 0 &&
         home.st_dev == entry.st_dev && home.st_ino == entry.st_ino;
}

// True when the folder open as `folder_fd` (`dev`, `ino`) is a top
// directory: its parent is on another file system, or is itself.
bool is_top_directory(int folder_fd, dev_t dev, ino_t ino) {
  struct stat parent;
  if (host.fstatat(folder_fd, "..", &parent, 0) != 0) return false;
  return parent.st_dev != dev || parent.st_ino == ino;
}

}  // namespace

std::string home_trash_path() {
  std::string data = absolute_variable("XDG_DATA_HOME");
  if (data.empty()) {
    const std::string home = absolute_variable("HOME");
    if (home.empty()) return "";
    data = home + "/.local/share";
  }
  return data + "/Trash";
}

bool is_trash_folder(int folder_fd, dev_t dev, ino_t ino, const char* name) {
  const bool home_name = strcmp(name, "Trash") == 0;
  if (!home_name && !top_trash_name(name)) return false;
  struct stat entry;
  if (host.fstatat(folder_fd, name, &entry, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(entry.st_mode)) return false;
  return home_name ? is_home_trash(entry) : is_top_directory(folder_fd, dev, ino);
}
