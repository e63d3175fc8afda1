// What the Windows host layer's files share with one another (not for
// callers outside platform/).  They stand in one order, each using only
// those below it: search.cc, files.cc, program.cc and identity.cc over
// drives.cc over listing.cc; console.cc, memory.cc and host.cc stand apart.
//
// Host names are UTF-16 on Windows and UTF-8 in the DOS view (the name
// rule hashes the UTF-8 bytes, as on Linux).  Host paths are kept in the
// long form, "\\?\C:\..." or "\\?\UNC\server\share\...", so that no path
// limit of Windows applies and no name is reinterpreted; a folder's host
// path always ends in a backslash.
#pragma once

#include <windows.h>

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

// ---------------------------------------------------------------- text (listing.cc)

// UTF-8 to UTF-16 and back; an invalid sequence becomes U+FFFD.
std::wstring widen(const char* text, size_t length);
std::wstring widen(const std::string& text);
std::string narrow(const wchar_t* text, size_t length);
std::string narrow(const std::wstring& text);

// True when `path` (UTF-8) is a host path: it begins with two backslashes
// (the long form "\\?\..."), which no DOS path does.
bool is_host_path(const char* path);

// A host path in the long form: "C:\X" becomes "\\?\C:\X", "\\server\s"
// becomes "\\?\UNC\server\s"; a path in the long form stays.  The path is
// made full first.  "" when Windows cannot make it full.
std::wstring long_host_path(const std::wstring& path);

// The folder part of a host file path, with its trailing backslash.
std::wstring host_folder_of(const std::wstring& path);

// True when the two UTF-16 names are equal but for the case of letters.
bool same_name_but_case(const std::wstring& a, const std::wstring& b);

// ---------------------------------------------------------------- listings (listing.cc)

// What the layer saw of an entry when a search delivered it in full: a
// later change through its name acts on that entry only (not one put under
// its name since, nor one written to since).
struct SeenEntry {
  bool valid = false;
  FILETIME written{};
  FILETIME created{};
  bool directory = false;
};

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
// layer), else a fresh read.  nullptr when the folder cannot be read.
std::shared_ptr<Listing> listing_of(const std::wstring& folder, bool is_root);

// Index of the first entry shown as `dos_name` (upper case, not "." or
// ".."), -1 when none; *count, when given, gets how many entries are shown
// under it (more than one: nothing may be changed through the name).
int listing_find(const Listing& listing, const char* dos_name, int* count = nullptr);

// Index of the entry whose host name is `name` in any letter case, -1 when none.
int listing_find_host(const Listing& listing, const std::wstring& name);

// After a delete through the layer: the entry leaves every listing of its folder.
void listings_entry_gone(const std::wstring& folder, const std::wstring& name);

// After any other change in a folder: later searches read it again.
void listings_changed(const std::wstring& folder);

// Listings of folders that are no longer on `current` (a folder's host path)
// or above it are not reused.
void listings_left_path(const std::wstring& current);

// Forgets every listing held.
void listings_reset();

// The listing entry of what a search of Windows found: its names (the DOS
// one by the name rule), attributes, time and size; a folder that is a
// reparse point (a link) counts as no folder.
ListEntry entry_from(const WIN32_FIND_DATAW& data);

// The NFC form of a UTF-8 host name as the name rule takes it (names.h,
// NameNfcForm), made by Windows (NormalizeString).
size_t nfc_utf8(const char* name, size_t length, char* out, size_t size);

// The NFC form of a UTF-8 host name; the name itself when it is its own.
std::string nfc_of(const std::string& name);

// Keeps a Win32 error for dos_failure_reason (the last failure noted).
void note_failure(DWORD error);

// Packs a last-write time into DOS date and time words, in local time
// (clamped to 1980-01-01 00:00:00 and 2107-12-31 23:59:58).
void pack_dos_time(const FILETIME& written, uint16_t* date, uint16_t* time);

// ---------------------------------------------------------------- drives and paths (drives.cc)

// Where a DOS path leads: the folder that holds its last component (host
// path with trailing backslash), whether that folder is a drive's root, and
// the last component upper-cased ("" for a path that names a folder only).
struct PathTarget {
  std::wstring folder;
  bool is_root = false;
  std::string name;
};

// Resolves a DOS path (not a host path).  0 on success, else a DOS error code.
int resolve_path(const char* path, PathTarget* target);

// The current directory of the current drive, as a host path with its
// trailing backslash ("" before dos_init), and whether it is a root.
std::wstring current_folder(bool* is_root = nullptr);

// An entry behind a path: the listing of its folder and its index there
// (the first entry shown under the name), how many entries the name
// stands for, and its host path.  For a host path there is no listing.
struct EntryRef {
  std::shared_ptr<Listing> listing;
  int index = -1;
  int count = 0;
  PathTarget target;
  std::wstring host_path;
  ListEntry* entry() const { return listing ? &listing->entries[index] : nullptr; }
};

// Finds the entry behind a DOS path or host path.  0 when there is one;
// DOS_ERR_FILE_NOT_FOUND when the folder holds none (ref->target still
// tells the folder and name), another DOS error when the path fails.
int entry_of(const char* path, EntryRef* ref);

// The host path of drive `drive`'s root (with its trailing backslash) into
// *root, and whether a TWINLST_DRIVE_<letter> variable maps it.  False when
// no drive is behind the letter.
bool drive_root(int drive, std::wstring* root, bool* mapped);

// The host names of the folders of the current directory of the current
// drive, from its root down; *alias (when given) tells whether one of them
// is shown under an alias.
std::vector<std::string> current_host_folders(bool* alias = nullptr);

// ---------------------------------------------------------------- the program file (program.cc)

// Takes the program path from Windows; called once by dos_init.
void program_path_init();

// Takes the program file's identity and removes an aside file of an
// earlier save that Windows would not let go then; called by dos_init once
// the program path is known.
void program_file_init();

// True when the host entry `folder` + `name` is the program file (by file
// identity), its temporary copy or its aside file (by name, in the program
// file's folder, in any letter case), or cannot be looked at.
bool host_entry_is_program(const std::wstring& folder, const std::wstring& name);

// Forgets the program path, its identity and the run's lock.
void program_forget();

// ---------------------------------------------------------------- the list file (listfile.cc)

// Takes the list file's path from TWINLST_LIST_FILE; called once by
// dos_init before program_file_init.
void list_file_init();

// Forgets the list file: dos_list_file gives "" again.
void list_file_forget();

// ---------------------------------------------------------------- the console (console.cc)

// Finds out what standard input and output are (console or not).
void console_init();

// Forgets what console_init found (a test's next dos_init looks again).
void console_forget();

// What the console's control handler does on Ctrl-C, Ctrl-Break, the
// console's close, a logoff or a shutdown: between the save's steps, it
// removes the file dos_remove_at_signal named and ends the run.  FALSE for
// another event (Windows' own handling follows).
BOOL WINAPI console_ctrl(DWORD event);

// All `count` bytes to standard output (UTF-16 to a console, bytes as they
// stand to a pipe or file) or to standard error.
void write_out(const char* text, size_t count);
void write_err(const char* text, size_t count);

// ---------------------------------------------------------------- the layer

// Forgets every drive, search, listing, open file and the program path: the
// layer is as before the first dos_init.  dos_init starts with it; a test
// calls it to leave nothing of its run to the next.
void layer_forget();

// Forgets every search and open file (search.cc, files.cc).
void searches_forget();
void files_forget();
