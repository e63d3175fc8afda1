// What files.cc offers the layer's other files: an entry named by a path,
// resolved and held, so that a change made elsewhere (the trash) reaches
// exactly the entry a search showed, as the delete does.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

#include "platform/posix/attributes.h"
#include "platform/posix/drives.h"
#include "platform/posix/host.h"

// An entry that a path names, existing or about to be made.
struct Entry {
  Folder folder;              // the folder of a DOS path (owns or borrows its fd)
  int host_dirfd = -1;        // the folder of a host path, ours to close
  int dirfd = -1;             // the folder holding the entry, whichever kind
  std::string host_name;      // the entry's name in that folder
  bool listed = false;        // a DOS path: the folder's listing shows the entry
  bool shared = false;        // a DOS path: its name stands for several entries
  dev_t dev = 0;              // identity of the folder
  ino_t ino = 0;              // identity of the folder
  EntryIdentity seen;         // a DOS path: the entry when a search last looked at it
  bool folder_link = false;   // a DOS path: a symbolic link the listing shows as the folder it leads to
};

// The entry a path names, held open from the check that it is the entry
// shown to the change, so that the change reaches that very entry whatever
// its name holds by then.  `fd` is the entry itself, never reached through
// a link: a file or folder opened for reading (fchmod and the f*xattr
// calls take it), else an O_PATH descriptor (a link; or a file this user
// may not read, whose mode only fchmodat2 reaches, and whose stored
// attributes cannot be read).  /proc/self/fd is not used: it may be absent.
struct Held {
  int fd = -1;
  bool opened = false;  // fd is open for reading, not O_PATH
  struct stat st{};     // the entry when it was checked
  Held() = default;
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held() {
    if (fd >= 0) host.close(fd);
  }
};

// Closes what `e` holds; it names nothing afterwards.
void entry_release(Entry* e);

// The DOS result of a failed look at an entry or its folder (`error`, an
// errno): DOS_ERR_FILE_NOT_FOUND when it is not there, DOS_ERR_ACCESS_DENIED
// when it is not this user's to look at, else DOS_READ_FAULT, the reason
// noted for dos_failure_reason.
int look_failure(int error);

// Resolves `path` (a DOS path, or a host path "/...") into *e for a change
// (release it in every case).  A name that stands for several entries is
// refused: nothing is ever done to an entry other than the one the user
// was shown.  A name the folder does not show may be made when
// `may_be_new`.  0 on success, else a DOS error code.
int resolve(const char* path, bool may_be_new, Entry* e);

// Holds the entry `e` names in *h: itself, never what a link leads to,
// checked to be the entry a search showed.  0; DOS_ENTRY_CHANGED when the
// name holds another entry now, or none; another DOS error when it is not
// there (and no search showed it) or cannot be looked at.
int hold(const Entry& e, Held* h);

// Whether the name of `e` still holds the entry held as `h`, looked at
// right before a change through the name: 0, with *named its lstat;
// DOS_ENTRY_CHANGED when it holds another entry or none; another DOS error
// (look_failure) when it cannot be looked at.
int held_still_named(const Entry& e, const Held& h, struct stat* named);
