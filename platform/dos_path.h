// A DOS path taken apart, for the layers that walk a path name by name
// through their own view of the folders (Linux, Windows).  Header only: the
// DOS program hands its paths to DOS as they stand.
#pragma once

#include <string>
#include <vector>

#include "platform/services.h"

struct DosPath {
  int drive = 0;                   // the drive it names, or the current one
  bool absolute = false;           // begins at the root
  std::vector<std::string> parts;  // components, upper-cased; the last may be ""
};

inline bool is_dos_path_separator(char c) { return c == '\\' || c == '/'; }

// Splits `path`, which names the drive `current` unless it names one of its
// own.  0 on success; DOS_ERR_INVALID_DRIVE when `exists` says the drive is
// none; DOS_ERR_PATH_NOT_FOUND for an empty component inside the path.
inline int split_dos_path(const char* path, int current, bool (*exists)(int drive), DosPath* out) {
  const char* p = path;
  out->drive = current;
  if (((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) && p[1] == ':') {
    out->drive = dos_drive_number(dos_upper(p[0]));
    p += 2;
  }
  if (!exists(out->drive)) return DOS_ERR_INVALID_DRIVE;
  out->absolute = is_dos_path_separator(*p);
  if (out->absolute) p++;
  std::string part;
  for (;; p++) {
    if (*p != 0 && !is_dos_path_separator(*p)) {
      part.push_back(dos_upper(*p));
      continue;
    }
    if (part.empty() && *p != 0) return DOS_ERR_PATH_NOT_FOUND;  // "\\" inside
    out->parts.push_back(part);
    part.clear();
    if (*p == 0) return 0;
  }
}
