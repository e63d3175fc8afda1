// Fuzz target for the comparison of pass 1 against a list area brought by a
// program file, which may hold anything.
//
// Input: byte 0 chooses how the area is filled; the bytes up to the first
// newline are this PC's directory path; the rest is the stored list from
// index 6 on.  Mode bit 0 repeats the stored bytes up to the area's end (so
// that it may hold no zero byte at all); bit 1 lets them cover the marker's
// six bytes as well.  The path and a few names are then compared, first by
// the plain scan of the area, then through pass 1's index of it.  The names
// are files of the drive's root, so that each file offered shows in the
// console's output; every answer reads as no, and each file counts as
// updated already, so nothing is touched.
//
// Before the comparison, the other PC's lists and blocks are read from
// behind the stream, as at start, so that crafted ones reach both the
// reading and the comparison under them.
//
// Checked: no read outside the area (AddressSanitizer), the area unchanged
// by the reading and the comparison, the cursor inside the area, lists that
// were taken ending inside their slots, and through the index the same
// cursor for each directory and the same offers, in the same order, as by
// the scan.
#include <poll.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "namelist/namelist.h"
#include "platform/services.h"
#include "platform/posix/host.h"
#include "run/state.h"
#include "walk/walk.h"

namespace {

constexpr size_t MAX_PATH_TEXT = 200;  // longest directory path taken from the input

// This PC's files; the last two may be short forms of long names, which
// the blocks behind the stream (SYS, LNB) tell.
const char* const NAMES[] = {"README.TXT", "READ", "DATA.DB", "A", "NAMES", "X.Y", "MYLETT~1.DOC", "CAF\x90.TXT"};

HostCalls below;        // the real calls under the fuzzer's own
char saved_area[LIST_AREA_SIZE];  // the area before the comparison
std::string console;    // what the comparison wrote to standard output

// ----- a captured console and no keyboard

ssize_t quiet_write(int fd, const void* buf, size_t count) {
  if (fd == STDOUT_FILENO) {
    console.append(static_cast<const char*>(buf), count);
    return static_cast<ssize_t>(count);
  }
  return below.write(fd, buf, count);
}

int no_keys(struct pollfd* fds, nfds_t nfds, int timeout) {
  if (nfds == 1 && fds[0].fd == STDIN_FILENO) {
    fds[0].revents = 0;
    return 0;
  }
  return below.poll(fds, nfds, timeout);
}

ssize_t end_of_input(int fd, void* buf, size_t count) {
  if (fd == STDIN_FILENO) return 0;
  return below.read(fd, buf, count);
}

void unexpected_exit(int code) {
  std::fprintf(stderr, "the comparison ended the program with code %d\n", code);
  std::abort();
}

// ----- checks

void check_cursor() {
  if (state.directory_found == 0) return;
  if (state.block_end > dos_list_room() || state.block_start > state.block_end) {
    std::fprintf(stderr, "comparison cursor outside the area\n");
    std::abort();
  }
}

// Every slot of a list taken from the area ends inside itself, and a list
// with no include entry is never taken.
void check_carried() {
  if (state.carried_selection == 0) return;
  for (const PatternList* list : {&state.carried.include, &state.carried.exclude})
    for (int i = 0; i < LIST_SLOTS; i++)
      if (memchr(list->dirs[i], 0, SLOT_SIZE) == nullptr || memchr(list->files[i], 0, SLOT_SIZE) == nullptr) {
        std::fprintf(stderr, "carried pattern without its zero\n");
        std::abort();
      }
  if (state.carried.include.dirs[0][0] == 0) {
    std::fprintf(stderr, "carried lists taken without an include entry\n");
    std::abort();
  }
}

// The cursor after each directory, and the console's output.
struct Outcome {
  std::string cursors;
  std::string output;
};

void compare_directory(const char* path, Outcome& outcome) {
  compare_record({DIRECTORY_RECORD, path});
  check_cursor();
  char cursor[40] = "-;";  // a directory not found has no block
  if (state.directory_found != 0)
    std::snprintf(cursor, sizeof cursor, "%u %u;", unsigned{state.block_start}, unsigned{state.block_end});
  outcome.cursors += cursor;
  for (const char* name : NAMES) compare_record({FILE_RECORD, name});
}

Outcome compare_all(const std::string& path) {
  Outcome outcome;
  console.clear();
  state.last_status_length = 0;  // the status line starts afresh each time
  state.directory_found = 0;
  if (!path.empty()) compare_directory(path.c_str(), outcome);
  compare_directory("C:\\", outcome);
  compare_directory("C:\\WORK\\", outcome);
  outcome.output = console;
  return outcome;
}

// The list memory, the area, filled as the mode says.
void fill_area(const uint8_t* data, size_t size, unsigned mode) {
  char bytes[LIST_AREA_SIZE] = {'*', 'N', 'A', 'M', 'E', 'S'};
  size_t first = (mode & 2) ? 0 : LIST_MARKER_LENGTH;
  for (size_t i = first; size != 0 && i < LIST_AREA_SIZE; i++) {
    size_t from = i - first;
    if (from >= size && (mode & 1) == 0) break;
    bytes[i] = static_cast<char>(data[from % size]);
  }
  dos_list_write(0, bytes, LIST_AREA_SIZE);
}

// ---------------------------------------------------------------- set-up

char drive_folder[4096];  // the folder behind drive C:, removed at the end

std::string in_drive_folder(const char* name) { return std::string(drive_folder) + "/" + name; }

void remove_drive_folder() {
  for (const char* name : NAMES) unlink(in_drive_folder(name).c_str());
  rmdir(drive_folder);
}

}  // namespace

// Drive C: is an empty folder of its own, current for the whole run.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base ? base : "/tmp") + "/twinlst-compare-fuzz.XXXXXX";
  char* folder = drive_folder;
  std::snprintf(folder, sizeof drive_folder, "%s", pattern.c_str());
  if (mkdtemp(folder) == nullptr || setenv("TWINLST_DRIVE_C", folder, 1) != 0 || chdir(folder) != 0) {
    std::perror("compare_fuzz: temporary drive");
    std::abort();
  }
  if (dos_init() != 0 || dos_select_drive(3) != 0 || dos_change_directory("\\") != 0) {
    std::fprintf(stderr, "compare_fuzz: drive C: cannot be set up\n");
    std::abort();
  }
  std::atexit(remove_drive_folder);
  for (const char* name : NAMES) {
    FILE* file = std::fopen(in_drive_folder(name).c_str(), "w");
    if (file == nullptr || std::fclose(file) != 0) {
      std::perror("compare_fuzz: a file of drive C:");
      std::abort();
    }
  }
  attach_list_area();
  below = host;
  host.write = quiet_write;
  host.poll = no_keys;
  host.read = end_of_input;
  host.exit = unexpected_exit;
  return 0;
}

// ---------------------------------------------------------------- target

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  unsigned mode = data[0];
  data++;
  size--;
  const uint8_t* newline = static_cast<const uint8_t*>(memchr(data, '\n', size));
  size_t path_length = newline != nullptr ? static_cast<size_t>(newline - data) : 0;
  std::string path(reinterpret_cast<const char*>(data), path_length < MAX_PATH_TEXT ? path_length : MAX_PATH_TEXT);
  path = path.c_str();  // up to a zero byte in it
  if (newline != nullptr) {
    size -= path_length + 1;
    data = newline + 1;
  }
  fill_area(data, size, mode);
  dos_list_read(0, saved_area, LIST_AREA_SIZE);

  read_carried_selection();
  check_carried();
  const Outcome scan = compare_all(path);
  begin_comparison();
  const Outcome indexed = compare_all(path);
  end_comparison();
  if (indexed.cursors != scan.cursors || indexed.output != scan.output) {
    std::fprintf(stderr, "through the index: cursors %s, by the scan %s\n", indexed.cursors.c_str(),
                 scan.cursors.c_str());
    std::abort();
  }

  char after[LIST_AREA_SIZE];
  dos_list_read(0, after, LIST_AREA_SIZE);
  if (memcmp(saved_area, after, LIST_AREA_SIZE) != 0) {
    std::fprintf(stderr, "the reading or the comparison changed the list area\n");
    std::abort();
  }
  return 0;
}
