// What the listings of the Windows host layer offer the layer's other
// files: a folder read once in the DOS view, its entries found by DOS name
// or host name, and the listings the layer keeps for reuse.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/services.h"

// What the layer saw of an entry when a search delivered it in full: a
// later change through its name acts on that entry only (not one put under
// its name since, nor one written to since).
struct SeenEntry {
  bool valid = false;
  bool identified = false;  // the volume and file index are known (the search could open the entry)
  DWORD volume = 0;
  DWORD index_high = 0;
  DWORD index_low = 0;
  FILETIME written{};
  FILETIME created{};
  bool directory = false;
};

// What the entry open as `info` is, as a SeenEntry.
SeenEntry seen_from(const BY_HANDLE_FILE_INFORMATION& info);

// True when the entry open as `info` is the one `seen` (valid and
// identified) recorded: the same volume and file index, the same
// creation and last-write time, a folder or not alike.
bool is_entry_seen(const SeenEntry& seen, const BY_HANDLE_FILE_INFORMATION& info);

// One entry of a folder in the DOS view.
struct ListEntry {
  char dos[DOS_NAME_SIZE];        // its DOS name
  std::string host;      // host name, UTF-8
  std::wstring whost;    // host name as Windows has it
  DWORD attributes = 0;  // as the folder read gave them
  FILETIME written{};    // last-write time, as the folder read gave it
  uint64_t size = 0;
  bool is_directory = false;  // a folder that is no reparse point (links are never entered)
  bool alias = false;         // the DOS name is an alias, not the host name upper-cased
  bool gone = false;          // deleted through the layer since the folder was read
  SeenEntry seen;
};

// A folder read once, in the DOS view: "." and ".." first below a root,
// then the entries by DOS name (byte order; entries of one name by host
// name).
struct Listing {
  std::wstring folder;  // host path, with its trailing backslash
  bool is_root = false;
  bool stale = false;   // the layer changed the folder since: later searches read it again
  std::vector<ListEntry> entries;
  uint32_t first_named = 0;  // index of the first entry that is not "." or ".."
};

// The listing of the host folder `folder`: one the layer holds for it
// (reused while the folder is on the current path and unchanged by the
// layer), else a fresh read.  nullptr when the folder cannot be read (the
// reason noted for dos_failure_reason).
std::shared_ptr<Listing> listing_of(const std::wstring& folder, bool is_root);

// Index of the first entry shown as `dos_name` (upper case, not "." or
// ".."), -1 when none; *count, when given, gets how many entries are shown
// under it (more than one: nothing may be changed through the name).
int listing_find(const Listing& listing, const char* dos_name, int* count = nullptr);

// Index of the entry whose host name is `name` in any letter case, -1 when none.
int listing_find_host(const Listing& listing, const std::wstring& name);

// After a delete through the layer: the entry leaves every listing of its folder.
void listings_entry_gone(const std::wstring& folder, const std::wstring& name);

// After a change of an entry's attributes through the layer: the entry
// keeps its place in every listing of its folder, with its attributes and
// what the layer saw of it now.
void listings_entry_changed(const std::wstring& folder, const std::wstring& name, DWORD attributes,
                            const SeenEntry& seen);

// After any other change in a folder: later searches read it again.
void listings_changed(const std::wstring& folder);

// The current directory is now `current` (a folder's host path, "" for
// none): listings of folders that are not on it or above it are no longer
// reused, and those that are stay.  The drives tell every move.
void listings_follow_path(const std::wstring& current);

// Forgets every listing held, and the current directory.
void listings_reset();

// The listing entry of what a search of Windows found: its names (the DOS
// one by the name rule), attributes, time and size; a folder that is a
// reparse point (a link) counts as no folder.
ListEntry entry_from(const WIN32_FIND_DATAW& data);
