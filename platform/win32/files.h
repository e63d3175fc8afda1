// What the files of the Windows host layer offer the layer's other files:
// the aside files of the files the save's replace puts aside, and the open
// files forgotten.
#pragma once

#include <string>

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
