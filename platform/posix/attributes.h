// What attributes.cc offers the layer's other files: the DOS facts of a
// host entry that the search and the files both need.  From its lstat
// result: the identity that tells it from another entry that took its name,
// its DOS attribute byte (the owner's write bit, a leading dot, and the
// bits kept in user.DOSATTRIB), and its packed date and time.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/services.h"

constexpr const char* DOSATTRIB = "user.DOSATTRIB";  // where the stored attributes live
constexpr uint8_t STORED_BITS = DOS_HIDDEN | DOS_SYSTEM | DOS_ARCHIVE;  // what it holds for us

// What tells one host entry from another that took its name: its type,
// device, inode and modification time.  A change through a DOS name acts
// only on the entry a search last looked at under it.
struct EntryIdentity {
  uint8_t type = 0;  // S_IFMT >> 12; 0 = not looked at
  dev_t dev = 0;
  ino_t ino = 0;
  int64_t mtime = 0;
};

// The identity of the entry that `st` (an lstat) describes.
EntryIdentity identity_of(const struct stat& st);

// What user.DOSATTRIB holds for an entry.  STORED_UNREAD: the read failed
// (EIO, EINTR, ...); what it holds is not known, which a change must not
// take for "none" (a search shows such an entry as one without them).
enum StoredState { STORED_VANISHED = -1, STORED_ABSENT = 0, STORED_PRESENT = 1, STORED_UNREAD = 2 };

// Reads user.DOSATTRIB of `host_name` in folder `dirfd` (or of the host path
// `host_name` itself when dirfd is -1), as a search shows it: *stored gets
// the attribute bits when present.  A read that this user's rights refuse
// (EACCES: a file it may not read) counts as none stored.
StoredState read_stored_attributes(int dirfd, const char* host_name, uint8_t* stored);

// Reads user.DOSATTRIB of the open file or folder `fd`, for a change: a
// read refused for any reason but "no such attribute" or a file system
// without them is STORED_UNREAD.  *stored gets the attribute bits when
// present, *raw the value as it stands.
StoredState read_stored_attributes_of(int fd, uint8_t* stored, std::string* raw);

// True when the entry is read-only to DOS: no owner write bit (a symbolic
// link, which has none of its own, never is).
bool read_only(const struct stat& st);

// The DOS attribute byte of an entry from its lstat result, its host name
// and what user.DOSATTRIB holds.
uint8_t attributes_from(const struct stat& st, const char* host_name, StoredState state,
                        uint8_t stored);

// Packs a modification time into DOS date and time words (local time,
// clamped to 1980-01-01 00:00:00 and to the largest value after 2107; a
// time the host cannot turn into local time is 1980-01-01 00:00:00).
void pack_dos_time(const struct timespec& when, uint16_t* date, uint16_t* time);
