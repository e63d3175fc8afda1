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

// ---------------------------------------------------------------- folders left out

namespace {

// The folder scan_directory left out last (it could not read it), so that
// walk_tree reads no further in it.
bool scan_left_out = false;

// Appends `text` to the `size` bytes of `out`, of which `*at` are taken,
// as far as it fits with the zero.  Only where host names stand beside
// the DOS names (leave_out).
[[maybe_unused]] void append(char* out, size_t size, size_t* at, const char* text) {
  for (; *text != 0 && *at + 1 < size; text++) out[(*at)++] = *text;
  out[*at] = '\0';
}

// Writes the `count` pieces as one line on standard error; nothing during
// pass 1's survey, whose walk the offers' walk repeats.
void tell(const char* const* pieces, size_t count) {
  if (!state.surveying) write_error_line(pieces, count);
}

// What the walk says of a folder it leaves out, behind its path.  The
// folders of a host with names of its own may be case twins, share a name
// or be links; DOS leaves out only folders it cannot read or that are too
// deep for it.
const char* left_out_words(LeftOut why) {
  if (why == LEFT_OUT_TOO_DEEP) return " is too deep for DOS";
  if constexpr (DOS_HOST_NAMES) {
    switch (why) {
      case LEFT_OUT_CASE_TWINS: return " stands for folders whose names differ in letter case alone";
      case LEFT_OUT_NAME_CLASH: return " shares its DOS name with another entry";
      case LEFT_OUT_LOOP: return " is a link to a folder it lies in";
      case LEFT_OUT_SECOND_WAY: return " leads to a folder the walk reaches by another way";
      default: break;
    }
  }
  return "";
}

// Names the folder `path`, left out for `why` (an unreadable one with the
// host's reason), on standard error, "twinlst: cannot read <path> (<why>):"
// or "twinlst: <path> is too deep for DOS:", then "it is left out of the
// list": pass 2 leaves it and everything below it out of the list; in
// pass 1 "nothing in it is compared".
__attribute__((noinline)) void tell_left_out(const char* path, LeftOut why) {
  const bool unreadable = why == LEFT_OUT_UNREADABLE;
  char reason[80] = "";
  if (unreadable) dos_failure_reason(reason, sizeof reason);
  const char* const pieces[] = {"twinlst: ",
                                unreadable ? "cannot read " : "",
                                path,
                                unreadable ? " (" : left_out_words(why),
                                reason,
                                unreadable ? ")" : "",
                                state.pass_index == 0 ? ": nothing in it is compared" : ": it is left out of the list"};
  tell(pieces, sizeof pieces / sizeof pieces[0]);
}

// The path of the folder left out last in this walk, where a DOS name may
// stand for several subdirectories (host names of their own): the search
// delivers it once for each, and it is left out once.  Not on the stack of
// the recursion.
[[maybe_unused]] char last_left_out[DOS_PATH_SIZE + 16];

// Names the folder `path` as left out and hands it to the sink, which in
// pass 2 takes back what it stored of it.
void leave_out(const char* path, LeftOut why, bool selected, RecordSink sink) {
  if constexpr (DOS_HOST_NAMES) {
    if (std::strcmp(path, last_left_out) == 0) return;
    size_t at = 0;
    append(last_left_out, sizeof last_left_out, &at, path);
  }
  tell_left_out(path, why);
  sink({LEFT_OUT_DIRECTORY, path, nullptr, nullptr, why, selected});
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
// `name`, which was not entered, by its directory path text; whether it is
// selected itself is asked here, on the way out of the walk.
// A folder whose path cannot be told is named by its name alone and
// handed to no sink.
__attribute__((noinline)) void leave_out_at(const char* name, LeftOut why, RecordSink sink) {
  char path[SUBDIRECTORY_PATH_SIZE];
  if (subdirectory_path(name, path) != 0) return tell_left_out(path, why);
  leave_out(path, why, directory_selected(path), sink);
}

// Why dos_change_directory's status `entered` leaves a folder out; false
// when it is no folder that is there (gone since the search, no folder).
bool left_out_by(int entered, LeftOut* why) {
  if (entered == DOS_READ_FAULT) return *why = LEFT_OUT_UNREADABLE, true;
  if (entered == DOS_TOO_DEEP) return *why = LEFT_OUT_TOO_DEEP, true;
  if constexpr (DOS_HOST_NAMES) {
    constexpr int STATUSES[] = {DOS_CASE_TWINS, DOS_NAME_CLASH, DOS_LINK_LOOP, DOS_SECOND_WAY};
    constexpr LeftOut WHY[] = {LEFT_OUT_CASE_TWINS, LEFT_OUT_NAME_CLASH, LEFT_OUT_LOOP, LEFT_OUT_SECOND_WAY};
    for (size_t i = 0; i < sizeof STATUSES / sizeof STATUSES[0]; i++)
      if (entered == STATUSES[i]) return *why = WHY[i], true;
  }
  return false;
}

// Names the entry `name` of the directory `path`, a link that leads
// nowhere, on standard error: it is neither stored nor offered.
__attribute__((noinline)) void pass_over_link(const char* path, const char* name) {
  const char* const pieces[] = {"twinlst: ", path, name, " is a link that leads nowhere: it is passed over"};
  tell(pieces, sizeof pieces / sizeof pieces[0]);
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
  // tell the other PC that every file of it is gone here.  One whose
  // reading fails part-way is left out all the same: the sink takes back
  // its record and the files it was handed.
  DosFind f;
  int found = dos_find_first("*.*", DOS_EVERY_ENTRY, &f, FIND_NAMES);  // hidden and system too
  if (found != 0 && found != DOS_NO_MORE_FILES) {
    scan_left_out = true;
    return leave_out(path, LEFT_OUT_UNREADABLE, true, sink);
  }
  SearchGuard guard{&f};  // from here on it ends the search, however the loop is left
  if (sink({DIRECTORY_RECORD, path, host_path}) == SINK_SKIP_REST_OF_DIRECTORY || found != 0) return;
  DirectoryTests tests;  // the directory's part of its files' tests, decided once
  directory_tests(path, host_path, &tests);
  do {
    if ((f.attrib & (DOS_DIRECTORY | DOS_VOLUME)) == 0) {
      const char* host_name = dos_found_host_name(&f);
      if (!file_selected_in(tests, f.name, host_name)) continue;
      if (DOS_HOST_NAMES && (f.attrib & DOS_LINK_TO_NOTHING)) {
        pass_over_link(path, f.name);
        continue;
      }
      if (sink({FILE_RECORD, f.name, host_path, host_name}) == SINK_SKIP_REST_OF_DIRECTORY) return;
    }
  } while ((found = dos_find_next(&f)) == 0);
  if (found != DOS_NO_MORE_FILES) {
    scan_left_out = true;
    leave_out(path, LEFT_OUT_UNREADABLE, true, sink);
  }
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

// Walks each subdirectory of the current directory, with this level's own
// search, undisturbed by the levels below.  A search that fails, at its
// start or part-way, leaves the current directory out with all below it.
void walk_subdirectories(RecordSink sink) {
  DosFind f;
  int found = dos_find_first("*.*", SUBDIRECTORY_MASK, &f, FIND_SUBDIRS);
  if (found == 0) {
    SearchGuard guard{&f};
    do {
      if (f.attrib & DOS_DIRECTORY) walk_tree(f.name, sink);
    } while ((found = dos_find_next(&f)) == 0);
  }
  if (found != DOS_NO_MORE_FILES) leave_out_at(nullptr, LEFT_OUT_UNREADABLE, sink);
}

}  // namespace

void walk_tree(const char* name, RecordSink sink) {
  poll_escape();
  if (name[0] == '.') return;                    // "." and ".."
  const int entered = dos_change_directory(name);
  if (entered != 0) {                            // passed over with all below it
    LeftOut why;
    if (left_out_by(entered, &why)) leave_out_at(name, why, sink);
    return;
  }
  scan_left_out = false;
  scan_directory(sink);
  if (!scan_left_out) walk_subdirectories(sink);  // nothing below a folder left out is read
  // A root has no parent: there the change fails, as expected, and
  // walk_drives puts the drive's directory back.  Anywhere else it must work.
  const bool at_root = name[0] == '\\' && name[1] == '\0';
  if (dos_change_directory("..") != 0 && !at_root) cannot_go_back_up();
}

// ---------------------------------------------------------------- drives

void walk_drives(RecordSink sink) {
  if constexpr (DOS_HOST_NAMES) last_left_out[0] = '\0';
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
