// What the files of the Windows host layer offer the layer's other files:
// the name of the program file's aside file, and the open files forgotten.
#pragma once

#include <string>

// The aside file the save's replace renames the program file `path` to
// (a host path or a host name): its name with ".OLD" added.
std::wstring aside_path(const std::wstring& path);

// Closes every file the layer holds open.
void files_forget();
