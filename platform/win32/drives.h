// What the drives of the Windows host layer offer the layer's other files:
// the drive table set up and forgotten, where a DOS path leads, the entry
// behind a path, and the current directory.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/win32/listing.h"

constexpr int DRIVE_COUNT = 26;  // A: to Z:

// Makes the drive table (the mapped drives, else the real ones) and takes
// the start position from the working folder; called once by dos_init.  0,
// or nonzero when there is no drive at all.
int drives_init();

// Forgets every drive and the current one (0 again).
void drives_forget();

// Where a DOS path leads: the folder that holds its last component (host
// path with trailing backslash), whether that folder is a drive's root, and
// the last component upper-cased ("" for a path that names a folder only).
struct PathTarget {
  std::wstring folder;
  bool is_root = false;
  std::string name;
};

// Resolves a DOS path (not a host path).  0 on success, else a DOS error code.
int resolve_path(const char* path, PathTarget* target);

// The current directory of the current drive, as a host path with its
// trailing backslash ("" before dos_init), and whether it is a root.
std::wstring current_folder(bool* is_root = nullptr);

// An entry behind a path: the listing of its folder and its index there
// (the first entry shown under the name), how many entries the name
// stands for, and its host path.  For a host path there is no listing.
struct EntryRef {
  std::shared_ptr<Listing> listing;
  int index = -1;
  int count = 0;
  PathTarget target;
  std::wstring host_path;
  ListEntry* entry() const { return listing ? &listing->entries[index] : nullptr; }
};

// Finds the entry behind a DOS path or host path.  0 when there is one;
// DOS_ERR_FILE_NOT_FOUND when the folder holds none (ref->target still
// tells the folder and name), another DOS error when the path fails.
int entry_of(const char* path, EntryRef* ref);

// The host path of drive `drive`'s root (with its trailing backslash) into
// *root, and whether a TWINLST_DRIVE_<letter> variable maps it.  False when
// no drive is behind the letter.
bool drive_root(int drive, std::wstring* root, bool* mapped);

// The host names of the folders of the current directory of the current
// drive, from its root down; *alias (when given) tells whether one of them
// is shown under an alias.
std::vector<std::string> current_host_folders(bool* alias = nullptr);
