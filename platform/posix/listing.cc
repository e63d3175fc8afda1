// The DOS view of host folders, and the listings the layer holds
// (listing.h).
//
// Names: the name rule of platform/names.h, the alias made from the name's
// case-folded NFC form (utf8proc).  Entries that still share a DOS name
// (case twins such as a.txt beside A.TXT or `My File.txt` beside `my
// file.txt`, an alias equal to another entry's name, a hash collision) are
// each listed under it, and the layer changes nothing through such a name:
// delete, attributes, rename and change directory refuse it.
//
// Listings.  A folder is read once (getdents) into a Listing that holds each
// entry's host name, DOS name and directory bit (a symbolic link is looked
// at through: one to a folder is a folder, with the identity of the folder
// it named, one that leads nowhere is marked so); entries are sorted by DOS
// name (byte order; entries of one name by host name), "." and ".." first
// below a root.  A live search holds its listing; a later search or name
// lookup in the same folder, while the folder is on the current path,
// reuses it, so the walk's two searches of a directory and its change into
// each subdirectory cost one read of the folder.  The desktop's trash
// folders (trash_folders.h) are left out of every listing.  A listing is
// not reused once the current path has left its folder, or once the layer
// created or renamed something in it; a delete through the layer takes the
// entry out of every listing of its folder, the other names unchanged.
//
// The listings the layer holds are those of its live searches (search.cc
// runs them; their slots are kept here) and the last one a search gave
// back.  What the current path is, and which folder a listing is of,
// the caller says (drives.cc knows them), so that this file stands below
// the drives and the search and calls neither.
#include "platform/posix/listing.h"

#include <dirent.h>
#include <endian.h>
#include <fcntl.h>
#include <unistd.h>

#include <utf8proc.h>

#include <algorithm>
#include <cstddef>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/services.h"
#include "platform/posix/failure.h"
#include "platform/posix/host.h"
#include "platform/posix/trash_folders.h"
#include "platform/names.h"
#include "platform/search_state.h"

namespace {

// ---------------------------------------------------------------- sort keys

// Sets the entry's key from a DOS name (at most 12 characters).
void set_key(ListEntry* entry, const char* dos) {
  unsigned char padded[16] = {0};
  memcpy(padded, dos, std::min<size_t>(strlen(dos), 12));
  uint64_t high, low;
  memcpy(&high, padded, 8);
  memcpy(&low, padded + 8, 8);
  entry->key_high = be64toh(high);
  entry->key_low = be64toh(low);
}

bool key_less(const ListEntry& a, const ListEntry& b) {
  return a.key_high != b.key_high ? a.key_high < b.key_high : a.key_low < b.key_low;
}

bool key_equal(const ListEntry& a, const ListEntry& b) {
  return a.key_high == b.key_high && a.key_low == b.key_low;
}

// Byte order of the host names of two entries.
bool host_less(const char* names, const ListEntry& a, const ListEntry& b) {
  int c = memcmp(names + a.host_at, names + b.host_at, std::min(a.host_length, b.host_length));
  return c != 0 ? c < 0 : a.host_length < b.host_length;
}

// ---------------------------------------------------------------- reading a folder

constexpr size_t DENTS_BUFFER_SIZE = 64 * 1024;  // bytes per getdents call

// A symbolic link is looked at through: a link to a folder is that folder
// (its identity kept, so that the folder entered is the one listed), a link
// to a file a file, and one that leads nowhere is marked so.
void add_link(Listing* listing, const char* name, ListEntry* entry) {
  struct stat st;
  if (host.fstatat(listing->fd, name, &st, 0) != 0) {
    entry->dangling = 1;
    return;
  }
  if (!S_ISDIR(st.st_mode)) return;
  entry->is_directory = 1;
  entry->folder_link = 1;
  listing->targets.push_back(LinkTarget{entry->host_at, st.st_dev, st.st_ino});
}

// Adds the host entry whose name lies at `host_at` in the listing's names
// (`room` bytes at most, its zero included), of type `type` (a d_type),
// finding the type with lstat where the listing did not give it.
void add_entry(Listing* listing, size_t host_at, size_t room, unsigned char type) {
  const char* name = listing->names.data() + host_at;
  size_t length = strnlen(name, room);
  if (length == room || length > 0xFFFF) return;  // no zero in its record: not a name
  if (name[0] == '.' && (length == 1 || (length == 2 && name[1] == '.'))) return;
  if (type == DT_UNKNOWN) {
    struct stat st;
    if (host.fstatat(listing->fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return;
    if (!shown_type(st.st_mode)) return;
    type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
  }
  if (type != DT_DIR && type != DT_REG && type != DT_LNK) return;
  // The trash's own folders are never shown: their files are no one's to offer or collect.
  if (type == DT_DIR && is_trash_folder(listing->fd, listing->dev, listing->ino, name)) return;
  ListEntry entry{};
  entry.host_at = static_cast<uint32_t>(host_at);
  entry.host_length = static_cast<uint16_t>(length);
  entry.is_directory = type == DT_DIR;
  if (type == DT_LNK) add_link(listing, name, &entry);
  listing->entries.push_back(entry);
}

// Reads every entry of the listing's folder.  False on a host failure.
// Each read is kept whole in the listing's names, so that the names stay
// where the host put them: one copy per read, not one per entry.
bool read_folder(Listing* listing) {
  // One buffer for every folder: a listing is read to its end before the
  // next one starts.
  alignas(8) static char buffer[DENTS_BUFFER_SIZE];
  constexpr size_t NAME_AT = offsetof(struct dirent64, d_name);
  for (;;) {
    ssize_t got = host.getdents64(listing->fd, buffer, DENTS_BUFFER_SIZE);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    const size_t base = listing->names.size();
    if (base + static_cast<size_t>(got) > UINT32_MAX) return errno = EOVERFLOW, false;
    listing->names.append(buffer, static_cast<size_t>(got));
    // A record is at least 24 bytes: room for every entry of this read.
    listing->entries.reserve(listing->entries.size() + static_cast<size_t>(got) / 24);
    for (size_t at = 0; at < static_cast<size_t>(got);) {
      const struct dirent64* d = reinterpret_cast<const struct dirent64*>(buffer + at);
      if (d->d_reclen <= NAME_AT || at + d->d_reclen > static_cast<size_t>(got)) return errno = EIO, false;
      add_entry(listing, base + at + NAME_AT, d->d_reclen - NAME_AT, d->d_type);
      at += d->d_reclen;
    }
  }
}

// Gives every entry its DOS name and sorts the entries by it.  Entries
// that share a DOS name come in byte order of their host names, so that the
// host's own listing order never shows.
void name_entries(Listing* listing) {
  std::vector<ListEntry>& entries = listing->entries;
  const char* names = listing->names.data();
  char dos[DOS_NAME_SIZE];
  for (ListEntry& e : entries) {
    const char* name = names + e.host_at;
    if (!name_rule_as_83(name, e.host_length, dos)) {  // an 8.3 name is all ASCII
      e.alias = 1;
      e.non_ascii = name_rule_non_ascii(name, e.host_length);
      name_rule_alias_nfc(name, e.host_length, nfc_form_into, dos);
    }
    set_key(&e, dos);
  }
  std::sort(entries.begin(), entries.end(), [names](const ListEntry& a, const ListEntry& b) {
    if (a.key_high != b.key_high) return a.key_high < b.key_high;
    if (a.key_low != b.key_low) return a.key_low < b.key_low;
    return host_less(names, a, b);
  });
  for (size_t i = 1; i < entries.size(); i++)
    if (key_equal(entries[i - 1], entries[i])) entries[i - 1].shared = entries[i].shared = 1;
}

// Puts "." and ".." in front of the sorted entries (below a root only).
void add_dot_entries(Listing* listing) {
  if (listing->is_root) return;
  ListEntry dots[2] = {};
  const char* names[2] = {".", ".."};
  for (int i = 0; i < 2; i++) {
    dots[i].host_at = static_cast<uint32_t>(listing->names.size());
    dots[i].host_length = static_cast<uint16_t>(strlen(names[i]));
    dots[i].is_directory = 1;
    set_key(&dots[i], names[i]);
    listing->names.append(names[i], strlen(names[i]) + 1);
  }
  listing->entries.insert(listing->entries.begin(), dots, dots + 2);
  listing->first_named = 2;
}

// The folder's descriptor for a new listing: the folder's own while no
// listing read through it (its offset is still at the folder's start),
// else one of its own.
void take_listing_fd(Listing* listing, int folder_fd, const std::shared_ptr<FolderFd>& shared) {
  if (shared && shared->fd == folder_fd && !shared->read) {
    shared->read = true;
    listing->shared_fd = shared;
    listing->fd = folder_fd;
    return;
  }
  listing->fd = host.openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
}

std::shared_ptr<Listing> build_listing(int folder_fd, bool is_root, dev_t dev, ino_t ino,
                                       const std::shared_ptr<FolderFd>& shared) {
  auto listing = std::make_shared<Listing>();
  listing->dev = dev;
  listing->ino = ino;
  listing->is_root = is_root;
  take_listing_fd(listing.get(), folder_fd, shared);
  if (listing->fd < 0 || !read_folder(listing.get())) {
    note_failure(errno != 0 ? errno : EIO);
    return nullptr;
  }
  name_entries(listing.get());
  add_dot_entries(listing.get());
  return listing;
}

// ---------------------------------------------------------------- the slots of the searches

// Live searches at most, the oldest given up first: the walk needs two per
// level and the path limit allows about 130 levels; each live listing holds
// one descriptor, so the cap also keeps the layer well inside the fd limit.
constexpr size_t MAX_SEARCHES = 512;
constexpr uint16_t ENDED_SLOT = 0xFFFF;  // state of a search with nothing more to give

struct SearchTable {
  std::vector<Search> slots;             // live and free slots
  uint32_t generation = 0;               // the last generation handed out
  std::shared_ptr<Listing> last_released;  // the listing of the last search that ended
};

SearchTable searches;

}  // namespace

Search* search_of(const DosFind* f) {
  uint16_t slot;
  uint32_t generation;
  if (!read_search_state(f, &slot, &generation) || slot >= searches.slots.size()) return nullptr;
  Search& s = searches.slots[slot];
  if (s.generation == 0 || s.generation != generation) return nullptr;
  return &s;
}

namespace {

void free_search(Search* s) {
  if (s->listing) searches.last_released = s->listing;
  *s = Search{};
}

// Gives back every search started in `f` (a record that starts a new
// search has left its old one, whether or not it ran to its end).
void free_searches_of(const DosFind* f) {
  for (Search& s : searches.slots)
    if (s.generation != 0 && s.owner == f) free_search(&s);
}

// A free slot, the oldest live one given up when the table is full.
uint16_t take_slot() {
  for (size_t i = 0; i < searches.slots.size(); i++)
    if (searches.slots[i].generation == 0) return static_cast<uint16_t>(i);
  if (searches.slots.size() < MAX_SEARCHES) {
    searches.slots.emplace_back();
    return static_cast<uint16_t>(searches.slots.size() - 1);
  }
  size_t oldest = 0;
  for (size_t i = 1; i < searches.slots.size(); i++)
    if (searches.slots[i].generation < searches.slots[oldest].generation) oldest = i;
  free_search(&searches.slots[oldest]);
  return static_cast<uint16_t>(oldest);
}

}  // namespace

// ---------------------------------------------------------------- listings, shared with the layer's other files

// ASCII is its own NFC form; bytes that are not UTF-8 have none.
bool nfc_form(const char* name, size_t length, std::string* out) {
  if (!name_rule_non_ascii(name, length)) return false;
  utf8proc_uint8_t* nfc = nullptr;
  const utf8proc_ssize_t got =
      utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(name), static_cast<utf8proc_ssize_t>(length), &nfc,
                   static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
  if (got < 0) return false;
  const bool differs = static_cast<size_t>(got) != length || memcmp(nfc, name, length) != 0;
  if (differs) out->assign(reinterpret_cast<const char*>(nfc), static_cast<size_t>(got));
  std::free(nfc);  // utf8proc's block, from the C library's own heap: not the layer's memory
  return differs;
}

size_t nfc_form_into(const char* name, size_t length, char* out, size_t size) {
  std::string nfc;
  if (!nfc_form(name, length, &nfc) || nfc.size() > size) return 0;
  memcpy(out, nfc.data(), nfc.size());
  return nfc.size();
}

FolderFd::~FolderFd() {
  if (fd >= 0) host.close(fd);
}

Listing::~Listing() {
  if (fd >= 0 && !shared_fd) host.close(fd);
}

void listing_dos_name(const Listing& listing, uint32_t index, char* out) {
  const ListEntry& e = listing.entries[index];
  for (int i = 0; i < 8; i++) out[i] = static_cast<char>(e.key_high >> (56 - 8 * i));
  for (int i = 0; i < 5; i++) out[8 + i] = static_cast<char>(e.key_low >> (56 - 8 * i));
  out[12] = 0;
}

const char* listing_host_name(const Listing& listing, uint32_t index) {
  return listing.names.data() + listing.entries[index].host_at;
}

std::shared_ptr<Listing> listing_held_or_read(int folder_fd, bool is_root, dev_t dev, ino_t ino,
                                              bool on_current_path,
                                              const std::shared_ptr<Listing>& candidate,
                                              const std::shared_ptr<FolderFd>& shared) {
  auto fits = [&](const std::shared_ptr<Listing>& l) {
    return l && !l->stale && l->dev == dev && l->ino == ino && l->is_root == is_root;
  };
  if (on_current_path) {
    for (Search& s : searches.slots)
      if (s.generation != 0 && fits(s.listing)) return s.listing;
    if (fits(candidate)) return candidate;
  }
  return build_listing(folder_fd, is_root, dev, ino, shared);
}

int listing_find(const Listing& listing, const char* dos_name, int* count) {
  if (count != nullptr) *count = 0;
  if (strlen(dos_name) > 12) return -1;
  ListEntry probe{};
  set_key(&probe, dos_name);
  auto begin = listing.entries.begin() + listing.first_named;
  int first = -1, live = 0;
  for (auto at = std::lower_bound(begin, listing.entries.end(), probe, key_less);
       at != listing.entries.end() && key_equal(*at, probe); ++at) {
    if (at->gone) continue;
    if (first < 0) first = static_cast<int>(at - listing.entries.begin());
    live++;
  }
  if (count != nullptr) *count = live;
  return first;
}

int listing_find_host(const Listing& listing, const char* host_name) {
  size_t length = strlen(host_name);
  for (uint32_t i = listing.first_named; i < listing.entries.size(); i++) {
    const ListEntry& e = listing.entries[i];
    if (!e.gone && e.host_length == length &&
        memcmp(listing.names.data() + e.host_at, host_name, length) == 0)
      return static_cast<int>(i);
  }
  return -1;
}

bool listing_link_target(const Listing& listing, uint32_t index, dev_t* dev, ino_t* ino) {
  const ListEntry& e = listing.entries[index];
  if (!e.folder_link) return false;
  for (const LinkTarget& t : listing.targets) {
    if (t.host_at != e.host_at) continue;
    *dev = t.dev;
    *ino = t.ino;
    return true;
  }
  return false;
}

namespace {

// Applies `change` to every listing the layer still holds.
template <typename Change>
void each_listing(Change change) {
  for (Search& s : searches.slots)
    if (s.generation != 0 && s.listing) change(*s.listing);
  if (searches.last_released) change(*searches.last_released);
}

}  // namespace

void listings_entry_gone(dev_t dev, ino_t ino, const char* host_name) {
  each_listing([&](Listing& l) {
    if (l.dev != dev || l.ino != ino) return;
    int index = listing_find_host(l, host_name);
    if (index >= 0) l.entries[index].gone = 1;
  });
}

void listings_changed(dev_t dev, ino_t ino) {
  each_listing([&](Listing& l) {
    if (l.dev == dev && l.ino == ino) l.stale = true;
  });
}

void listings_left_path(bool (*on_current_path)(dev_t dev, ino_t ino, bool is_root)) {
  each_listing([&](Listing& l) {
    if (!on_current_path(l.dev, l.ino, l.is_root)) l.stale = true;
  });
}

void searches_reset() {
  searches.slots.clear();
  searches.last_released.reset();
}

std::shared_ptr<Listing> searches_take_last_released() {
  std::shared_ptr<Listing> last = std::move(searches.last_released);
  searches.last_released.reset();
  return last;
}

void searches_end_of(DosFind* f) {
  free_searches_of(f);
  write_search_state(f, ENDED_SLOT, 0);
}

Search* search_begin(DosFind* f) {
  uint16_t slot = take_slot();
  Search& s = searches.slots[slot];
  s.owner = f;
  s.generation = ++searches.generation == 0 ? ++searches.generation : searches.generation;
  write_search_state(f, slot, s.generation);
  return &s;
}

void search_end(Search* s, DosFind* f) {
  if (s != nullptr) free_search(s);
  write_search_state(f, ENDED_SLOT, 0);
}

void dos_name_alone(const char* host_name, char* out) {
  name_rule_dos_name(host_name, strlen(host_name), out, nfc_form_into);
}

bool is_valid_83(const char* text) { return name_rule_is_83(text); }

bool dos_name_is_alias(const char* host_name, size_t length) {
  char out[NAME_RULE_83_SIZE];
  return !name_rule_as_83(host_name, length, out);
}

bool shown_type(mode_t mode) { return S_ISREG(mode) || S_ISDIR(mode) || S_ISLNK(mode); }
