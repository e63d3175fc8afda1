// Entries held open by their handles: the search looks at an entry through
// one, and a change (delete, attributes) is made through the handle of the
// entry it checked, never by its name looked up again.
//
// Under Wine a Unix symbolic link to a file looks like the file it leads
// to (the same attributes, no reparse point), and the handle opens that
// file; only the handle's final path gives the link away, as the path of
// the file it leads to.
#include "platform/win32/held.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/win32/failure.h"
#include "platform/win32/host.h"
#include "platform/win32/text.h"

namespace {

constexpr DWORD MAX_LONG_PATH = 32768;  // UTF-16 units of any Windows path

// The path of the open entry `h` on its volume ("\DATA\A.TXT", a root
// "\"), as the file system resolves it (FileNameInfo, which tells paths of
// any length, where Wine's GetFinalPathNameByHandleW gives up beyond
// MAX_PATH); "" when Windows cannot tell it.
std::wstring path_on_volume(HANDLE h) {
  std::vector<unsigned char> block(offsetof(FILE_NAME_INFO, FileName) + MAX_LONG_PATH * sizeof(WCHAR));
  if (!win32.get_file_information_ex(h, FileNameInfo, block.data(), static_cast<DWORD>(block.size()))) return L"";
  const FILE_NAME_INFO* info = reinterpret_cast<const FILE_NAME_INFO*>(block.data());
  return std::wstring(info->FileName, info->FileNameLength / sizeof(WCHAR));
}

// FileRenameInfoEx and its flags, which the headers give only to builds for
// Windows 10 (this one is for Windows 7 and later): the class's value and
// the flags as Windows defines them.
constexpr auto RENAME_INFO_EX = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
constexpr DWORD RENAME_REPLACE_IF_EXISTS = 0x1;
constexpr DWORD RENAME_POSIX_SEMANTICS = 0x2;

// FILE_RENAME_INFO as both classes take it: the flags of FileRenameInfoEx
// in the place of FileRenameInfo's ReplaceIfExists (0 is FALSE).
struct RenameInfo {
  DWORD flags;
  HANDLE root_directory;
  DWORD name_bytes;
  WCHAR name[1];
};

}  // namespace

HeldEntry::~HeldEntry() {
  if (handle != INVALID_HANDLE_VALUE) win32.close_handle(handle);
}

DWORD hold_entry(const std::wstring& path, DWORD access, DWORD share, HeldEntry* held) {
  held->handle = win32.create_file(path.c_str(), access | FILE_READ_ATTRIBUTES, share, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (held->handle == INVALID_HANDLE_VALUE || !reread_held(held)) {
    DWORD error = GetLastError();
    note_failure(error);
    return error != 0 ? error : ERROR_ACCESS_DENIED;
  }
  return 0;
}

bool reread_held(HeldEntry* held) { return win32.get_file_information(held->handle, &held->info) != FALSE; }

HeldAt where_held(const HeldEntry& held, const std::wstring& folder, const std::wstring& name) {
  // The folder as its path leads, through links too: a drive may be mapped
  // to a folder behind one.
  HANDLE h = win32.create_file(folder.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return HeldAt::UNKNOWN;
  BY_HANDLE_FILE_INFORMATION folder_info;
  const bool known = win32.get_file_information(h, &folder_info) != FALSE;
  std::wstring shown = known ? path_on_volume(h) : L"";
  win32.close_handle(h);
  const std::wstring entry = path_on_volume(held.handle);
  if (entry.empty() || shown.empty()) return HeldAt::UNKNOWN;
  if (shown.back() != L'\\') shown += L'\\';  // a root's ends in one already
  const bool same_volume = folder_info.dwVolumeSerialNumber == held.info.dwVolumeSerialNumber;
  return same_volume && same_name_but_case(entry, shown + name) ? HeldAt::SHOWN : HeldAt::ELSEWHERE;
}

DWORD set_held_attributes(const HeldEntry& held, DWORD attributes) {
  FILE_BASIC_INFO basic{};  // times of 0: left as they are
  basic.FileAttributes = attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
  if (win32.set_file_information(held.handle, FileBasicInfo, &basic, sizeof basic)) return 0;
  DWORD error = GetLastError();
  note_failure(error);
  return error;
}

DWORD delete_held(HeldEntry* held) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  DWORD error = 0;
  if (!win32.set_file_information(held->handle, FileDispositionInfo, &disposition, sizeof disposition)) {
    error = GetLastError();
    note_failure(error);
  }
  HANDLE h = held->handle;
  held->handle = INVALID_HANDLE_VALUE;
  if (!win32.close_handle(h) && error == 0) error = GetLastError();
  return error;
}

DWORD rename_held(const HeldEntry& held, const std::wstring& to, RenameHow how) {
  const bool in_one_step = how == RenameHow::OVER_IN_ONE_STEP;
  const size_t name_bytes = to.size() * sizeof(WCHAR);
  std::vector<unsigned char> block(offsetof(RenameInfo, name) + name_bytes + sizeof(WCHAR), 0);
  RenameInfo* info = reinterpret_cast<RenameInfo*>(block.data());
  info->flags = in_one_step ? RENAME_REPLACE_IF_EXISTS | RENAME_POSIX_SEMANTICS : 0;
  info->root_directory = nullptr;
  info->name_bytes = static_cast<DWORD>(name_bytes);
  memcpy(info->name, to.c_str(), name_bytes);
  if (win32.set_file_information(held.handle, in_one_step ? RENAME_INFO_EX : FileRenameInfo, info,
                                 static_cast<DWORD>(block.size())))
    return 0;
  DWORD error = GetLastError();
  note_failure(error);
  return error;
}
