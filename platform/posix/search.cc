// The directory search, and what lies behind a DOS name.
//
// Searches.  A search runs over the listing of its folder (listing.cc:
// the DOS view of host folders, and the slots of the live searches, whose
// listings the layer reuses).  The 21-byte state of a DosFind holds a slot
// number and a generation that identify the search's slot, so that any
// number of searches can be active at once.  A search that runs to its end,
// is closed, or whose DosFind starts a new search gives its slot back.
// Attributes, times and sizes (attributes.cc) are fetched per delivered
// entry, and only when the caller's `need` or the mask asks for them.
//
// Behind a DOS name: the host name of the entry it shows, for the dialogue
// (with the host path when a folder on the way has an alias), the host name
// of the entry a search delivered, for the selection, and whether an entry
// a DOS name stands for passes a test (program.cc: the program file).
#include "platform/posix/search.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/services.h"
#include "platform/host_names.h"
#include "platform/posix/attributes.h"
#include "platform/posix/drives.h"
#include "platform/posix/host.h"
#include "platform/posix/listing.h"

namespace {

// ---------------------------------------------------------------- patterns

// Expands a DOS pattern ("*.*", "A?.TXT", "README") into name and extension
// fields; '*' fills the rest of its field with '?'.  False when the pattern
// cannot name any entry (too long, a second dot, an empty name).
bool expand_pattern(const std::string& text, char* out) {
  memset(out, ' ', 11);
  size_t at = 0, field_end = 8;
  bool dot = false;
  for (char c : text) {
    if (c == '.') {
      if (dot) return false;
      dot = true;
      at = 8;
      field_end = 11;
      continue;
    }
    if (c == '*') {
      while (at < field_end) out[at++] = '?';
      continue;
    }
    if (at >= field_end) return false;
    out[at++] = c;
  }
  return !text.empty() && text[0] != '.';
}

bool has_wildcard(const std::string& text) { return text.find_first_of("*?") != std::string::npos; }

// True when a DOS name (not "." or "..") fits the expanded pattern.
bool name_fits(const char* pattern, const char* dos) {
  char fields[11];
  memset(fields, ' ', 11);
  const char* dot = strchr(dos, '.');
  size_t base = dot ? static_cast<size_t>(dot - dos) : strlen(dos);
  memcpy(fields, dos, std::min<size_t>(base, 8));
  if (dot) memcpy(fields + 8, dot + 1, std::min<size_t>(strlen(dot + 1), 3));
  for (int i = 0; i < 11; i++)
    if (pattern[i] != '?' && pattern[i] != fields[i]) return false;
  return true;
}

// "." and ".." fit only a pattern that takes every name.
bool dots_fit(const char* pattern) {
  for (int i = 0; i < 11; i++)
    if (pattern[i] != '?') return false;
  return true;
}

// ---------------------------------------------------------------- delivering an entry

// Fills `f` for entry `index` when the mask lets it through.  True when the
// entry is delivered; false when the mask keeps it back or it vanished.  A
// full record keeps the identity of the host entry it was read from, so
// that a later change through the name reaches that entry or none.
bool deliver_entry(Listing& listing, uint32_t index, uint16_t mask, unsigned need,
                   DosFind* f) {
  ListEntry& e = listing.entries[index];
  const char* host_name = listing_host_name(listing, index);
  bool dots = index < listing.first_named;
  if (need == FIND_SUBDIRS && !e.is_directory) return false;
  if (e.is_directory && !(mask & DOS_DIRECTORY)) return false;
  bool hidden_by_name = !dots && host_name[0] == '.';
  if (hidden_by_name && !(mask & DOS_HIDDEN)) return false;
  uint8_t attrib = e.is_directory ? DOS_DIRECTORY : 0;
  uint16_t date = 0, time = 0;
  uint32_t size = 0;
  bool mask_takes_all = (mask & (DOS_HIDDEN | DOS_SYSTEM)) == (DOS_HIDDEN | DOS_SYSTEM);
  if (need == FIND_FULL) {
    struct stat st;
    if (host.fstatat(listing.fd, host_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (!shown_type(st.st_mode)) return false;
    e.seen = identity_of(st);
    // A link to a folder is shown as the folder it leads to.
    if (e.folder_link && (host.fstatat(listing.fd, host_name, &st, 0) != 0 || !S_ISDIR(st.st_mode))) return false;
    if (dots) {
      attrib = DOS_DIRECTORY;
    } else {
      uint8_t stored = 0;
      StoredState state = read_stored_attributes(listing.fd, host_name, &stored);
      if (state == STORED_VANISHED) return false;
      attrib = attributes_from(st, host_name, state, stored);
    }
    pack_dos_time(st.st_mtim, &date, &time);
    if (!e.is_directory)
      size = st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(st.st_size);
  } else if (!dots && !mask_takes_all) {
    // Only the hidden and system bits decide here; they come from the name
    // and the stored attributes, so no stat is needed.
    uint8_t stored = 0;
    StoredState state = read_stored_attributes(listing.fd, host_name, &stored);
    if (state == STORED_VANISHED) return false;
    uint8_t bits = (hidden_by_name ? DOS_HIDDEN : 0) |
                   (state == STORED_PRESENT ? stored & (DOS_HIDDEN | DOS_SYSTEM) : 0);
    if (bits & ~mask) return false;
  }
  if (attrib & (DOS_HIDDEN | DOS_SYSTEM | DOS_DIRECTORY) & ~mask) return false;
  if (e.dangling) attrib |= DOS_LINK_TO_NOTHING;
  f->attrib = attrib;
  f->date = date;
  f->time = time;
  f->size = size;
  listing_dos_name(listing, index, f->name);
  return true;
}

// Delivers the next entry of search `s` into `f`.  0 while one is delivered.
int search_step(Search* s, DosFind* f) {
  Listing& listing = *s->listing;
  bool takes_all = dots_fit(s->pattern);
  while (s->next < listing.entries.size()) {
    uint32_t index = s->next++;
    if (listing.entries[index].gone) continue;
    if (index < listing.first_named) {
      if (!dots_fit(s->pattern)) continue;
    } else if (!takes_all) {
      char dos[DOS_NAME_SIZE];
      listing_dos_name(listing, index, dos);
      if (!name_fits(s->pattern, dos)) continue;
    }
    if (deliver_entry(listing, index, s->mask, s->need, f)) return 0;
  }
  return DOS_ERR_NO_MORE_FILES;
}

// ---------------------------------------------------------------- a host path of one file

int find_host_file(const char* path, uint16_t mask, DosFind* f, unsigned need) {
  struct stat st;
  if (host.fstatat(AT_FDCWD, path, &st, AT_SYMLINK_NOFOLLOW) != 0) return DOS_ERR_FILE_NOT_FOUND;
  if (!shown_type(st.st_mode)) return DOS_ERR_FILE_NOT_FOUND;
  const char* slash = strrchr(path, '/');
  const char* base = slash ? slash + 1 : path;
  if (base[0] == 0) return DOS_ERR_FILE_NOT_FOUND;
  uint8_t stored = 0;
  StoredState state = read_stored_attributes(-1, path, &stored);
  if (state == STORED_VANISHED) return DOS_ERR_FILE_NOT_FOUND;
  uint8_t attrib = attributes_from(st, base, state, stored);
  if (attrib & (DOS_HIDDEN | DOS_SYSTEM | DOS_DIRECTORY) & ~mask) return DOS_ERR_FILE_NOT_FOUND;
  bool full = need == FIND_FULL;
  f->attrib = full ? attrib : attrib & DOS_DIRECTORY;
  f->date = f->time = 0;
  if (full) pack_dos_time(st.st_mtim, &f->date, &f->time);
  f->size = !full || S_ISDIR(st.st_mode) ? 0
            : st.st_size > 0xFFFFFFFF   ? 0xFFFFFFFFu
                                        : static_cast<uint32_t>(st.st_size);
  dos_name_alone(base, f->name);
  return 0;
}

}  // namespace

// ---------------------------------------------------------------- the search

int dos_find_first(const char* pattern, uint16_t mask, DosFind* f, unsigned need) {
  // The listing of the search that ended last serves only the walk's second
  // search of the same directory; any other search reads afresh.
  std::shared_ptr<Listing> last = searches_take_last_released();
  if (need != FIND_SUBDIRS) last.reset();
  searches_end_of(f);
  if (pattern[0] == '/') return find_host_file(pattern, mask, f, need);
  Folder folder;
  std::string name;
  int status = folder_of_path(pattern, &folder, &name);
  if (status != 0) return status;
  char expanded[11];
  std::shared_ptr<Listing> listing;
  const bool valid = expand_pattern(name, expanded);
  if (valid) listing = listing_of(folder, last);
  folder_release(&folder);
  if (!valid) return DOS_ERR_FILE_NOT_FOUND;
  if (!listing) return DOS_ERR_READ_FAULT;  // not "no files": the folder was not read
  if (!has_wildcard(name)) {
    // One name: the first entry the listing shows under it that the mask
    // lets through (a name may stand for several entries).
    int count = 0;
    int index = listing_find(*listing, name.c_str(), &count);
    for (uint32_t at = static_cast<uint32_t>(index); index >= 0 && count > 0; at++) {
      if (listing->entries[at].gone) continue;
      if (deliver_entry(*listing, at, mask, need, f)) return 0;
      count--;
    }
    return DOS_ERR_FILE_NOT_FOUND;
  }
  Search* s = search_begin(f);
  s->listing = listing;
  s->mask = mask;
  s->need = need;
  memcpy(s->pattern, expanded, sizeof s->pattern);
  if (search_step(s, f) == 0) return 0;
  search_end(s, f);
  return DOS_ERR_NO_MORE_FILES;
}

int dos_find_next(DosFind* f) {
  Search* s = search_of(f);
  if (s == nullptr) return DOS_ERR_NO_MORE_FILES;
  if (search_step(s, f) == 0) return 0;
  search_end(s, f);
  return DOS_ERR_NO_MORE_FILES;
}

void dos_find_close(DosFind* f) { search_end(search_of(f), f); }

// ---------------------------------------------------------------- what lies behind a DOS name

namespace {

// The entries a DOS path names in its folder's listing.
struct Shown {
  std::shared_ptr<Listing> listing;  // the folder's listing
  int index = -1;                    // the first entry shown under the name
  int count = 0;                     // how many entries are shown under it
};

// Looks up the entry a DOS name (or path) stands for; `steps`, when given,
// gets the folders on the way from the drive's root.  False when no entry
// is shown under it.
bool find_shown(const char* name, Shown* out, std::vector<FolderStep>* steps = nullptr) {
  if (name == nullptr || name[0] == 0 || name[0] == '/' || strpbrk(name, "*?") != nullptr)
    return false;
  Folder folder;
  std::string last;
  if (folder_of_path(name, &folder, &last) != 0) return false;
  if (!last.empty() && last != "." && last != "..") {
    out->listing = listing_of(folder);
    if (out->listing) out->index = listing_find(*out->listing, last.c_str(), &out->count);
  }
  if (steps != nullptr) *steps = folder.steps;
  folder_release(&folder);
  return out->index >= 0;
}

// True when entry `at` has the host name `host`: as it stands, or (when
// `as_nfc`) in its NFC form, as dos_found_host_name gives it.
bool has_host_name(const Listing& listing, uint32_t at, const char* host, bool as_nfc) {
  const char* name = listing_host_name(listing, at);
  if (!as_nfc) return strcmp(name, host) == 0;
  std::string nfc;
  return nfc_form(name, listing.entries[at].host_length, &nfc) && nfc == host;
}

// The entry among those shown under one name whose host name is `host`, as
// it stands before one whose NFC form it is; the first one when none is (or
// no host name is given).
uint32_t entry_of_host(const Shown& shown, const char* host) {
  const uint32_t first = static_cast<uint32_t>(shown.index);
  for (const bool as_nfc : {false, true}) {
    int left = shown.count;
    for (uint32_t at = first; host != nullptr && left > 0 && at < shown.listing->entries.size(); at++) {
      if (shown.listing->entries[at].gone) continue;
      if (has_host_name(*shown.listing, at, host, as_nfc)) return at;
      left--;
    }
  }
  return first;
}

// The NFC form dos_found_host_name gave last: the selection matches names as
// they look, whichever normal form a copy tool wrote.  A static of its own,
// as it serves the one entry the walk is at, not a search.
std::string found_nfc;

// The NFC form dos_host_pattern gave last, for the one pattern being matched.
std::string pattern_nfc;

// True when some folder of `steps` is shown under an alias.
bool alias_on_the_way(const std::vector<FolderStep>& steps) {
  for (const FolderStep& step : steps)
    if (dos_name_is_alias(step.host.data(), step.host.size())) return true;
  return false;
}

// The host names of `steps`, for host_path_safe.
std::vector<std::string> host_names_of(const std::vector<FolderStep>& steps) {
  std::vector<std::string> names;
  for (const FolderStep& step : steps) names.push_back(step.host);
  return names;
}

// dos_host_name of the current directory itself: its host path, 1 when an
// alias lies on the way.
int current_host_path(char* out, size_t size) {
  Folder folder;
  std::string last;
  if (folder_of_path(".", &folder, &last) != 0) return -1;
  const std::vector<FolderStep> steps = folder.steps;
  folder_release(&folder);
  host_path_safe(host_names_of(steps), "", out, size);
  return alias_on_the_way(steps) ? 1 : 0;
}

}  // namespace

int dos_host_name(const char* name, char* out, int size, const char* host) {
  if (size <= 0) return -1;
  out[0] = 0;
  if (name != nullptr && name[0] == 0) return current_host_path(out, static_cast<size_t>(size));
  Shown shown;
  std::vector<FolderStep> steps;
  if (!find_shown(name, &shown, &steps)) return -1;
  const uint32_t index = entry_of_host(shown, host);
  const char* host_name = listing_host_name(*shown.listing, index);
  const bool folder_alias = alias_on_the_way(steps);
  if (folder_alias)
    host_path_safe(host_names_of(steps), host_name, out, static_cast<size_t>(size));
  else
    console_safe(host_name, out, static_cast<size_t>(size));
  bool alias = dos_name_is_alias(host_name, shown.listing->entries[index].host_length);
  if (shown.count > 1) return DOS_HOST_NAME_SHARED;
  return alias || folder_alias ? 1 : 0;
}

const char* dos_found_host_name(const DosFind* f) {
  const Search* s = search_of(f);
  if (s == nullptr || !s->listing || s->next == 0) return f->name;
  const uint32_t index = s->next - 1;  // the entry delivered last
  const ListEntry& e = s->listing->entries[index];
  if (index < s->listing->first_named || !(e.alias || e.shared)) return f->name;
  const char* host_name = listing_host_name(*s->listing, index);
  if (e.non_ascii && nfc_form(host_name, e.host_length, &found_nfc)) return found_nfc.c_str();
  return host_name;
}

const char* dos_host_pattern(const char* pattern) {
  return nfc_form(pattern, strlen(pattern), &pattern_nfc) ? pattern_nfc.c_str() : pattern;
}

int shown_entry_that(const char* name, bool (*is)(const Listing& listing, uint32_t index)) {
  Shown shown;
  if (!find_shown(name, &shown)) return -1;
  // Under a shared name, every entry it stands for is looked at.
  for (uint32_t at = static_cast<uint32_t>(shown.index); shown.count > 0; at++) {
    if (shown.listing->entries[at].gone) continue;
    if (is(*shown.listing, at)) return 1;
    shown.count--;
  }
  return 0;
}
