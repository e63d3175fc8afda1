// What the files of the Windows host layer offer the layer's other files:
// the entry a change acts on, held; the aside files of the files the save's
// replace puts aside; and the open files forgotten.
#pragma once

#include <windows.h>

#include <string>

#include "platform/win32/drives.h"
#include "platform/win32/held.h"

// The entry behind `path` when a change may be made through it, held open
// for `access` in *held, others sharing it as `share` says (without
// FILE_SHARE_DELETE nothing renames, deletes or replaces it meanwhile): 0,
// or the DOS error the change fails with.  It must be the one entry under
// its name; one a search delivered in full must be the entry delivered then
// (its volume, file index and times), else it changed since
// (DOS_ENTRY_CHANGED: gone, replaced, written to); and it must stand where
// it is shown: a reparse point, or an entry whose final path is another (a
// Unix link under Wine), is a link, and a change would reach what it leads
// to (DOS_ENTRY_IS_LINK).
int hold_changeable(const char* path, DWORD access, DWORD share, EntryRef* ref, HeldEntry* held);

// The folder of the entry `ref` names (a host path with its trailing
// backslash), and its host name there.
std::wstring folder_of(const EntryRef& ref);
std::wstring name_in_folder(const EntryRef& ref);

// Takes `aside` (a host path) as the aside file that the save's replace
// renames `file` to, in place of one taken before; "" takes none.
void set_aside_path(const std::wstring& file, const std::wstring& aside);

// Clears the aside name of `file` for the replace's rename.  True when no
// entry stands there: none did, or the one there began with "MZ", as a
// program does (the old program file of an earlier save, which Windows
// would not let go while it ran), and is removed.  False when one stands
// (read-only, held open, running, no program, or a link), when the aside
// name is the name of `file` itself, and when `file` has no aside file.
bool clear_aside(const std::wstring& file);

// Removes the file at `temporary` (a host path), the temporary copy of a
// save that a kill or a power loss cut short, when it is a copy of a
// program file: it holds the list area's marker.  A file of the user's
// under the name, a link, and a file that cannot be read or removed stay.
// For a run that holds the lock of the file whose copy it is.
void clear_stale_temporary(const std::wstring& temporary);

// For a start that finds no file at `file`, a program file or list file
// (a host path), where its aside file and its copy `temporary` stand: a
// save was cut short between the replace's two renames, and the message
// says which file to rename to it.  Says nothing otherwise.
void tell_cut_replace(const std::wstring& file, const std::wstring& temporary);

// Closes every file the layer holds open and forgets the aside files.
void files_forget();
