// The DOS view of Windows folders: a folder read once (FindFirstFileW /
// FindNextFileW over its long host path) into a Listing whose entries carry
// their DOS names from the name rule (platform/names.h), sorted by them, and
// the listings the layer keeps for reuse.
//
// A listing is reused while its folder is on the current path (the current
// directory or a folder above it) and the layer changed nothing in it, so
// that the walk's searches of a directory and its change into each
// subdirectory cost one read of the folder.  A delete through the layer
// takes the entry out of every listing of its folder, a change of its
// attributes updates it there; the other names never change.
#include "platform/win32/listing.h"

#include <algorithm>
#include <cstring>

#include "platform/names.h"
#include "platform/win32/failure.h"
#include "platform/win32/host.h"
#include "platform/win32/text.h"

namespace {

// The listings held for reuse: searches hold theirs too.
constexpr size_t MAX_HELD = 256;
std::vector<std::weak_ptr<Listing>> held;

// Keeps `listing` for reuse, dropping the listings no longer alive.
void hold(const std::shared_ptr<Listing>& listing) {
  std::erase_if(held, [](const std::weak_ptr<Listing>& w) { return w.expired(); });
  if (held.size() >= MAX_HELD) held.erase(held.begin());
  held.push_back(listing);
}

// Strong references: the listings of folders on the current path stay even
// when no search holds them.
std::vector<std::shared_ptr<Listing>> on_path;

// The current directory as the drives last told it (listings_follow_path),
// "" before that.
std::wstring current_path;

bool is_dots(const wchar_t* name) {
  return name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0));
}

ListEntry dot_entry(const char* name, const WIN32_FIND_DATAW* data) {
  ListEntry e;
  strcpy(e.dos, name);
  e.host = name;
  e.whost = name[1] == 0 ? L"." : L"..";
  e.attributes = FILE_ATTRIBUTE_DIRECTORY;
  if (data != nullptr) e.written = data->ftLastWriteTime;
  e.is_directory = true;
  return e;
}

// Reads the folder.  False when Windows cannot list it.
bool read_folder(Listing* listing) {
  WIN32_FIND_DATAW data;
  HANDLE find = win32.find_first_file((listing->folder + L"*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return true;
    note_failure(error);
    return false;
  }
  WIN32_FIND_DATAW dot{}, dot_dot{};
  bool have_dot = false, have_dot_dot = false;
  do {
    if (is_dots(data.cFileName)) {
      if (data.cFileName[1] == 0) dot = data, have_dot = true;
      else dot_dot = data, have_dot_dot = true;
      continue;
    }
    listing->entries.push_back(entry_from(data));
  } while (win32.find_next_file(find, &data));
  DWORD error = GetLastError();
  bool complete = error == ERROR_NO_MORE_FILES;
  if (!complete) note_failure(error);
  win32.find_close(find);
  std::sort(listing->entries.begin(), listing->entries.end(), [](const ListEntry& a, const ListEntry& b) {
    int c = strcmp(a.dos, b.dos);
    return c != 0 ? c < 0 : a.host < b.host;
  });
  if (!listing->is_root) {
    ListEntry dots[2] = {dot_entry(".", have_dot ? &dot : nullptr),
                         dot_entry("..", have_dot_dot ? &dot_dot : nullptr)};
    listing->entries.insert(listing->entries.begin(), dots, dots + 2);
    listing->first_named = 2;
  }
  return complete;
}

// True when `folder` is `current` or a folder above it.
bool on_path_of(const std::wstring& folder, const std::wstring& current) {
  return current.size() >= folder.size() && same_name_but_case(current.substr(0, folder.size()), folder);
}

}  // namespace

ListEntry entry_from(const WIN32_FIND_DATAW& data) {
  ListEntry e;
  e.whost = data.cFileName;
  e.host = narrow(e.whost);
  e.attributes = data.dwFileAttributes;
  e.written = data.ftLastWriteTime;
  e.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  e.is_directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                   (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
  e.alias = !name_rule_dos_name(e.host.data(), e.host.size(), e.dos, nfc_utf8);
  return e;
}

SeenEntry seen_from(const BY_HANDLE_FILE_INFORMATION& info) {
  SeenEntry seen;
  seen.valid = seen.identified = true;
  seen.volume = info.dwVolumeSerialNumber;
  seen.index_high = info.nFileIndexHigh;
  seen.index_low = info.nFileIndexLow;
  seen.written = info.ftLastWriteTime;
  seen.created = info.ftCreationTime;
  seen.directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return seen;
}

bool is_entry_seen(const SeenEntry& seen, const BY_HANDLE_FILE_INFORMATION& info) {
  const SeenEntry now = seen_from(info);
  auto same_time = [](const FILETIME& a, const FILETIME& b) {
    return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
  };
  return seen.valid && seen.identified && now.volume == seen.volume && now.index_high == seen.index_high &&
         now.index_low == seen.index_low && same_time(now.written, seen.written) &&
         same_time(now.created, seen.created) && now.directory == seen.directory;
}

// ---------------------------------------------------------------- listings

std::shared_ptr<Listing> listing_of(const std::wstring& folder, bool is_root) {
  for (const std::weak_ptr<Listing>& w : held) {
    std::shared_ptr<Listing> l = w.lock();
    if (l && !l->stale && l->is_root == is_root && l->folder == folder && on_path_of(folder, current_path))
      return l;
  }
  auto listing = std::make_shared<Listing>();
  listing->folder = folder;
  listing->is_root = is_root;
  if (!read_folder(listing.get())) return nullptr;
  hold(listing);
  if (on_path_of(folder, current_path)) on_path.push_back(listing);
  return listing;
}

int listing_find(const Listing& listing, const char* dos_name, int* count) {
  if (count != nullptr) *count = 0;
  int first = -1, live = 0;
  auto begin = listing.entries.begin() + listing.first_named;
  auto at = std::lower_bound(begin, listing.entries.end(), dos_name,
                             [](const ListEntry& e, const char* name) { return strcmp(e.dos, name) < 0; });
  for (; at != listing.entries.end() && strcmp(at->dos, dos_name) == 0; ++at) {
    if (at->gone) continue;
    if (first < 0) first = static_cast<int>(at - listing.entries.begin());
    live++;
  }
  if (count != nullptr) *count = live;
  return first;
}

int listing_find_host(const Listing& listing, const std::wstring& name) {
  for (uint32_t i = listing.first_named; i < listing.entries.size(); i++)
    if (!listing.entries[i].gone && listing.entries[i].whost == name) return static_cast<int>(i);
  for (uint32_t i = listing.first_named; i < listing.entries.size(); i++)
    if (!listing.entries[i].gone && same_name_but_case(listing.entries[i].whost, name)) return static_cast<int>(i);
  return -1;
}

void listings_entry_gone(const std::wstring& folder, const std::wstring& name) {
  for (const std::weak_ptr<Listing>& w : held) {
    std::shared_ptr<Listing> l = w.lock();
    if (!l || l->folder != folder) continue;
    int index = listing_find_host(*l, name);
    if (index >= 0) l->entries[index].gone = true;
  }
}

void listings_entry_changed(const std::wstring& folder, const std::wstring& name, DWORD attributes,
                            const SeenEntry& seen) {
  for (const std::weak_ptr<Listing>& w : held) {
    std::shared_ptr<Listing> l = w.lock();
    if (!l || l->folder != folder) continue;
    int index = listing_find_host(*l, name);
    if (index < 0) continue;
    l->entries[index].attributes = attributes;
    l->entries[index].seen = seen;
  }
}

void listings_changed(const std::wstring& folder) {
  for (const std::weak_ptr<Listing>& w : held) {
    std::shared_ptr<Listing> l = w.lock();
    if (l && same_name_but_case(l->folder, folder)) l->stale = true;
  }
}

void listings_follow_path(const std::wstring& current) {
  current_path = current;
  std::erase_if(on_path, [&](const std::shared_ptr<Listing>& l) { return !on_path_of(l->folder, current); });
  for (const std::weak_ptr<Listing>& w : held) {
    std::shared_ptr<Listing> l = w.lock();
    if (l && !on_path_of(l->folder, current)) l->stale = true;
  }
}

void listings_reset() {
  held.clear();
  on_path.clear();
  current_path.clear();
}
