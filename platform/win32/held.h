// What the held entries of the Windows host layer offer the layer's other
// files: an entry opened by its handle, so that the entry looked at is the
// entry changed, where it really stands, and its change through the handle.
#pragma once

#include <windows.h>

#include <string>

// An entry held open: its handle and what Windows tells of it through the
// handle.  The handle is closed when the holder goes.
struct HeldEntry {
  HANDLE handle = INVALID_HANDLE_VALUE;
  BY_HANDLE_FILE_INFORMATION info{};
  HeldEntry() = default;
  HeldEntry(const HeldEntry&) = delete;
  HeldEntry& operator=(const HeldEntry&) = delete;
  ~HeldEntry();
};

// Opens the entry `path` itself for `access` (its attributes can always be
// read), a link or junction and not what it leads to where Windows tells
// them apart (a Unix link under Wine is followed all the same: where_held
// tells), a folder too, letting others share it as `share` says, and takes
// its information.  0, or the Win32 error (noted for dos_failure_reason).
DWORD hold_entry(const std::wstring& path, DWORD access, DWORD share, HeldEntry* held);

// Where the entry held stands beside the path it was opened by, `folder`
// (a host path with its trailing backslash) and `name` in it.
enum class HeldAt {
  SHOWN,      // at `folder` + `name`, in any letter case
  ELSEWHERE,  // reached through a link: its final path is another
  UNKNOWN,    // Windows cannot tell the final path of either
};
// The final paths compared are the entry's, through its handle, and the
// folder's as its path leads (links followed: a drive may be mapped to a
// folder behind one) with the name behind it, on the same volume.
HeldAt where_held(const HeldEntry& held, const std::wstring& folder, const std::wstring& name);

// Takes what Windows tells of the entry held afresh, after a change made
// through its handle.  False when it cannot.
bool reread_held(HeldEntry* held);

// Sets the attribute bits of the entry held (`attributes`: none at all is
// FILE_ATTRIBUTE_NORMAL); the handle needs FILE_WRITE_ATTRIBUTES.  0, or
// the Win32 error.
DWORD set_held_attributes(const HeldEntry& held, DWORD attributes);

// Deletes the entry held (the handle needs DELETE): it goes as the handle
// is closed, here.  0, or the Win32 error (a read-only file is refused).
DWORD delete_held(HeldEntry* held);

// How rename_held renames: onto no existing entry; or over the entry at its
// new name in one step, as POSIX renames (FileRenameInfoEx with
// FILE_RENAME_FLAG_REPLACE_IF_EXISTS and FILE_RENAME_FLAG_POSIX_SEMANTICS),
// which NTFS allows over a running program file, and FAT and Wine refuse
// (ERROR_INVALID_PARAMETER).
enum class RenameHow { ONTO_NO_FILE, OVER_IN_ONE_STEP };

// Renames the entry held (the handle needs DELETE) to the host path `to`.
// 0, or the Win32 error; nothing has changed then.
DWORD rename_held(const HeldEntry& held, const std::wstring& to, RenameHow how);
