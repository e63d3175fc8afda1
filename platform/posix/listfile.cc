// The list file: the program file of this program, of any build, that
// TWINLST_LIST_FILE names, whose list area the run uses in place of the one
// in its own program file (a program installed in a folder of programs
// cannot replace its own file; a stick's TWINLST.EXE travels).
#include "platform/posix/listfile.h"

#include <climits>
#include <cstring>

#include "platform/services.h"
#include "platform/posix/host.h"

namespace {
char list_path[PATH_MAX];  // "" when the list is in the program file itself
}  // namespace

// The path as the file system resolves it (links followed), so that the save
// replaces the file itself, not a link to it; a path that does not resolve
// (no such file) is kept as given, made absolute, for the core to refuse
// with its reason.  A value too long for either is kept as "/", which names
// no file the core can read.
void list_file_init() {
  list_path[0] = 0;
  const char* value = host.getenv("TWINLST_LIST_FILE");
  if (value == nullptr || value[0] == 0) return;
  if (host.realpath(value, list_path) != nullptr) return;
  list_path[0] = 0;
  if (value[0] != '/' && host.getcwd(list_path, sizeof list_path) == nullptr) list_path[0] = 0;
  const size_t used = std::strlen(list_path);
  const size_t length = std::strlen(value);
  if (used + 1 + length >= sizeof list_path) {
    std::strcpy(list_path, "/");
    return;
  }
  if (used != 0) list_path[used] = '/';
  std::memcpy(list_path + (used != 0 ? used + 1 : 0), value, length + 1);
}

void list_file_forget() { list_path[0] = 0; }

const char* dos_list_file() { return list_path; }
