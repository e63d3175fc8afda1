// The tree walk: walk_drives, walk_tree, scan_directory, and the status
// line show_status.
//
// Both passes run the same walk; only the sink differs, and the driver
// hands it in.  Records come in a
// fixed order that the name list relies on: drives A: to Z:, each drive's
// directories in pre-order from the root, every directory record followed
// directly by the file records of that directory, files in the order the
// directory search gives them.  The selection sees each directory and file
// by its host path and host name too, which pass 1 finds in the state
// record while the records are handed on.

#include "walk/walk.h"

#include <cstring>

#include "driver/state.h"
#include "platform/dos.h"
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

// The host names the walk hands on beside its records hold only while the
// records of one directory are handed on, however the scan is left.
struct HostNamesGuard {
  ~HostNamesGuard() {
    state.walk_host_path = nullptr;
    state.walk_host_name = nullptr;
  }
};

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
  if (found != 0 && found != DOS_NO_MORE_FILES) return;
  SearchGuard guard{&f};
  HostNamesGuard host_names;
  state.walk_host_path = host_path;
  sink(DIRECTORY_RECORD, path);
  if (found != 0) return;
  state.skip_rest_of_directory = 0;
  do {
    if ((f.attrib & (DOS_DIRECTORY | DOS_VOLUME)) == 0) {
      const char* host_name = dos_found_host_name(&f);
      if (file_selected(path, f.name, host_path, host_name)) {
        state.walk_host_name = host_name;
        sink(FILE_RECORD, f.name);
        state.walk_host_name = nullptr;
      }
    }
    if (state.skip_rest_of_directory) return;  // the guards end the search and the host names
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

}  // namespace

void walk_tree(const char* name, RecordSink sink) {
  poll_escape();
  if (name[0] == '.') return;                    // "." and ".."
  if (dos_change_directory(name) != 0) return;   // passed over with all below it
  scan_directory(sink);

  DosFind f;  // this level's own search, undisturbed by the levels below
  if (dos_find_first("*.*", SUBDIRECTORY_MASK, &f, FIND_SUBDIRS) == 0) {
    SearchGuard guard{&f};
    do {
      if (f.attrib & DOS_DIRECTORY) walk_tree(f.name, sink);
    } while (dos_find_next(&f) == 0);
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
  state.list_length = LIST_MARKER_LENGTH;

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

// ---------------------------------------------------------------- status line

namespace {

constexpr char CLIPPED_MARK[] = "...";  // stands for the start of a clipped status text

// Writes `count` copies of `c` to the console.
void write_repeated(char c, int count) {
  char run[64];
  std::memset(run, c, sizeof run);
  while (count > 0) {
    const int chunk = count < static_cast<int>(sizeof run) ? count : static_cast<int>(sizeof run);
    dos_write_console(run, chunk);
    count -= chunk;
  }
}

}  // namespace

// A text too long for the console is shown as "..." and its end, in one
// column less than the console is wide: a line that reaches the last column
// wraps, and the backspaces cannot climb back to the line above.
void show_status(const char* text) {
  const size_t len = std::strlen(text);
  const int width = dos_console_width();
  size_t room = width > 1 ? static_cast<size_t>(width - 1) : 0;
  if (room > 32767) room = 32767;  // the status length is 16 bits
  int n;
  if (len <= room) {
    n = static_cast<int>(len);
    dos_write_console(text, n);
  } else if (room > sizeof CLIPPED_MARK - 1) {  // the mark and at least one character
    const size_t tail = room - (sizeof CLIPPED_MARK - 1);
    dos_write_console(CLIPPED_MARK, sizeof CLIPPED_MARK - 1);
    dos_write_console(text + len - tail, static_cast<int>(tail));
    n = static_cast<int>(room);
  } else {
    n = static_cast<int>(room);
    dos_write_console(text + len - room, n);
  }
  const int last = state.last_status_length;
  if (last > n) write_repeated(' ', last - n);
  write_repeated('\b', last > n ? last : n);  // back to the first column
  state.last_status_length = static_cast<int16_t>(n);
}
