// What listing.cc offers the layer's other files: the DOS view of a host
// folder, read once into a listing (entries named and sorted as DOS shows
// them, at times several of them under one name), the listings the layer
// holds, the slots of the live searches that hold them, and the name rule
// as the layer applies it to host names.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/services.h"
#include "platform/posix/attributes.h"

// ---------------------------------------------------------------- listings

// A folder's descriptor that the folder walked to (drives.h, Folder) and
// the listing read through it share: closed when the last of them lets
// it go.  A listing reads the folder through it once, from its start; a
// later listing of the folder opens it afresh.
struct FolderFd {
  int fd = -1;
  bool read = false;  // a listing has read the folder through it
  explicit FolderFd(int opened) : fd(opened) {}
  FolderFd(const FolderFd&) = delete;
  FolderFd& operator=(const FolderFd&) = delete;
  ~FolderFd();
};

// One entry of a listing.
struct ListEntry {
  uint64_t key_high;  // DOS name bytes 0-7, big-endian, zero-padded: sorts as bytes
  uint64_t key_low;   // DOS name bytes 8-12, big-endian, zero-padded
  uint32_t host_at;   // offset of the host name in Listing::names
  uint16_t host_length;  // bytes of the host name
  uint8_t is_directory : 1;  // the host entry is a folder, or a symbolic link to one
  uint8_t gone : 1;          // deleted through the layer since the listing was made
  uint8_t alias : 1;         // shown under an alias: no 8.3 name once upper-cased
  uint8_t shared : 1;        // another entry of the listing is shown under the same DOS name
  uint8_t non_ascii : 1;     // the host name holds a byte above 127
  uint8_t folder_link : 1;   // a symbolic link to a folder (is_directory too): its target in Listing::targets
  uint8_t dangling : 1;      // a symbolic link that leads nowhere (missing, a loop, not to be followed)
  EntryIdentity seen;    // the host entry when a search last looked at it
};

// The folder a symbolic link of a listing named when the listing was made.
struct LinkTarget {
  uint32_t host_at;  // the link's entry, by the offset of its host name
  dev_t dev;         // identity of the folder it named
  ino_t ino;
};

// A folder read once from the host, in the DOS view.
struct Listing {
  dev_t dev = 0;             // identity of the folder listed
  ino_t ino = 0;             // identity of the folder listed
  bool is_root = false;      // a drive's root: no "." and ".."
  int fd = -1;               // the folder, open for the listing's lifetime
  std::shared_ptr<FolderFd> shared_fd;  // holds fd when it is the folder's own: not closed here
  bool stale = false;        // changed since: later searches read the folder again
  std::string names;         // host names, each followed by a zero
  std::vector<ListEntry> entries;  // "." and ".." first below a root, then by DOS name
  uint32_t first_named = 0;  // index of the first entry that is not "." or ".."
  std::vector<LinkTarget> targets;  // the folder each link to a folder named, when listed
  ~Listing();
};

// The DOS name of entry `index` into `out` (13 bytes).
void listing_dos_name(const Listing& listing, uint32_t index, char* out);

// Host name of entry `index` (zero-terminated).
const char* listing_host_name(const Listing& listing, uint32_t index);

// The listing of the folder open as `folder_fd` (a drive's root when
// `is_root`), whose identity is `dev` and `ino`: when `on_current_path`,
// one that a live search holds for it, or `candidate` when that lists it;
// else a fresh host read, through `shared` (the same descriptor, when
// given) if no listing read through it yet, else through a descriptor of
// its own.  nullptr when the folder cannot be read (the reason noted).
// The drives know the current path and ask it (listing_of, drives.h).
std::shared_ptr<Listing> listing_held_or_read(int folder_fd, bool is_root, dev_t dev, ino_t ino,
                                              bool on_current_path,
                                              const std::shared_ptr<Listing>& candidate,
                                              const std::shared_ptr<FolderFd>& shared = nullptr);

// Index of the first entry shown as `dos_name` (upper case; not "." or
// ".."), -1 when none (or every one was deleted).  *count, when given, gets
// how many entries are shown under that name: more than one (case twins, an
// alias equal to another entry's name, a hash collision) means the name
// stands for several entries, and nothing may be changed through it.
int listing_find(const Listing& listing, const char* dos_name, int* count = nullptr);

// Index of the entry whose host name is `host_name`, -1 when none.
int listing_find_host(const Listing& listing, const char* host_name);

// The folder that the link to a folder `index` named when the listing was
// made, into *dev and *ino; false when the entry is no such link.
bool listing_link_target(const Listing& listing, uint32_t index, dev_t* dev, ino_t* ino);

// After a delete through the layer: the entry leaves every listing of that
// folder; the other entries keep their DOS names.
void listings_entry_gone(dev_t dev, ino_t ino, const char* host_name);

// After a create or rename in a folder: later searches read it again.
void listings_changed(dev_t dev, ino_t ino);

// After a change of directory or drive: listings of folders for which
// `on_current_path` is false are not reused by later searches.
void listings_left_path(bool (*on_current_path)(dev_t dev, ino_t ino, bool is_root));

// ---------------------------------------------------------------- the slots of the searches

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

// Forgets every search and listing (dos_init starts afresh).
void searches_reset();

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

// ---------------------------------------------------------------- names

// True when the host name (`length` bytes) is UTF-8 whose Unicode NFC form
// differs from it (utf8proc); *out then gets that form.
bool nfc_form(const char* name, size_t length, std::string* out);

// The same as the name rule takes it (names.h, NameNfcForm).
size_t nfc_form_into(const char* name, size_t length, char* out, size_t size);

// The DOS name of a host name (its folder plays no part): the upper-cased
// name when it is a valid 8.3 name, else its alias.
void dos_name_alone(const char* host_name, char* out);

// True when `text` (upper case already) is a valid 8.3 name.
bool is_valid_83(const char* text);

// True when the host name (`length` bytes) is shown under an alias: it is
// no valid 8.3 name once upper-cased.
bool dos_name_is_alias(const char* host_name, size_t length);

// True for the host entry types the DOS view shows: regular files, folders
// and symbolic links (sockets, pipes and devices are not shown).  A link is
// shown as what it leads to, a file or a folder, or as a link that leads
// nowhere.
bool shown_type(mode_t mode);
