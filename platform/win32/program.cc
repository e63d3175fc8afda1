// The program file on Windows: its path (GetModuleFileNameW, in the long
// form), its identity (volume and file index), the run's lock on it, and
// the save's replace.
//
// Windows refuses to delete or overwrite a running program file but lets it
// be renamed.  So the replace renames the program file aside (its name with
// ".OLD" added), moves the copy, written and flushed by the save, into its
// place (MoveFileExW with MOVEFILE_WRITE_THROUGH), and then removes the
// aside file; Windows refuses that while the old program still runs, so
// the next run removes it at its start.  When the copy cannot be moved into
// place, the aside file is moved back; only when that fails too does no
// program file stand at its name, and the message then says which file to
// rename to it.
#include <cstring>
#include <string>

#include "platform/win32/host.h"
#include "platform/win32/internal.h"

namespace {

constexpr DWORD MAX_LONG_PATH = 32768;  // UTF-16 units of any Windows path
constexpr const wchar_t ASIDE_SUFFIX[] = L".OLD";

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
  std::wstring temporary;   // host name of the temporary copy: base name, extension TMP
  std::wstring aside;       // host name of the aside file
  HANDLE lock = INVALID_HANDLE_VALUE;
};

ProgramFile program = {{0}, {}, {}, {}, {}, {}, INVALID_HANDLE_VALUE};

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

std::wstring aside_path(const std::wstring& path) { return path + ASIDE_SUFFIX; }

// The aside file of an earlier save, when Windows would not let it go then:
// removed when it is still a program (it begins with the EXE header "MZ").
void remove_stale_aside() {
  std::wstring aside = aside_path(program.wpath);
  HANDLE h = win32.create_file(aside.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  char head[2] = {0, 0};
  DWORD got = 0;
  bool program_file = win32.read_file(h, head, sizeof head, &got, nullptr) && got == 2 && head[0] == 'M' && head[1] == 'Z';
  win32.close_handle(h);
  if (program_file) win32.delete_file(aside.c_str());
}

void tell_which_file_to_rename(const std::wstring& from, const std::wstring& to, const std::wstring& aside) {
  dos_printf("\nNo program file stands at %s now: rename %s (with the new list) or %s (the old one) to it.\n",
             narrow(to).c_str(), narrow(from).c_str(), narrow(aside).c_str());
}

}  // namespace

void program_path_init() {
  program.path[0] = 0;
  program.wpath.clear();
  std::wstring module(MAX_LONG_PATH, L'\0');
  DWORD length = win32.get_module_file_name(nullptr, module.data(), MAX_LONG_PATH);
  if (length == 0 || length >= MAX_LONG_PATH) return;
  module.resize(length);
  std::wstring full = long_host_path(module);
  std::string utf8 = narrow(full);
  if (full.empty() || utf8.size() >= sizeof program.path) return;  // unknown, or cut: no path at all is safer
  memcpy(program.path, utf8.c_str(), utf8.size() + 1);
  program.wpath = full;
}

void program_file_init() {
  if (program.wpath.empty()) return;
  std::wstring folder = host_folder_of(program.wpath);
  std::wstring base = program.wpath.substr(folder.size());
  size_t dot = base.find_last_of(L'.');
  program.temporary = base.substr(0, dot) + L".TMP";
  program.aside = base + ASIDE_SUFFIX;
  program.identity = identity_of(program.wpath);
  program.folder = identity_of(folder);
  remove_stale_aside();
}

bool host_entry_is_program(const std::wstring& folder, const std::wstring& name) {
  FileIdentity entry = identity_of(folder + name);
  if (!entry.known || !program.identity.known) return true;
  if (entry == program.identity) return true;
  if (!(identity_of(folder) == program.folder)) return false;
  return same_name_but_case(name, program.temporary) || same_name_but_case(name, program.aside);
}

void program_forget() {
  if (program.lock != INVALID_HANDLE_VALUE) win32.close_handle(program.lock);
  program = ProgramFile{{0}, {}, {}, {}, {}, {}, INVALID_HANDLE_VALUE};
}

const char* dos_program_path() { return program.path; }

// One byte far beyond any end of the file is locked: no read of the
// program file meets the lock, and a second run cannot take it.
int dos_lock_program() {
  if (program.lock != INVALID_HANDLE_VALUE) return 0;
  HANDLE h = win32.create_file(program.wpath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;  // the checks before pass 1 tell what is wrong with it
  OVERLAPPED at{};
  at.Offset = 0;
  at.OffsetHigh = 0x7FFFFFFF;
  if (!win32.lock_file(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    DWORD error = GetLastError();
    win32.close_handle(h);
    return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? 1 : 0;
  }
  program.lock = h;
  return 0;
}

int dos_replace(const char* from, const char* to) {
  std::wstring source = widen(from, strlen(from));
  std::wstring target = widen(to, strlen(to));
  if (!is_host_path(from) || !is_host_path(to)) return DOS_ERR_PATH_NOT_FOUND;
  std::wstring aside = aside_path(target);
  DWORD kept = win32.get_file_attributes(target.c_str());
  if (kept == INVALID_FILE_ATTRIBUTES) return DOS_ERR_FILE_NOT_FOUND;
  if (kept & FILE_ATTRIBUTE_READONLY) return DOS_ERR_ACCESS_DENIED;
  // The copy takes the program file's hidden and system bits.
  DWORD bits = kept & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  if (bits != 0) win32.set_file_attributes(source.c_str(), bits | FILE_ATTRIBUTE_ARCHIVE);
  win32.delete_file(aside.c_str());  // a stale one, if Windows lets it go
  if (!win32.move_file(target.c_str(), aside.c_str(), MOVEFILE_WRITE_THROUGH)) return DOS_ERR_ACCESS_DENIED;
  if (!win32.move_file(source.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
    if (!win32.move_file(aside.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH))
      tell_which_file_to_rename(source, target, aside);
    listings_changed(host_folder_of(target));
    return DOS_ERR_ACCESS_DENIED;
  }
  win32.delete_file(aside.c_str());  // refused while the old program runs: the next start removes it
  listings_changed(host_folder_of(target));
  return 0;
}
