// The file services of the Windows host layer: attributes with the real
// bits (read-only, hidden, system, archive, which Windows keeps itself),
// delete, rename, the save's replace, open, create, read and write, the
// free space of a disk.
//
// A change through a DOS name acts on the one entry the user was shown: a
// name that stands for several entries is refused, and an entry that a
// search delivered in full is changed only while its name still holds
// that entry as it was then (the same volume and file index, the same
// creation and last-write time).
//
// A change is made through the handle of the entry checked (held.h), which
// no other program may delete or rename meanwhile: the delete, the
// attributes, the rename, and the removal of the save's copies.  A link is
// never changed (DOS_ENTRY_IS_LINK), nor what it leads to.
//
// Windows refuses to delete or overwrite a running program file but lets it
// be renamed.  Where Windows allows it (NTFS), the replace moves the copy,
// written and flushed by the save, over the running program file in one
// step, as POSIX renames.  Elsewhere (FAT; Wine) it renames the program
// file aside (to its aside file, TWINLST.OLD beside TWINLST.EXE, as the
// name list names it), moves the copy into its place (MoveFileExW with
// MOVEFILE_WRITE_THROUGH) right after, and then removes the aside file;
// Windows refuses that while the old program still runs, so the next run
// removes it once it holds the run's lock (program.cc).  When the copy
// cannot be moved into place, the aside file is moved back; only when that
// fails too, or the run is cut short between the two renames, does no
// program file stand at its name, and the message (that of the next start,
// for a list file) then says which file to rename to it.  An aside file is
// only ever removed when it begins as a program does: a file of the user's
// that has the name is in the way, which the check before pass 1 says
// (dos_replaceable).
#include "platform/win32/files.h"

#include <cstring>
#include <vector>

#include "platform/names.h"
#include "platform/win32/drives.h"
#include "platform/win32/failure.h"
#include "platform/win32/held.h"
#include "platform/win32/host.h"
#include "platform/win32/listing.h"
#include "platform/win32/text.h"

namespace {

constexpr int FIRST_HANDLE = 5;  // as DOS: 0 to 4 are the standard handles
constexpr int MAX_FILES = 16;
HANDLE files[MAX_FILES];
bool files_ready = false;

// The attribute bits a DOS attribute byte sets, and those that Windows keeps
// apart from them.
constexpr DWORD DOS_BITS = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                           FILE_ATTRIBUTE_ARCHIVE;
constexpr DWORD KEPT_BITS = FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_TEMPORARY;

// The aside files the name list told (dos_set_aside_paths, program.cc), by
// the file each belongs to.
struct AsideOf {
  std::wstring file;   // host path of the file the replace puts aside
  std::wstring aside;  // host path of its aside file
};
std::vector<AsideOf> asides;

// Others may read and write an entry held for a change, never delete or
// rename it.
constexpr DWORD SHARE_BUT_DELETE = FILE_SHARE_READ | FILE_SHARE_WRITE;

void ready_files() {
  if (files_ready) return;
  for (HANDLE& h : files) h = INVALID_HANDLE_VALUE;
  files_ready = true;
}

int dos_error(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND: return DOS_ERR_FILE_NOT_FOUND;
    case ERROR_PATH_NOT_FOUND: return DOS_ERR_PATH_NOT_FOUND;
    case ERROR_NOT_SAME_DEVICE: return DOS_ERR_NOT_SAME_DEVICE;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS: return DOS_ERR_FILE_EXISTS;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return DOS_ERR_WRITE_FAULT;
    default: return DOS_ERR_ACCESS_DENIED;
  }
}

HANDLE handle_of(int handle) {
  ready_files();
  int slot = handle - FIRST_HANDLE;
  return slot >= 0 && slot < MAX_FILES ? files[slot] : INVALID_HANDLE_VALUE;
}

int take_handle(HANDLE h) {
  ready_files();
  for (int slot = 0; slot < MAX_FILES; slot++)
    if (files[slot] == INVALID_HANDLE_VALUE) {
      files[slot] = h;
      return FIRST_HANDLE + slot;
    }
  win32.close_handle(h);
  return -1;
}

// Gives the entry held the attribute bits `wanted` through its handle; its
// listings keep it, as it is now.
int set_host_attributes(const EntryRef& ref, HeldEntry* held, DWORD wanted) {
  const DWORD error = set_held_attributes(*held, wanted);
  if (error != 0) return dos_error(error);
  if (!reread_held(held)) return listings_changed(folder_of(ref)), 0;
  listings_entry_changed(folder_of(ref), name_in_folder(ref), held->info.dwFileAttributes, seen_from(held->info));
  return 0;
}

// Where a new file `path` would stand: the host path of an entry shown
// under its name, else of a new entry under the DOS name itself.
int path_to_create(const char* path, EntryRef* ref) {
  int status = entry_of(path, ref);
  if (status == 0) return ref->count > 1 ? DOS_ERR_ACCESS_DENIED : 0;
  if (status != DOS_ERR_FILE_NOT_FOUND || is_host_path(path)) {
    if (is_host_path(path)) return 0;
    return status;
  }
  if (!name_rule_is_83(ref->target.name.c_str())) return DOS_ERR_PATH_NOT_FOUND;
  ref->host_path = ref->target.folder + widen(ref->target.name);
  return 0;
}

// True when the entry held, opened by the host path `path`, is no link and
// stands at that path.
bool stands_at(const HeldEntry& held, const std::wstring& path) {
  const std::wstring folder = host_folder_of(path);
  return !(held.info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
         where_held(held, folder, path.substr(folder.size())) == HeldAt::SHOWN;
}

// Whether the file `path` may be truncated by create: a file that has
// other hard links is made anew under its name (removed through its
// handle), so that truncating it never empties the others; a link is never
// written through (under Wine a Unix link to a file looks like that file).
// True when it may be truncated, or no file stands there yet; false also
// when the file cannot be held to be told.
bool may_truncate(const std::wstring& path) {
  HeldEntry held;
  const DWORD error = hold_entry(path, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE, &held);
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return true;
  if (error != 0 || !stands_at(held, path)) return false;
  return held.info.nNumberOfLinks <= 1 || delete_held(&held) == 0;
}

// ---------------------------------------------------------------- the save's replace

// The aside file of `file`, "" when none was told.
std::wstring aside_of(const std::wstring& file) {
  for (const AsideOf& told : asides)
    if (same_name_but_case(told.file, file)) return told.aside;
  return std::wstring();
}

// True when the file held as `h` begins with the EXE header "MZ", as a
// program does; false when it does not, or cannot be read.
bool begins_as_a_program(HANDLE h) {
  char head[2] = {0, 0};
  DWORD got = 0;
  return win32.read_file(h, head, sizeof head, &got, nullptr) && got == 2 && head[0] == 'M' && head[1] == 'Z';
}

// True when the file held as `h` holds the list area's marker, as every
// copy of a program file does; false when it does not, or cannot be read.
// The marker's first byte stands apart from the rest, so that the program
// file itself holds the marker once.
bool holds_marker(HANDLE h) {
  constexpr char FIRST = '*';
  constexpr char REST[] = "NAMES";
  std::vector<char> block(64 * 1024);
  size_t matched = 0;  // bytes of the marker matched so far
  DWORD got = 0;
  while (win32.read_file(h, block.data(), static_cast<DWORD>(block.size()), &got, nullptr) && got > 0) {
    for (DWORD i = 0; i < got; i++) {
      const char byte = block[i];
      matched = matched > 0 && byte == REST[matched - 1] ? matched + 1 : byte == FIRST ? 1 : 0;
      if (matched == sizeof REST) return true;  // the first byte and the five of REST
    }
  }
  return false;
}

// What remove_copy found at its path.
enum class Removal {
  REMOVED,  // a file that was wanted, removed
  NONE,     // no entry stands there
  KEPT,     // an entry stands there that is not wanted, or cannot be removed
};

// Removes the copy at `path` (the save's, by name beside its file) when
// `wanted` says so of what it holds: the file is held against every other
// change from the look to the removal (read sharing only) and removed
// through its handle; a link is never removed, nor what it leads to.
Removal remove_copy(const std::wstring& path, bool (*wanted)(HANDLE)) {
  HeldEntry held;
  const DWORD error = hold_entry(path, GENERIC_READ | DELETE, FILE_SHARE_READ, &held);
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return Removal::NONE;
  if (error != 0 || (held.info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !stands_at(held, path) ||
      !wanted(held.handle) || delete_held(&held) != 0)
    return Removal::KEPT;
  listings_changed(host_folder_of(path));
  return Removal::REMOVED;
}

// 0 when the file at `path` can be renamed: no other program holds it open
// without letting it go (an open for DELETE, which the rename needs, is
// refused then); DOS_HELD_OPEN when one holds it; else the DOS error of
// the refusal.
int renamable(const std::wstring& path) {
  HANDLE h = win32.create_file(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h != INVALID_HANDLE_VALUE) return win32.close_handle(h), 0;
  DWORD error = GetLastError();
  note_failure(error);
  return error == ERROR_SHARING_VIOLATION ? DOS_HELD_OPEN : dos_error(error);
}

// Says which file to rename to the program file's name, when neither the
// copy nor the aside file could be put there.
void tell_which_file_to_rename(const std::wstring& from, const std::wstring& to, const std::wstring& aside) {
  dos_printf("\nNo program file stands at %s now: rename %s (with the new list) or %s (the old one) to it.\n",
             narrow(to).c_str(), narrow(from).c_str(), narrow(aside).c_str());
}

// The copy put in the place of the program file in one step, as POSIX
// renames, where Windows allows it over a running program (NTFS): true
// when it is done; false, and nothing changed, on FAT and under Wine, which
// refuse it.
bool replace_in_one_step(const std::wstring& source, const std::wstring& target) {
  HeldEntry held;
  return hold_entry(source, DELETE, FILE_SHARE_READ, &held) == 0 &&
         rename_held(held, target, RenameHow::OVER_IN_ONE_STEP) == 0;
}

// The program file renamed aside and the copy moved into its place, the
// one right after the other: between them no file stands at the program
// file's name.  When the copy cannot be moved, the aside file back.
int swap_in(const std::wstring& source, const std::wstring& target, const std::wstring& aside) {
  if (!win32.move_file(target.c_str(), aside.c_str(), MOVEFILE_WRITE_THROUGH)) return note_failure(GetLastError()), DOS_ERR_ACCESS_DENIED;
  if (win32.move_file(source.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) return 0;
  note_failure(GetLastError());
  if (!win32.move_file(aside.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH))
    tell_which_file_to_rename(source, target, aside);
  return DOS_ERR_ACCESS_DENIED;
}

}  // namespace

std::wstring folder_of(const EntryRef& ref) {
  return ref.listing ? ref.target.folder : host_folder_of(ref.host_path);
}

std::wstring name_in_folder(const EntryRef& ref) { return ref.host_path.substr(folder_of(ref).size()); }

int hold_changeable(const char* path, DWORD access, DWORD share, EntryRef* ref, HeldEntry* held) {
  int status = entry_of(path, ref);
  if (status != 0) return status;
  if (ref->count > 1) return DOS_ERR_ACCESS_DENIED;
  const ListEntry* e = ref->entry();
  if (e != nullptr && static_cast<uint32_t>(ref->index) < ref->listing->first_named) return DOS_ERR_ACCESS_DENIED;
  const bool seen = e != nullptr && e->seen.valid;
  const DWORD error = hold_entry(ref->host_path, access, share, held);
  if (seen && (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)) return DOS_ENTRY_CHANGED;  // gone since
  if (error != 0) return dos_error(error);
  if (seen && !is_entry_seen(e->seen, held->info))
    return e->seen.identified ? DOS_ENTRY_CHANGED : DOS_ERR_ACCESS_DENIED;  // another entry, or one not known
  if (held->info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return DOS_ENTRY_IS_LINK;
  switch (where_held(*held, folder_of(*ref), name_in_folder(*ref))) {
    case HeldAt::SHOWN: return 0;
    case HeldAt::ELSEWHERE: return DOS_ENTRY_IS_LINK;
    default: return DOS_ERR_ACCESS_DENIED;
  }
}

void set_aside_path(const std::wstring& file, const std::wstring& aside) {
  std::erase_if(asides, [&](const AsideOf& told) { return same_name_but_case(told.file, file); });
  if (!file.empty() && !aside.empty()) asides.push_back({file, aside});
}

bool clear_aside(const std::wstring& file) {
  const std::wstring aside = aside_of(file);
  if (aside.empty() || same_name_but_case(aside, file)) return false;
  return remove_copy(aside, begins_as_a_program) != Removal::KEPT;
}

void clear_stale_temporary(const std::wstring& temporary) {
  if (!temporary.empty()) remove_copy(temporary, holds_marker);
}

void tell_cut_replace(const std::wstring& file, const std::wstring& temporary) {
  const std::wstring aside = aside_of(file);
  if (aside.empty() || temporary.empty() || win32.get_file_attributes(aside.c_str()) == INVALID_FILE_ATTRIBUTES ||
      win32.get_file_attributes(temporary.c_str()) == INVALID_FILE_ATTRIBUTES)
    return;
  tell_which_file_to_rename(temporary, file, aside);
}

void files_forget() {
  asides.clear();
  ready_files();
  for (HANDLE& h : files)
    if (h != INVALID_HANDLE_VALUE) {
      win32.close_handle(h);
      h = INVALID_HANDLE_VALUE;
    }
}

// ---------------------------------------------------------------- attributes

int dos_get_attributes(const char* path, uint8_t* attrib) {
  EntryRef ref;
  int status = entry_of(path, &ref);
  if (status != 0) return status;
  DWORD a = win32.get_file_attributes(ref.host_path.c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return dos_error(GetLastError());
  *attrib = static_cast<uint8_t>(a & (DOS_READ_ONLY | DOS_HIDDEN | DOS_SYSTEM | DOS_ARCHIVE));
  if ((a & FILE_ATTRIBUTE_DIRECTORY) && !(a & FILE_ATTRIBUTE_REPARSE_POINT)) *attrib |= DOS_DIRECTORY;
  return 0;
}

int dos_make_writable(const char* path) {
  EntryRef ref;
  HeldEntry held;
  int status = hold_changeable(path, FILE_WRITE_ATTRIBUTES, SHARE_BUT_DELETE, &ref, &held);
  if (status != 0) return status;
  const DWORD a = held.info.dwFileAttributes;
  if (!(a & FILE_ATTRIBUTE_READONLY)) return 0;
  return set_host_attributes(ref, &held, a & (DOS_BITS | KEPT_BITS) & ~FILE_ATTRIBUTE_READONLY);
}

int dos_set_attributes(const char* path, uint8_t attrib) {
  EntryRef ref;
  HeldEntry held;
  int status = hold_changeable(path, FILE_WRITE_ATTRIBUTES, SHARE_BUT_DELETE, &ref, &held);
  if (status != 0) return status;
  const DWORD a = held.info.dwFileAttributes;
  DWORD wanted = (a & KEPT_BITS) | (attrib & (DOS_READ_ONLY | DOS_HIDDEN | DOS_SYSTEM | DOS_ARCHIVE));
  if ((a & (DOS_BITS | KEPT_BITS)) == wanted) return 0;
  return set_host_attributes(ref, &held, wanted);
}

// ---------------------------------------------------------------- files

int dos_delete(const char* path) {
  EntryRef ref;
  HeldEntry held;
  int status = hold_changeable(path, DELETE, SHARE_BUT_DELETE, &ref, &held);
  if (status != 0) return status;
  if (held.info.dwFileAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) return DOS_ERR_ACCESS_DENIED;
  const DWORD error = delete_held(&held);
  if (error != 0) return dos_error(error);
  listings_entry_gone(folder_of(ref), name_in_folder(ref));
  return 0;
}

int dos_rename(const char* from, const char* to) {
  EntryRef source, target;
  HeldEntry held;
  int status = hold_changeable(from, DELETE, SHARE_BUT_DELETE, &source, &held);
  if (status != 0) return status;
  status = path_to_create(to, &target);
  if (status != 0) return status;
  if (!is_host_path(to) && target.listing) return DOS_ERR_FILE_EXISTS;  // shown under that name already
  if (!same_name_but_case(folder_of(source), host_folder_of(target.host_path))) return DOS_ERR_NOT_SAME_DEVICE;
  const DWORD error = rename_held(held, target.host_path, RenameHow::ONTO_NO_FILE);
  if (error != 0) return dos_error(error);
  listings_changed(folder_of(source));
  return 0;
}

int dos_replace(const char* from, const char* to) {
  std::wstring source = widen(from, strlen(from));
  std::wstring target = widen(to, strlen(to));
  if (!is_host_path(from) || !is_host_path(to)) return DOS_ERR_PATH_NOT_FOUND;
  const std::wstring aside = aside_of(target);
  if (aside.empty()) return DOS_ERR_PATH_NOT_FOUND;
  DWORD kept = win32.get_file_attributes(target.c_str());
  if (kept == INVALID_FILE_ATTRIBUTES) return DOS_ERR_FILE_NOT_FOUND;
  if (kept & FILE_ATTRIBUTE_READONLY) return DOS_ERR_ACCESS_DENIED;
  // A stale aside file goes, if it is a program and Windows lets it go;
  // one that stays is in the way, and nothing is touched.
  if (!clear_aside(target)) return DOS_ERR_ACCESS_DENIED;
  // The copy takes the program file's hidden and system bits.
  DWORD bits = kept & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  if (bits != 0) win32.set_file_attributes(source.c_str(), bits | FILE_ATTRIBUTE_ARCHIVE);
  // The renames are one step for the end of a run by Ctrl-C, which waits.
  win32.enter_save_step();
  const bool in_one_step = replace_in_one_step(source, target);
  const int status = in_one_step ? 0 : swap_in(source, target, aside);
  win32.leave_save_step();
  listings_changed(host_folder_of(target));
  if (status == 0 && !in_one_step) clear_aside(target);  // refused while the old program runs: the next start removes it
  return status;
}

int dos_open_read(const char* path) {
  EntryRef ref;
  if (entry_of(path, &ref) != 0) return -1;
  HANDLE h = win32.create_file(ref.host_path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return -1;
  return take_handle(h);
}

int dos_create(const char* path, const char* model) {
  if (model != nullptr) {
    EntryRef model_ref;
    if (entry_of(model, &model_ref) != 0) return -1;
  }
  EntryRef ref;
  if (path_to_create(path, &ref) != 0) return -1;
  if (!may_truncate(ref.host_path)) return -1;
  // FILE_SHARE_DELETE: the end of a run by Ctrl-C can take the save's copy away.
  HANDLE h = win32.create_file(ref.host_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                               CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) note_failure(GetLastError());  // for the save's message
  listings_changed(host_folder_of(ref.host_path));
  if (h == INVALID_HANDLE_VALUE) return -1;
  return take_handle(h);
}

int dos_read(int handle, void* buf, uint16_t count) {
  HANDLE h = handle_of(handle);
  DWORD got = 0;
  if (h == INVALID_HANDLE_VALUE || !win32.read_file(h, buf, count, &got, nullptr)) return -1;
  return static_cast<int>(got);
}

int dos_write(int handle, const void* buf, uint16_t count) {
  HANDLE h = handle_of(handle);
  DWORD written = 0;
  if (h == INVALID_HANDLE_VALUE) return -1;
  if (win32.write_file(h, buf, count, &written, nullptr)) return static_cast<int>(written);
  DWORD error = GetLastError();
  return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ? static_cast<int>(written) : -1;
}

int dos_commit(int handle) {
  HANDLE h = handle_of(handle);
  if (h == INVALID_HANDLE_VALUE) return DOS_ERR_INVALID_HANDLE;
  if (win32.flush_file_buffers(h)) return 0;
  DWORD error = GetLastError();
  note_failure(error);
  // A file system that finds out only now that the disk has no room.
  return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ? DOS_DISK_FULL : DOS_ERR_WRITE_FAULT;
}

int dos_close(int handle) {
  HANDLE h = handle_of(handle);
  if (h == INVALID_HANDLE_VALUE) return DOS_ERR_INVALID_HANDLE;
  files[handle - FIRST_HANDLE] = INVALID_HANDLE_VALUE;
  return win32.close_handle(h) ? 0 : DOS_ERR_WRITE_FAULT;
}

int32_t dos_file_length(int handle) {
  HANDLE h = handle_of(handle);
  LARGE_INTEGER size;
  if (h == INVALID_HANDLE_VALUE || !win32.get_file_size(h, &size)) return -1;
  return size.QuadPart > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(size.QuadPart);
}

int dos_eof(int handle) {
  HANDLE h = handle_of(handle);
  LARGE_INTEGER size, position, zero;
  zero.QuadPart = 0;
  if (h == INVALID_HANDLE_VALUE || !win32.get_file_size(h, &size) ||
      !win32.set_file_pointer(h, zero, &position, FILE_CURRENT))
    return 1;
  return position.QuadPart >= size.QuadPart ? 1 : 0;
}

int dos_replaceable(const char* path) {
  EntryRef ref;
  int status = entry_of(path, &ref);
  if (status != 0) return status;
  DWORD a = win32.get_file_attributes(ref.host_path.c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return dos_error(GetLastError());
  if (a & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) return DOS_ERR_ACCESS_DENIED;
  // The replace's first step, the rename aside, tried as far as it goes
  // without renaming.
  status = renamable(ref.host_path);
  if (status != 0) return status;
  return clear_aside(ref.host_path) ? 0 : DOS_ASIDE_IN_THE_WAY;
}

int dos_free_space(const char* path, uint32_t* bytes) {
  EntryRef ref;
  int status = entry_of(path, &ref);
  if (status != 0 && status != DOS_ERR_FILE_NOT_FOUND) return status;
  std::wstring folder = ref.host_path.empty() ? ref.target.folder : host_folder_of(ref.host_path);
  ULARGE_INTEGER available, total, free;
  if (folder.empty() || !win32.get_disk_free_space(folder.c_str(), &available, &total, &free))
    return dos_error(GetLastError());
  *bytes = available.QuadPart > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(available.QuadPart);
  return 0;
}
