// What the drives and directories (drives.cc) offer the layer's other
// files: the drive table's start and end (start.cc), the folders of a
// drive, a DOS path walked to its folder, and a folder's listing as the
// current path lets it be reused.
//
// A folder is held as the chain of host names from its drive's root down,
// each with the DOS name it is shown under, plus one open directory fd of
// the folder itself, so that folders deeper than the host's PATH_MAX are
// reached all the same.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/posix/listing.h"

constexpr int DRIVE_COUNT = 26;  // A: to Z:

// One step of a folder's chain below its drive's root.
struct FolderStep {
  std::string host;  // host name of the folder in its parent
  std::string dos;   // the DOS name it was entered under
  dev_t dev;         // identity of the folder, to check a way back up
  ino_t ino;         // identity of the folder, to check a way back up
  bool link = false;  // entered through a symbolic link of that name: ".." is not the way back up
};

// A folder of a drive.
struct Folder {
  int drive = 0;                  // 1 = A: ... 26 = Z:
  std::vector<FolderStep> steps;  // from the root down; empty at the root
  int fd = -1;                    // the folder, open O_RDONLY|O_DIRECTORY
  bool owns_fd = false;           // fd is this Folder's (in `shared`), else borrowed
  std::shared_ptr<FolderFd> shared;  // holds fd, with the listing read through it
};

// Maps the drives from TWINLST_DRIVE_A..Z (or $HOME as C: when none is
// set), a notice on standard error for each mapped letter whose folder
// cannot be a drive, and takes the start drive and directory from the
// working folder.  dos_current_drive then gives 0 when no drive at all
// could be mapped.  Called by dos_init on a layer with no drive.
void drives_init();

// Forgets every drive: no drive is current, and no folder is held.
void drives_forget();

// The open root folder of `drive` (1..26), or -1 when no drive is behind
// the letter.
int drive_root_fd(int drive);

// Closes what `folder` owns; it holds no fd afterwards.
void folder_release(Folder* folder);

// Identity of the folder: its device and inode.  0 on success.
int folder_identity(const Folder& folder, dev_t* dev, ino_t* ino);

// The host path of `folder`: its drive's folder as mapped, made full, and
// the host names of its steps (a step entered through a link named by the
// link).  "" when the drive's folder is not known as a full path.
std::string folder_host_path(const Folder& folder);

// Parses a DOS path and walks to the folder that holds its last component:
// *folder gets that folder (release it), *name the last component upper-
// cased ("" when the path ends in a backslash or names only a drive).  0 on
// success, else a DOS error code.
int folder_of_path(const char* path, Folder* folder, std::string* name);

// The listing of `folder`: while the folder is on the current path (the
// current drive's current directory or a folder above it, the walk's
// active folders), one that a live search holds for it, or `candidate`
// when that lists it; else a fresh host read.  nullptr when the folder
// cannot be read.
std::shared_ptr<Listing> listing_of(const Folder& folder,
                                    const std::shared_ptr<Listing>& candidate = nullptr);
