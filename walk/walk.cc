// The tree walk: walk_drives, walk_tree, scan_directory.
//
// Both passes run the same walk; only the sink differs, and the driver
// hands it in.  Records come in a
// fixed order that the name list relies on: drives A: to Z:, each drive's
// directories in pre-order from the root, every directory record followed
// directly by the file records of that directory, files in the order the
// directory search gives them.  The selection sees each directory and file
// by its host path and host name too, and each record carries them to the
// sink beside its DOS text.

#include "walk/walk.h"

#include <cstring>

#include "platform/services.h"
#include "run/state.h"
#include "select/select.h"

// ---------------------------------------------------------------- searches

namespace {

constexpr uint16_t SUBDIRECTORY_MASK = DOS_DIRECTORY;  // ordinary subdirectories only

// Ends a directory search when its level is left, however it is left: a
// search stopped early, or a run ended from inside the loop, gives back
// what the layer held for it (harmless after a search ran to its end).
struct SearchGuard {
  DosFind* find;  // the search this level owns
  ~SearchGuard() { dos_find_close(find); }
};

}  // namespace

// ---------------------------------------------------------------- folders that cannot be read

namespace {

// The folder of the walk whose reading failed was named already (its
// record's search and its subdirectories' search read it alike).
bool unreadable_told = false;

// Appends `text` to the `size` bytes of `out`, of which `*at` are taken,
// as far as it fits with the zero.
void append(char* out, size_t size, size_t* at, const char* text) {
  for (; *text != 0 && *at + 1 < size; text++) out[(*at)++] = *text;
  out[*at] = '\0';
}

// Names a folder that could not be read on standard error, with the host's
// reason: pass 2 leaves it and everything below it out of the list, pass 1
// compares nothing in it.  Kept out of walk_tree, so that its buffers never
// sit on the stack of the recursion.
__attribute__((noinline)) void tell_unreadable(const char* path) {
  char reason[80];
  dos_failure_reason(reason, sizeof reason);
  char line[DOS_PATH_SIZE + 160];
  size_t at = 0;
  const char* const pieces[] = {"twinlst: cannot read ", path, " (", reason, "): ",
                                state.pass_index == 0 ? "nothing in it is compared" : "it is left out of the list"};
  for (const char* piece : pieces) append(line, sizeof line, &at, piece);
  dos_write_error(line);
  unreadable_told = true;
}

// Room for the directory path text of a subdirectory of the current
// directory: the current directory, a backslash, an 8.3 name, a backslash.
constexpr size_t SUBDIRECTORY_PATH_SIZE = DOS_PATH_SIZE + 16;
static_assert(SUBDIRECTORY_PATH_SIZE >= DOS_PATH_SIZE + sizeof(DosFind::name) + 2, "the longest one fits");

// Writes the directory path text of the current directory (`name` null) or
// of its subdirectory `name`, an 8.3 name, into `path`
// (SUBDIRECTORY_PATH_SIZE bytes): "C:\DOS\", "C:\DOS\UTIL\".  Nonzero
// when the current directory cannot be told; `path` then holds the name
// part alone.
int subdirectory_path(const char* name, char* path) {
  const int failed = dos_current_directory(path);
  if (failed != 0) path[0] = '\0';
  char* end = path + std::strlen(path);
  if (end - path > 3) *end++ = '\\';
  if (name != nullptr) {
    end += std::strlen(std::strcpy(end, name));
    *end++ = '\\';
  }
  *end = '\0';
  return failed;
}

// The same for the current directory (`name` null) or its subdirectory
// `name`, which could not be entered, by its directory path text.
__attribute__((noinline)) void tell_unreadable_at(const char* name) {
  char path[SUBDIRECTORY_PATH_SIZE];
  subdirectory_path(name, path);
  tell_unreadable(path);
}

}  // namespace

// ---------------------------------------------------------------- directories

void scan_directory(RecordSink sink) {
  poll_escape();
  // One byte beyond a DOS path, so that the trailing backslash of the
  // longest path the layer reports still fits.
  char path[DOS_PATH_SIZE + 1];
  if (dos_current_directory(path) != 0) return;  // no directory to record
  path[DOS_PATH_SIZE - 1] = '\0';
  const size_t n = std::strlen(path);
  if (n > 3) {  // not a root: "C:\DOS" becomes "C:\DOS\"
    path[n] = '\\';
    path[n + 1] = '\0';
  }
  const char* host_path = dos_host_path(path);
  if (!directory_selected(path, host_path)) return;

  // The folder is read before its record is handed on: one that cannot be
  // read gives no record at all, since a record without its files would
  // tell the other PC that every file of it is gone here.
  DosFind f;
  const int found = dos_find_first("*.*", DOS_EVERY_ENTRY, &f, FIND_NAMES);  // hidden and system too
  if (found != 0 && found != DOS_NO_MORE_FILES) return tell_unreadable(path);
  SearchGuard guard{&f};  // from here on it ends the search, however the loop is left
  if (sink({DIRECTORY_RECORD, path, host_path}) == SINK_SKIP_REST_OF_DIRECTORY || found != 0) return;
  do {
    if ((f.attrib & (DOS_DIRECTORY | DOS_VOLUME)) == 0) {
      const char* host_name = dos_found_host_name(&f);
      if (file_selected(path, f.name, host_path, host_name) &&
          sink({FILE_RECORD, f.name, host_path, host_name}) == SINK_SKIP_REST_OF_DIRECTORY)
        return;
    }
  } while (dos_find_next(&f) == 0);
}

namespace {

// The walk cannot climb back out of the current directory (it was moved or
// removed meanwhile, or its parent can no longer be opened).  Going on would
// pass over the rest of the tree without a word, and pass 2 would then save
// a list that lacks it: the run ends here, the start position put back.
// Kept out of walk_tree, so that its path buffer never sits on the stack of
// the recursion.
[[noreturn]] __attribute__((noinline)) void cannot_go_back_up() {
  char path[DOS_PATH_SIZE];
  if (dos_current_directory(path) != 0) path[0] = '\0';
  dos_printf("\nCannot go back up from %s. Cancelled.\n", path);
  cancel_run();
}

// The folder `name` of the current directory is there but too deep for a
// DOS path: it is passed over with all below it, and handed to the sink as
// TOO_DEEP_DIRECTORY when its own record would have been handed on, in both
// passes alike.  Kept out of walk_tree, as cannot_go_back_up is.
__attribute__((noinline)) void hand_on_too_deep(const char* name, RecordSink sink) {
  char path[SUBDIRECTORY_PATH_SIZE];
  if (subdirectory_path(name, path) == 0 && directory_selected(path)) sink({TOO_DEEP_DIRECTORY, path});
}

}  // namespace

void walk_tree(const char* name, RecordSink sink) {
  poll_escape();
  if (name[0] == '.') return;                    // "." and ".."
  const int entered = dos_change_directory(name);
  if (entered != 0) {                            // passed over with all below it
    if (entered == DOS_READ_FAULT) tell_unreadable_at(name);
    if (entered == DOS_TOO_DEEP) hand_on_too_deep(name, sink);
    return;
  }
  unreadable_told = false;
  scan_directory(sink);

  DosFind f;  // this level's own search, undisturbed by the levels below
  const int found = dos_find_first("*.*", SUBDIRECTORY_MASK, &f, FIND_SUBDIRS);
  if (found == 0) {
    SearchGuard guard{&f};
    do {
      if (f.attrib & DOS_DIRECTORY) walk_tree(f.name, sink);
    } while (dos_find_next(&f) == 0);
  } else if (found != DOS_NO_MORE_FILES && !unreadable_told) {
    tell_unreadable_at(nullptr);
  }
  // A root has no parent: there the change fails, as expected, and
  // walk_drives puts the drive's directory back.  Anywhere else it must work.
  const bool at_root = name[0] == '\\' && name[1] == '\0';
  if (dos_change_directory("..") != 0 && !at_root) cannot_go_back_up();
}

// ---------------------------------------------------------------- drives

void walk_drives(RecordSink sink) {
  state.start_drive = dos_drive_letter(dos_current_drive());
  if (dos_current_directory(state.start_dir) != 0) state.start_dir[0] = '\0';

  char saved[DOS_PATH_SIZE];  // the walked drive's own current directory
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    // A drive whose current directory cannot be read has nothing to put
    // back, so it is not walked.
    if (drive_selected(letter) && dos_select_drive(dos_drive_number(letter)) == 0 &&
        dos_current_directory(saved) == 0) {
      walk_tree("\\", sink);
      dos_change_directory(saved);
    }
    poll_escape();
  }
  dos_select_drive(dos_drive_number(state.start_drive));
}
