// The program file on Windows: its path (GetModuleFileNameW, in the long
// form), its identity (volume and file index), how it and its copies are
// told among the entries, and the run's lock on it.
//
// The save's replace (files.cc) renames the program file aside where it
// cannot replace it in one step, as Windows refuses to delete or overwrite
// a running program file; Windows refuses to remove the aside file while
// the old program still runs, so the next run removes it once it holds the
// run's lock (and no other run's save can be using it), and with it the
// temporary copy of a save that a kill cut short (a copy of a program
// file: no control handler sees a kill, nor a power loss).  A start that
// finds no file at the carrier's name, but its aside file and its copy,
// says which to rename to it.
#include <cstring>
#include <string>
#include <vector>

#include "platform/services.h"
#include "platform/win32/failure.h"
#include "platform/win32/files.h"
#include "platform/win32/host.h"
#include "platform/win32/program.h"
#include "platform/win32/search.h"
#include "platform/win32/text.h"

namespace {

constexpr DWORD MAX_LONG_PATH = 32768;  // UTF-16 units of any Windows path

struct FileIdentity {
  bool known = false;
  DWORD volume = 0;
  DWORD index_high = 0;
  DWORD index_low = 0;
  bool operator==(const FileIdentity& o) const {
    return known && o.known && volume == o.volume && index_high == o.index_high && index_low == o.index_low;
  }
};

struct ProgramFile {
  char path[4 * MAX_PATH];  // UTF-8, "" when unknown
  std::wstring wpath;
  FileIdentity identity;
  FileIdentity folder;
  std::wstring temporary;   // host name of the temporary copy (dos_set_temporary_paths), "" none
  std::wstring aside;       // host name of the aside file (dos_set_aside_paths), "" none
  HANDLE lock = INVALID_HANDLE_VALUE;
  std::vector<HANDLE> sibling_locks;  // files of its folder that share its temporary copy's name
};

ProgramFile program = {{0}, {}, {}, {}, {}, {}, INVALID_HANDLE_VALUE, {}};
ProgramFile list_file = {{0}, {}, {}, {}, {}, {}, INVALID_HANDLE_VALUE, {}};  // when dos_list_file names one

// The file that carries the run's list: the list file, else the program file.
ProgramFile& carrier() { return list_file.wpath.empty() ? program : list_file; }

FileIdentity identity_of(const std::wstring& path) {
  FileIdentity id;
  HANDLE h = win32.create_file(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return id;
  BY_HANDLE_FILE_INFORMATION info;
  if (win32.get_file_information(h, &info)) {
    id.known = true;
    id.volume = info.dwVolumeSerialNumber;
    id.index_high = info.nFileIndexHigh;
    id.index_low = info.nFileIndexLow;
  }
  win32.close_handle(h);
  return id;
}

// ---------------------------------------------------------------- the run's lock

enum class LockResult { LOCKED, NO_LOCKS, FAILED };

// True when a lock failed with `error` because the file system keeps none.
bool keeps_no_locks(DWORD error) { return error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION; }

// Locks the file at `path`: one byte far beyond any end of it, so that no
// read of the file meets the lock.  The file the name holds once the lock is
// taken: when another run's save moved a new file over the name meanwhile,
// that one is locked in its turn.  *error gets the Win32 error of a failure
// (ERROR_LOCK_VIOLATION: another run holds it).
LockResult lock_named_file(const std::wstring& path, HANDLE* held, DWORD* error) {
  constexpr int TRIES = 8;  // renames in a row that outrun the lock: give up
  *error = ERROR_SHARING_VIOLATION;  // not ERROR_LOCK_VIOLATION: no run was seen to hold it
  for (int tries = 0; tries < TRIES; tries++) {
    HANDLE h = win32.create_file(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return *error = GetLastError(), LockResult::FAILED;
    OVERLAPPED at{};
    at.OffsetHigh = 0x7FFFFFFF;
    if (!win32.lock_file(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
      *error = GetLastError();
      win32.close_handle(h);
      if (*error == ERROR_IO_PENDING) *error = ERROR_LOCK_VIOLATION;
      return keeps_no_locks(*error) ? LockResult::NO_LOCKS : LockResult::FAILED;
    }
    BY_HANDLE_FILE_INFORMATION info;
    FileIdentity named = identity_of(path);
    if (win32.get_file_information(h, &info) && named.known && named.volume == info.dwVolumeSerialNumber &&
        named.index_high == info.nFileIndexHigh && named.index_low == info.nFileIndexLow) {
      *held = h;
      return LockResult::LOCKED;
    }
    win32.close_handle(h);  // the name holds another file now, or none: once more
  }
  return LockResult::FAILED;
}

// The host path of the temporary copy of `file`, "" for none.
std::wstring temporary_of(const ProgramFile& file) {
  return file.temporary.empty() ? std::wstring() : host_folder_of(file.wpath) + file.temporary;
}

// The DOS result of a lock that failed with `error`.
int lock_failure(DWORD error) {
  note_failure(error);
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return DOS_ERR_FILE_NOT_FOUND;
  return error == ERROR_LOCK_VIOLATION ? DOS_IN_USE : DOS_ERR_ACCESS_DENIED;
}

// The stem of a host name: up to its last dot, the whole name without one.
std::wstring stem_of(const std::wstring& name) { return name.substr(0, name.rfind(L'.')); }

// Host names of the files of `folder` (other than `own` and `file` under
// another name) whose temporary copy's name would be the one of `file`
// (the same stem in any letter case); its own copy and its aside file are
// none of them (the aside file is removed under the lock).  0, or the Win32
// error of a failure.
DWORD names_sharing_the_temporary(const ProgramFile& file, const std::wstring& folder, const std::wstring& own,
                                  std::vector<std::wstring>* names) {
  WIN32_FIND_DATAW data;
  HANDLE find = win32.find_first_file((folder + L"*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return GetLastError();
  do {
    const std::wstring name = data.cFileName;
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || same_name_but_case(name, own) ||
        !same_name_but_case(stem_of(name) + L".TMP", file.temporary) || same_name_but_case(name, file.temporary) ||
        same_name_but_case(name, file.aside))
      continue;
    if (!(identity_of(folder + name) == file.identity)) names->push_back(name);
  } while (win32.find_next_file(find, &data));
  DWORD error = GetLastError();
  win32.find_close(find);
  return error == ERROR_NO_MORE_FILES ? 0 : error;
}

void release_locks() {
  if (program.lock != INVALID_HANDLE_VALUE) win32.close_handle(program.lock);
  program.lock = INVALID_HANDLE_VALUE;
  for (HANDLE h : program.sibling_locks) win32.close_handle(h);
  program.sibling_locks.clear();
}

}  // namespace

void program_path_init() {
  program.path[0] = 0;
  program.wpath.clear();
  std::wstring module(MAX_LONG_PATH, L'\0');
  DWORD length = win32.get_module_file_name(nullptr, module.data(), MAX_LONG_PATH);
  if (length == 0 || length >= MAX_LONG_PATH) {
    note_failure(length == 0 ? GetLastError() : ERROR_FILENAME_EXCED_RANGE);
    return;
  }
  module.resize(length);
  std::wstring full = long_host_path(module);
  std::string utf8 = narrow(full);
  if (full.empty() || utf8.size() >= sizeof program.path) {  // unknown, or cut: no path at all is safer
    note_failure(full.empty() ? GetLastError() : ERROR_FILENAME_EXCED_RANGE);
    return;
  }
  memcpy(program.path, utf8.c_str(), utf8.size() + 1);
  program.wpath = full;
}

namespace {

// The identities of `file` and its folder, whose path is known.
void describe(ProgramFile* file) {
  file->identity = identity_of(file->wpath);
  file->folder = identity_of(host_folder_of(file->wpath));
}

// True when the entry (`entry`, `folder` + `name`) is `file`, its
// temporary copy or its aside file.
bool is_file_or_copy(const ProgramFile& file, const FileIdentity& entry, const std::wstring& folder,
                     const std::wstring& name) {
  if (entry == file.identity) return true;
  if (!(identity_of(folder) == file.folder)) return false;
  return same_name_but_case(name, file.temporary) || same_name_but_case(name, file.aside);
}

// True when the host entry `folder` + `name` is the program file (by file
// identity), its temporary copy or its aside file (by name, in the program
// file's folder, in any letter case), the list file or one of its copies,
// or cannot be looked at.
bool host_entry_is_program(const std::wstring& folder, const std::wstring& name) {
  FileIdentity entry = identity_of(folder + name);
  if (!entry.known || dos_program_known() != 0) return true;
  return is_file_or_copy(program, entry, folder, name) ||
         (!list_file.wpath.empty() && is_file_or_copy(list_file, entry, folder, name));
}

}  // namespace

// The list file, when there is one, must be known as well: an entry that
// might be it is never offered.
void program_file_init() {
  if (!program.wpath.empty()) describe(&program);
  const char* list = dos_list_file();
  if (list[0] == 0) return;
  list_file.wpath = widen(list, strlen(list));
  describe(&list_file);
}

void program_forget() {
  release_locks();
  program = ProgramFile{{0}, {}, {}, {}, {}, {}, INVALID_HANDLE_VALUE, {}};
  list_file = ProgramFile{{0}, {}, {}, {}, {}, {}, INVALID_HANDLE_VALUE, {}};
}

int dos_program_known() {
  return program.identity.known && (list_file.wpath.empty() || list_file.identity.known) ? 0 : 1;
}

const char* dos_program_path() { return program.path; }

namespace {

// The host name of a copy (temporary or aside): its folder is its file's.
std::wstring name_of_copy(const char* path) {
  const char* slash = path != nullptr ? strrchr(path, '\\') : nullptr;
  return slash != nullptr ? widen(slash + 1, strlen(slash + 1)) : std::wstring();
}

// The aside files of earlier saves that are still programs, removed once
// the run holds its lock, so that no save of another run is using them.
void clear_stale_asides() {
  clear_aside(program.wpath);
  if (!list_file.wpath.empty()) clear_aside(list_file.wpath);
}

}  // namespace

void dos_set_temporary_paths(const char* temporary, const char* list_temporary) {
  program.temporary = name_of_copy(temporary);
  list_file.temporary = name_of_copy(list_temporary);
}

// The replace (files.cc) takes each file's aside file by its full path.
void dos_set_aside_paths(const char* aside, const char* list_aside) {
  for (auto [path, file] : {std::pair{aside, &program}, std::pair{list_aside, &list_file}}) {
    file->aside = name_of_copy(path);
    if (!file->wpath.empty()) set_aside_path(file->wpath, path != nullptr ? widen(path, strlen(path)) : std::wstring());
  }
}

// The program file (the list file, when there is one) is locked first, then
// every other file of its folder that shares its temporary copy's name
// (`twinlst` beside `twinlst.exe`): a run of one of those holds its own
// first, so of two such runs at least the later one finds the other's lock.
int dos_lock_program() {
  release_locks();  // taken afresh
  const ProgramFile& file = carrier();
  if (file.wpath.empty()) return lock_failure(ERROR_FILE_NOT_FOUND);
  DWORD error = 0;
  LockResult own = lock_named_file(file.wpath, &program.lock, &error);
  if (own == LockResult::NO_LOCKS) return clear_stale_asides(), 0;  // a file system without locks lets every run go on
  const std::wstring folder = host_folder_of(file.wpath);
  if (own != LockResult::LOCKED && error == ERROR_FILE_NOT_FOUND) tell_cut_replace(file.wpath, temporary_of(file));
  if (own != LockResult::LOCKED) return lock_failure(error);
  std::vector<std::wstring> names;
  error = names_sharing_the_temporary(file, folder, file.wpath.substr(folder.size()), &names);
  if (error != 0) return release_locks(), lock_failure(error);
  for (const std::wstring& name : names) {
    HANDLE h = INVALID_HANDLE_VALUE;
    LockResult sibling = lock_named_file(folder + name, &h, &error);
    if (sibling == LockResult::LOCKED) program.sibling_locks.push_back(h);
    // A file gone meanwhile, or one this user may not open, is no run's.
    if (sibling == LockResult::FAILED && error != ERROR_FILE_NOT_FOUND && error != ERROR_ACCESS_DENIED) {
      release_locks();
      if (error != ERROR_LOCK_VIOLATION) return lock_failure(error);
      note_failure(error);
      return DOS_TEMPORARY_IN_USE;
    }
  }
  clear_stale_asides();
  clear_stale_temporary(temporary_of(file));
  return 0;
}

int dos_is_program_file(const char* name) {
  std::shared_ptr<Listing> listing;
  int count = 0;
  int index = current_entry(name, &listing, &count);
  if (index < 0) return 1;
  const std::vector<ListEntry>& entries = listing->entries;
  for (size_t i = static_cast<size_t>(index); i < entries.size() && strcmp(entries[i].dos, entries[index].dos) == 0; i++)
    if (!entries[i].gone && host_entry_is_program(listing->folder, entries[i].whost)) return 1;
  return 0;
}
