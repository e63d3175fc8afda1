// The directory search of the Windows host layer, and what lies behind a
// DOS name: the entry shown under it in the current directory, and its host
// name for the dialogue.
//
// A search runs over the listing of its folder (listing.cc).  The 21-byte
// state of a DosFind holds a slot number and a generation that identify the
// search's slot, so that any number of searches can be active at once.  An
// entry delivered in full is looked at again, through a handle of its own
// (held.h), so that its record is exact and the layer remembers what it
// showed: its volume and file index beside its times.
#include "platform/win32/search.h"

#include <cstring>

#include "platform/host_names.h"
#include "platform/names.h"
#include "platform/search_state.h"
#include "platform/utf8.h"
#include "platform/win32/drives.h"
#include "platform/win32/held.h"
#include "platform/win32/host.h"
#include "platform/win32/text.h"

namespace {

struct Search {
  DosFind* owner = nullptr;
  uint32_t generation = 0;  // 0 = free slot
  std::shared_ptr<Listing> listing;
  uint32_t next = 0;
  uint16_t mask = 0;
  unsigned need = FIND_FULL;
  char pattern[NAME_RULE_FIELDS] = {};
};

constexpr size_t MAX_SEARCHES = 512;
constexpr uint16_t ENDED_SLOT = 0xFFFF;

std::vector<Search> slots;
uint32_t last_generation = 0;

Search* search_of(const DosFind* f) {
  uint16_t slot;
  uint32_t generation;
  if (!read_search_state(f, &slot, &generation) || slot >= slots.size() || slots[slot].generation == 0 ||
      slots[slot].generation != generation)
    return nullptr;
  return &slots[slot];
}

void end_searches_of(DosFind* f) {
  for (Search& s : slots)
    if (s.generation != 0 && s.owner == f) s = Search{};
  write_search_state(f, ENDED_SLOT, 0);
}

Search* begin_search(DosFind* f) {
  end_searches_of(f);
  size_t slot = 0;
  while (slot < slots.size() && slots[slot].generation != 0) slot++;
  if (slot == slots.size()) {
    if (slots.size() < MAX_SEARCHES) {
      slots.emplace_back();
    } else {
      slot = 0;
      for (size_t i = 1; i < slots.size(); i++)
        if (slots[i].generation < slots[slot].generation) slot = i;
    }
  }
  Search& s = slots[slot];
  s = Search{};
  s.owner = f;
  s.generation = ++last_generation == 0 ? ++last_generation : last_generation;
  write_search_state(f, static_cast<uint16_t>(slot), s.generation);
  return &s;
}

uint8_t dos_attributes(DWORD attributes, bool is_directory) {
  uint8_t attrib = 0;
  if (attributes & FILE_ATTRIBUTE_READONLY) attrib |= DOS_READ_ONLY;
  if (attributes & FILE_ATTRIBUTE_HIDDEN) attrib |= DOS_HIDDEN;
  if (attributes & FILE_ATTRIBUTE_SYSTEM) attrib |= DOS_SYSTEM;
  if (attributes & FILE_ATTRIBUTE_ARCHIVE) attrib |= DOS_ARCHIVE;
  if (is_directory) attrib |= DOS_DIRECTORY;
  return attrib;
}

// Packs a last-write time into DOS date and time words, in local time
// (clamped to 1980-01-01 00:00:00 and 2107-12-31 23:59:58; a time Windows
// cannot turn into local time reads as the first of them).
void pack_dos_time(const FILETIME& written, uint16_t* date, uint16_t* time) {
  FILETIME local;
  SYSTEMTIME t;
  if (!win32.file_time_to_local_file_time(&written, &local) || !win32.file_time_to_system_time(&local, &t) ||
      t.wYear < 1980) {
    *date = (1 << 5) | 1;  // 1 January 1980
    *time = 0;
    return;
  }
  if (t.wYear > 2107) {
    *date = static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
    *time = static_cast<uint16_t>((23 << 11) | (59 << 5) | 29);
    return;
  }
  *date = static_cast<uint16_t>(((t.wYear - 1980) << 9) | (t.wMonth << 5) | t.wDay);
  *time = static_cast<uint16_t>((t.wHour << 11) | (t.wMinute << 5) | (t.wSecond / 2));
}

// The entry at `path` looked at again, through a handle (the entry itself,
// not what a link leads to, where Windows tells them apart): its attributes,
// last-write time and size, and what the layer saw of it into *seen.  One
// that cannot be opened is looked at by its path, and *seen then knows no
// volume and file index (nothing is changed through its name).  False when
// the entry cannot be looked at at all.
bool look_again(const std::wstring& path, SeenEntry* seen, DWORD* attributes, FILETIME* written, uint64_t* size) {
  HeldEntry held;
  if (hold_entry(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &held) == 0) {
    *seen = seen_from(held.info);
    *attributes = held.info.dwFileAttributes;
    *written = held.info.ftLastWriteTime;
    *size = (static_cast<uint64_t>(held.info.nFileSizeHigh) << 32) | held.info.nFileSizeLow;
    return true;
  }
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!win32.get_file_attributes_ex(path.c_str(), GetFileExInfoStandard, &data)) return false;
  *seen = SeenEntry{};
  seen->valid = true;
  *attributes = data.dwFileAttributes;
  *written = data.ftLastWriteTime;
  *size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return true;
}

// Fills `f` for entry `index` when the mask lets it through.
bool deliver(Search* s, uint32_t index, DosFind* f) {
  Listing& listing = *s->listing;
  ListEntry& e = listing.entries[index];
  bool dots = index < listing.first_named;
  if (s->need == FIND_SUBDIRS && !e.is_directory) return false;
  if (e.is_directory && !(s->mask & DOS_DIRECTORY)) return false;
  DWORD attributes = e.attributes;
  FILETIME written = e.written;
  uint64_t size = e.size;
  if (s->need == FIND_FULL && !dots && !look_again(listing.folder + e.whost, &e.seen, &attributes, &written, &size))
    return false;
  uint8_t attrib = dots ? DOS_DIRECTORY : dos_attributes(attributes, e.is_directory);
  if (attrib & (DOS_HIDDEN | DOS_SYSTEM) & ~s->mask) return false;
  if (s->need == FIND_FULL) {
    f->attrib = attrib;
    pack_dos_time(written, &f->date, &f->time);
    f->size = e.is_directory ? 0 : size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(size);
  } else {
    f->attrib = attrib & DOS_DIRECTORY;
    f->date = f->time = 0;
    f->size = 0;
  }
  memcpy(f->name, e.dos, sizeof f->name);
  return true;
}

int step(Search* s, DosFind* f) {
  const Listing& listing = *s->listing;
  while (s->next < listing.entries.size()) {
    uint32_t index = s->next++;
    const ListEntry& e = listing.entries[index];
    if (e.gone) continue;
    bool fits = index < listing.first_named ? name_rule_takes_all(s->pattern) : name_rule_fits(s->pattern, e.dos);
    if (fits && deliver(s, index, f)) return 0;
  }
  s->listing.reset();
  *s = Search{};
  write_search_state(f, ENDED_SLOT, 0);
  return DOS_NO_MORE_FILES;
}

// A listing of the one file a host path names.
std::shared_ptr<Listing> host_file_listing(const char* path) {
  std::wstring wpath = widen(path, strlen(path));
  WIN32_FIND_DATAW data;
  HANDLE find = win32.find_first_file(wpath.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return nullptr;
  win32.find_close(find);
  auto listing = std::make_shared<Listing>();
  listing->folder = host_folder_of(wpath);
  listing->is_root = true;
  ListEntry e = entry_from(data);
  e.is_directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;  // the path names it, link or not
  listing->entries.push_back(e);
  return listing;
}

// True when entry `index` shares its DOS name with a neighbour.
bool shares_name(const Listing& listing, size_t index) {
  const std::vector<ListEntry>& entries = listing.entries;
  return (index > listing.first_named && strcmp(entries[index - 1].dos, entries[index].dos) == 0) ||
         (index + 1 < entries.size() && strcmp(entries[index + 1].dos, entries[index].dos) == 0);
}

// The entry among the `count` shown under the name of entry `first` whose
// host name is `host`, as it stands before one whose NFC form it is; the
// first one when none is (or no host name is given).
size_t entry_of_host(const Listing& listing, size_t first, int count, const char* host) {
  for (const bool as_nfc : {false, true}) {
    int left = count;
    for (size_t at = first; host != nullptr && left > 0 && at < listing.entries.size(); at++) {
      const ListEntry& e = listing.entries[at];
      if (e.gone) continue;
      if ((as_nfc ? nfc_of(e.host) : e.host) == host) return at;
      left--;
    }
  }
  return first;
}

// The NFC form dos_found_host_name gave last.
std::string found_host;

// The NFC form dos_host_pattern gave last, for the one pattern being matched.
std::string pattern_nfc;

// True when the `length` bytes of `text` are UTF-8 through and through:
// only such a pattern has an NFC form (Windows would put U+FFFD in place
// of the other bytes).
bool whole_utf8(const char* text, size_t length) {
  for (size_t at = 0; at < length;) {
    uint32_t code_point = 0;
    const size_t taken = utf8_decode(text + at, length - at, &code_point);
    if (taken == 0) return false;
    at += taken;
  }
  return true;
}

}  // namespace

int current_entry(const char* name, std::shared_ptr<Listing>* listing, int* count) {
  bool is_root = false;
  std::wstring folder = current_folder(&is_root);
  if (folder.empty()) return -1;
  *listing = listing_of(folder, is_root);
  if (!*listing) return -1;
  std::string upper(name);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return listing_find(**listing, upper.c_str(), count);
}

void searches_forget() {
  slots.clear();
  last_generation = 0;
}

int dos_find_first(const char* pattern, uint16_t mask, DosFind* f, unsigned need) {
  std::shared_ptr<Listing> listing;
  char fields[NAME_RULE_FIELDS];
  if (is_host_path(pattern)) {
    listing = host_file_listing(pattern);
    if (!listing) {
      end_searches_of(f);
      return DOS_NO_MORE_FILES;
    }
    memset(fields, '?', sizeof fields);
  } else {
    PathTarget target;
    int status = resolve_path(pattern, &target);
    if (status != 0) {
      end_searches_of(f);
      return status;
    }
    if (target.name.empty() || !name_rule_expand(target.name.c_str(), fields)) {
      end_searches_of(f);
      return DOS_NO_MORE_FILES;
    }
    listing = listing_of(target.folder, target.is_root);
    if (!listing) {
      end_searches_of(f);
      return DOS_READ_FAULT;
    }
  }
  Search* s = begin_search(f);
  s->listing = listing;
  s->mask = mask;
  s->need = need;
  memcpy(s->pattern, fields, sizeof fields);
  return step(s, f);
}

int dos_find_next(DosFind* f) {
  Search* s = search_of(f);
  if (s == nullptr) return DOS_NO_MORE_FILES;
  return step(s, f);
}

void dos_find_close(DosFind* f) {
  Search* s = search_of(f);
  if (s != nullptr) *s = Search{};
  write_search_state(f, ENDED_SLOT, 0);
}

namespace {

// The Host name line's path below a folder shown under an alias: the Windows
// path from the drive, "C:\Downloads\setup-tool-2.4.deb", every folder by
// its host name, into out (`size` bytes with its zero).  Where it does not
// fit, its leading folders give way to "...\" (behind the drive), and when
// not even that fits, the name stands alone.  A Windows name holds neither
// '/' nor '\', so every '/' that host_path_safe joins with becomes '\'.
void windows_path_safe(const std::vector<std::string>& folders, const char* host_name, char* out, size_t size) {
  constexpr size_t DRIVE_LENGTH = 3;  // "C:\"
  if (size <= DRIVE_LENGTH) {
    console_safe(host_name, out, size);
    return;
  }
  host_path_safe(folders, host_name, out + DRIVE_LENGTH, size - DRIVE_LENGTH);
  char* tail = out + DRIVE_LENGTH;
  if (strchr(tail, '/') == nullptr) {  // the name alone, which no drive goes before
    memmove(out, tail, strlen(tail) + 1);
    return;
  }
  for (char* p = tail; *p != 0; p++)
    if (*p == '/') *p = '\\';
  out[0] = dos_drive_letter(dos_current_drive());
  out[1] = ':';
  out[2] = '\\';
}

// dos_host_name of the current directory itself: its Windows path from the
// drive, every folder by its host name, 1 when a folder on the way (itself
// included) is shown under an alias; else "" and 0.
int current_host_path(char* out, size_t size) {
  bool folder_alias = false;
  const std::vector<std::string> folders = current_host_folders(&folder_alias);
  if (!folder_alias) return 0;
  windows_path_safe(folders, "", out, size);
  return 1;
}

}  // namespace

int dos_host_name(const char* name, char* out, int size, const char* host) {
  if (size <= 0) return -1;
  out[0] = 0;
  if (name != nullptr && name[0] == 0) return current_host_path(out, static_cast<size_t>(size));
  std::shared_ptr<Listing> listing;
  int count = 0;
  int index = current_entry(name, &listing, &count);
  if (index < 0) return -1;
  const ListEntry& e = listing->entries[entry_of_host(*listing, static_cast<size_t>(index), count, host)];
  bool folder_alias = false;
  std::vector<std::string> folders = current_host_folders(&folder_alias);
  if (folder_alias)
    windows_path_safe(folders, e.host.c_str(), out, static_cast<size_t>(size));
  else
    console_safe(e.host.c_str(), out, static_cast<size_t>(size));
  return count > 1 ? DOS_HOST_NAME_SHARED : e.alias || folder_alias ? 1 : 0;
}

const char* dos_found_host_name(const DosFind* f) {
  const Search* s = search_of(f);
  if (s == nullptr || !s->listing || s->next == 0) return f->name;
  const size_t index = s->next - 1;  // the entry delivered last
  const ListEntry& e = s->listing->entries[index];
  if (index < s->listing->first_named || !(e.alias || shares_name(*s->listing, index))) return f->name;
  found_host = nfc_of(e.host);
  return found_host.c_str();
}

const char* dos_host_pattern(const char* pattern) {
  const size_t length = strlen(pattern);
  if (!name_rule_non_ascii(pattern, length) || !whole_utf8(pattern, length)) return pattern;
  pattern_nfc = nfc_of(pattern);
  return pattern_nfc.c_str();
}
