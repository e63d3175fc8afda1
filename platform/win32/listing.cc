// The DOS view of Windows folders: a folder read once (FindFirstFileW /
// FindNextFileW over its long host path) into a Listing whose entries carry
// their DOS names from the name rule (platform/names.h), sorted by them, and
// the listings the layer keeps for reuse.
//
// A listing is reused while its folder is on the current path (the current
// directory or a folder above it) and the layer changed nothing in it, so
// that the walk's searches of a directory and its change into each
// subdirectory cost one read of the folder.  A delete through the layer
// takes the entry out of every listing of its folder; the other names never
// change.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/names.h"
#include "platform/win32/host.h"
#include "platform/win32/internal.h"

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

// ---------------------------------------------------------------- text

std::wstring widen(const char* text, size_t length) {
  if (length == 0) return std::wstring();
  int count = MultiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0);
  std::wstring out(static_cast<size_t>(count > 0 ? count : 0), L'\0');
  if (count > 0) MultiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(length), out.data(), count);
  return out;
}

std::wstring widen(const std::string& text) { return widen(text.data(), text.size()); }

std::string narrow(const wchar_t* text, size_t length) {
  if (length == 0) return std::string();
  int count = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(count > 0 ? count : 0), '\0');
  if (count > 0)
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), out.data(), count, nullptr, nullptr);
  return out;
}

std::string narrow(const std::wstring& text) { return narrow(text.data(), text.size()); }

bool is_host_path(const char* path) { return path[0] == '\\' && path[1] == '\\'; }

std::wstring long_host_path(const std::wstring& path) {
  if (path.rfind(L"\\\\?\\", 0) == 0) return path;
  DWORD size = win32.get_full_path_name(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return std::wstring();
  std::wstring full(size, L'\0');
  DWORD got = win32.get_full_path_name(path.c_str(), size, full.data(), nullptr);
  if (got == 0 || got >= size) return std::wstring();
  full.resize(got);
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

std::wstring host_folder_of(const std::wstring& path) {
  size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

bool same_name_but_case(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()),
                              TRUE) == CSTR_EQUAL;
}

size_t nfc_utf8(const char* name, size_t length, char* out, size_t size) {
  std::wstring wide = widen(name, length);
  int room = win32.normalize_string(NormalizationC, wide.data(), static_cast<int>(wide.size()), nullptr, 0);
  if (room <= 0) return 0;
  std::wstring nfc(static_cast<size_t>(room), L'\0');
  int got = win32.normalize_string(NormalizationC, wide.data(), static_cast<int>(wide.size()), nfc.data(), room);
  if (got <= 0) return 0;
  nfc.resize(static_cast<size_t>(got));
  std::string utf8 = narrow(nfc);
  if (utf8.size() > size || (utf8.size() == length && memcmp(utf8.data(), name, length) == 0)) return 0;
  memcpy(out, utf8.data(), utf8.size());
  return utf8.size();
}

std::string nfc_of(const std::string& name) {
  char nfc[NAME_RULE_NFC_SIZE];
  size_t length = name_rule_non_ascii(name.data(), name.size()) ? nfc_utf8(name.data(), name.size(), nfc, sizeof nfc) : 0;
  return length > 0 ? std::string(nfc, length) : name;
}

// ---------------------------------------------------------------- why a service failed

namespace {
DWORD last_failure = 0;  // the Win32 error of the last failure noted, 0 none
}  // namespace

void note_failure(DWORD error) { last_failure = error; }

// Windows' own words for the error (FormatMessageW), else its number.
void dos_failure_reason(char* out, int size) {
  if (size <= 0) return;
  std::string text;
  wchar_t words[512];
  DWORD length = last_failure == 0 ? 0
                     : win32.format_message(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                            last_failure, 0, words, sizeof words / sizeof words[0], nullptr);
  if (length > 0) {
    text = narrow(words, length);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
      text.pop_back();
  }
  if (text.empty()) {
    char number[32];
    std::snprintf(number, sizeof number, "Windows error %lu", static_cast<unsigned long>(last_failure));
    text = last_failure != 0 ? number : "reason unknown";
  }
  std::snprintf(out, static_cast<size_t>(size), "%s", text.c_str());
}

// ---------------------------------------------------------------- listings

std::shared_ptr<Listing> listing_of(const std::wstring& folder, bool is_root) {
  for (const std::weak_ptr<Listing>& w : held) {
    std::shared_ptr<Listing> l = w.lock();
    if (l && !l->stale && l->is_root == is_root && l->folder == folder &&
        on_path_of(folder, current_folder()))
      return l;
  }
  auto listing = std::make_shared<Listing>();
  listing->folder = folder;
  listing->is_root = is_root;
  if (!read_folder(listing.get())) return nullptr;
  hold(listing);
  if (on_path_of(folder, current_folder())) on_path.push_back(listing);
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

void listings_changed(const std::wstring& folder) {
  for (const std::weak_ptr<Listing>& w : held) {
    std::shared_ptr<Listing> l = w.lock();
    if (l && same_name_but_case(l->folder, folder)) l->stale = true;
  }
}

void listings_left_path(const std::wstring& current) {
  std::erase_if(on_path, [&](const std::shared_ptr<Listing>& l) { return !on_path_of(l->folder, current); });
  for (const std::weak_ptr<Listing>& w : held) {
    std::shared_ptr<Listing> l = w.lock();
    if (l && !on_path_of(l->folder, current)) l->stale = true;
  }
}

void listings_reset() {
  held.clear();
  on_path.clear();
}

// ---------------------------------------------------------------- times

void pack_dos_time(const FILETIME& written, uint16_t* date, uint16_t* time) {
  FILETIME local;
  SYSTEMTIME t;
  if (!FileTimeToLocalFileTime(&written, &local) || !FileTimeToSystemTime(&local, &t) || t.wYear < 1980) {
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
