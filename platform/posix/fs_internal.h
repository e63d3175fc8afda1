// What the file-system side of the host layer shares between its files;
// not for callers outside platform/.  They stand in one order, each using
// only those below it: program.cc over search.cc and files.cc over
// drives.cc over listing.cc.
//
// A folder is held as the chain of host names from its drive's root down,
// each with the DOS name it is shown under, plus one open directory fd of
// the folder itself, so that folders deeper than the host's PATH_MAX are
// reached all the same.  A listing is one host read of a folder turned into
// the DOS view: entries named and sorted as DOS shows them, at times several
// of them under one name.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/services.h"

// Longest current-directory text ("C:\A\B"), its zero not counted: with the
// walk's trailing backslash and the zero it still fits DOS_PATH_SIZE.
constexpr size_t DOS_DIRECTORY_MAX = 258;

constexpr int DRIVE_COUNT = 26;  // A: to Z:

// ---------------------------------------------------------------- folders (drives.cc)

// One step of a folder's chain below its drive's root.
struct FolderStep {
  std::string host;  // host name of the folder in its parent
  std::string dos;   // the DOS name it was entered under
  dev_t dev;         // identity of the folder, to check a way back up
  ino_t ino;         // identity of the folder, to check a way back up
};

// A folder of a drive.
struct Folder {
  int drive = 0;                  // 1 = A: ... 26 = Z:
  std::vector<FolderStep> steps;  // from the root down; empty at the root
  int fd = -1;                    // the folder, open O_RDONLY|O_DIRECTORY
  bool owns_fd = false;           // fd is this Folder's to close (else borrowed)
};

// The open root folder of `drive` (1..26), or -1 when no drive is behind
// the letter.
int drive_root_fd(int drive);

// Closes what `folder` owns; it holds no fd afterwards.
void folder_release(Folder* folder);

// Identity of the folder: its device and inode, and whether it is a root
// (a root shows no "." and "..").  0 on success.
int folder_identity(const Folder& folder, dev_t* dev, ino_t* ino);

// Parses a DOS path and walks to the folder that holds its last component:
// *folder gets that folder (release it), *name the last component upper-
// cased ("" when the path ends in a backslash or names only a drive).  0 on
// success, else a DOS error code.
int folder_of_path(const char* path, Folder* folder, std::string* name);

// True when the folder with this identity is the current drive's current
// directory or one of the folders above it (the walk's active folders).
bool folder_on_current_path(dev_t dev, ino_t ino, bool is_root);

struct Listing;

// The listing of `folder`: while the folder is on the current path, one that
// a live search holds for it, or `candidate` when that lists it; else a
// fresh host read.  nullptr when the folder cannot be read.
std::shared_ptr<Listing> listing_of(const Folder& folder,
                                    const std::shared_ptr<Listing>& candidate = nullptr);

// ---------------------------------------------------------------- names and listings (listing.cc)

// What tells one host entry from another that took its name: its type,
// device, inode and modification time.  A change through a DOS name acts
// only on the entry a search last looked at under it.
struct EntryIdentity {
  uint8_t type = 0;  // S_IFMT >> 12; 0 = not looked at
  dev_t dev = 0;
  ino_t ino = 0;
  int64_t mtime = 0;
};

// The identity of the entry that `st` (an lstat) describes (files.cc).
EntryIdentity identity_of(const struct stat& st);

// One entry of a listing.
struct ListEntry {
  uint64_t key_high;  // DOS name bytes 0-7, big-endian, zero-padded: sorts as bytes
  uint64_t key_low;   // DOS name bytes 8-12, big-endian, zero-padded
  uint32_t host_at;   // offset of the host name in Listing::names
  uint16_t host_length;  // bytes of the host name
  uint8_t is_directory : 1;  // the host entry is a folder (symbolic links are files)
  uint8_t gone : 1;          // deleted through the layer since the listing was made
  uint8_t alias : 1;         // shown under an alias: no 8.3 name once upper-cased
  uint8_t shared : 1;        // another entry of the listing is shown under the same DOS name
  uint8_t non_ascii : 1;     // the host name holds a byte above 127
  EntryIdentity seen;    // the host entry when a search last looked at it
};


// A folder read once from the host, in the DOS view.
struct Listing {
  dev_t dev = 0;             // identity of the folder listed
  ino_t ino = 0;             // identity of the folder listed
  bool is_root = false;      // a drive's root: no "." and ".."
  int fd = -1;               // the folder, open for the listing's lifetime
  bool stale = false;        // changed since: later searches read the folder again
  std::string names;         // host names, each followed by a zero
  std::vector<ListEntry> entries;  // "." and ".." first below a root, then by DOS name
  uint32_t first_named = 0;  // index of the first entry that is not "." or ".."
  ~Listing();
};

// The DOS name of entry `index` into `out` (13 bytes).
void listing_dos_name(const Listing& listing, uint32_t index, char* out);

// Host name of entry `index` (zero-terminated).
const char* listing_host_name(const Listing& listing, uint32_t index);

// True when the host name (`length` bytes) is UTF-8 whose Unicode NFC form
// differs from it (utf8proc); *out then gets that form.
bool nfc_form(const char* name, size_t length, std::string* out);

// The same as the name rule takes it (names.h, NameNfcForm).
size_t nfc_form_into(const char* name, size_t length, char* out, size_t size);

// The listing of `folder`, whose identity is `dev` and `ino`: when
// `on_current_path`, one that a live search holds for it, or `candidate`
// when that lists it; else a fresh host read.  nullptr when the folder
// cannot be read.  (listing_of asks it, with what the drives know.)
std::shared_ptr<Listing> listing_held_or_read(const Folder& folder, dev_t dev, ino_t ino,
                                              bool on_current_path,
                                              const std::shared_ptr<Listing>& candidate);

// Index of the first entry shown as `dos_name` (upper case; not "." or
// ".."), -1 when none (or every one was deleted).  *count, when given, gets
// how many entries are shown under that name: more than one (case twins, an
// alias equal to another entry's name, a hash collision) means the name
// stands for several entries, and nothing may be changed through it.
int listing_find(const Listing& listing, const char* dos_name, int* count = nullptr);

// Index of the entry whose host name is `host_name`, -1 when none.
int listing_find_host(const Listing& listing, const char* host_name);

// After a delete through the layer: the entry leaves every listing of that
// folder; the other entries keep their DOS names.
void listings_entry_gone(dev_t dev, ino_t ino, const char* host_name);

// After a create or rename in a folder: later searches read it again.
void listings_changed(dev_t dev, ino_t ino);

// After a change of directory or drive: listings of folders for which
// `on_current_path` is false are not reused by later searches.
void listings_left_path(bool (*on_current_path)(dev_t dev, ino_t ino, bool is_root));

// Forgets every search and listing (dos_init starts afresh).
void searches_reset();

// One active search.
struct Search {
  DosFind* owner = nullptr;            // the record the search was started in
  uint32_t generation = 0;             // matches the record's state while live; 0 = free slot
  std::shared_ptr<Listing> listing;    // the folder searched
  uint32_t next = 0;                   // index of the next entry to look at
  uint16_t mask = 0;                   // attribute mask as DOS applies it
  unsigned need = FIND_FULL;           // what the caller looks at
  char pattern[11] = {};               // name (8) and extension (3), '?' for any
};


// The live search the record's state names, or nullptr.
Search* search_of(const DosFind* f);

// A slot for a new search started in `f`, its state written into f; the
// caller fills in the listing, mask, need and pattern.  When every slot is
// live, the oldest search is given up.
Search* search_begin(DosFind* f);

// Gives back the slot of `s` (nothing when nullptr) and marks f's state as
// ended: a later dos_find_next gives no more entries.
void search_end(Search* s, DosFind* f);

// Gives back every search started in `f` and marks its state as ended.
void searches_end_of(DosFind* f);

// The listing of the search that ended last, taken away (nullptr when none).
std::shared_ptr<Listing> searches_take_last_released();

// The DOS name of a host name (its folder plays no part): the upper-cased
// name when it is a valid 8.3 name, else its alias.
void dos_name_alone(const char* host_name, char* out);

// True when `text` (upper case already) is a valid 8.3 name.
bool is_valid_83(const char* text);

// True when the host name (`length` bytes) is shown under an alias: it is
// no valid 8.3 name once upper-cased.
bool dos_name_is_alias(const char* host_name, size_t length);

// True for the host entry types the DOS view shows: regular files, folders
// and symbolic links (sockets, pipes and devices are not shown).
bool shown_type(mode_t mode);

// ---------------------------------------------------------------- attributes and times (files.cc)

// What user.DOSATTRIB holds for an entry.  STORED_UNREAD: the read failed
// (EIO, EINTR, ...); what it holds is not known, which a change must not
// take for "none" (a search shows such an entry as one without them).
enum StoredState { STORED_VANISHED = -1, STORED_ABSENT = 0, STORED_PRESENT = 1, STORED_UNREAD = 2 };

// Reads user.DOSATTRIB of `host_name` in folder `dirfd` (or of the host path
// `host_name` itself when dirfd is -1).  *stored gets the attribute bits when
// present; `raw`, when given, the value as it stands.
StoredState read_stored_attributes(int dirfd, const char* host_name, uint8_t* stored,
                                   std::string* raw = nullptr);

// The DOS attribute byte of an entry from its lstat result, its host name
// and what user.DOSATTRIB holds.
uint8_t attributes_from(const struct stat& st, const char* host_name, StoredState state,
                        uint8_t stored);

// Packs a modification time into DOS date and time words (local time,
// clamped to 1980-01-01 00:00:00 and to the largest value after 2107).
void pack_dos_time(const struct timespec& when, uint16_t* date, uint16_t* time);

// ---------------------------------------------------------------- the search (search.cc)

// Whether an entry that the DOS name `name` stands for passes `is`: 1 when
// one does (under a shared name, each entry it stands for is tried), 0 when
// none does, -1 when no entry is shown under the name.
int shown_entry_that(const char* name, bool (*is)(const Listing& listing, uint32_t index));

// ---------------------------------------------------------------- the program file (program.cc)

// Takes the program file's identity (its device and inode, its folder's,
// and its temporary copy's name) for dos_is_program_file; called by
// dos_init once the program path is known.
void program_identity_init();

// True once program_identity_init could look at the program file.
bool program_identity_known();

// Forgets the program file's identity (layer_forget).
void program_identity_forget();

// True when entry `index` of the listing is the program file (by its file
// identity) or its temporary copy (by name, in the program file's folder, in
// any letter case), or when the entry cannot be looked at.
bool listing_entry_is_program(const Listing& listing, uint32_t index);
