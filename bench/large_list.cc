// Pass 1 against a list larger than the list area, next to pass 2 that
// collected it, in one process with a warm cache:
//   - pass 2: the list begun, the walk of drive C: (TWINLST_DRIVE_C, the
//     tree) into store_record with every file selected, the selection and
//     the blocks stored behind it (store_selection), the list memory
//     growing from the area as it goes;
//   - pass 1: that list read back as the other PC's (read_carried_selection),
//     its index made (begin_comparison), the same walk into compare_record:
//     every directory found, every file present, no question asked.
// Each round begins with the list memory attached afresh to the area, so
// that every pass 2 grows it as a run does.  Neither the start of the
// program nor the save is timed (bench/pass1.sh times whole runs of a list
// the area holds).
//
// usage: large_list TREE >/dev/null   (the status lines go to standard output)
// Prints on standard error one line: pass 2 seconds, pass 1 seconds, their
// ratio, the list's bytes, its directories and files, offers made (0).
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "namelist/namelist.h"
#include "platform/services.h"
#include "run/state.h"
#include "walk/walk.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int ROUNDS = 7;  // best of this many rounds counts

long offers = 0;  // files of the tree the list does not hold, which pass 1 would offer

// compare_record's search alone, untimed: the files it would offer.
SinkReply count_offers(const Record& record) {
  if (record.type != FILE_RECORD) return compare_record(record);
  if (state.directory_found != 0 && !stored_on_other_pc(record)) offers++;
  return SINK_GO_ON;
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double pass2() {
  attach_list_area();
  state.pass_index = 1;
  const Clock::time_point start = Clock::now();
  begin_list();
  walk_drives(store_record);
  store_selection();
  return seconds_since(start);
}

double pass1(SinkReply (*sink)(const Record& record)) {
  state.pass_index = 0;
  const Clock::time_point start = Clock::now();
  read_carried_selection();
  begin_comparison();
  walk_drives(sink);
  end_comparison();
  return seconds_since(start);
}

// The records of `type` in the stream pass 2 stored.
long count_records(char type) {
  long count = 0;
  for (ListPos at = LIST_MARKER_LENGTH; at < state.list_length; at++)
    if (dos_list_get(at) == type) count++;
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || setenv("TWINLST_DRIVE_C", argv[1], 1) != 0 || chdir(argv[1]) != 0) {
    std::fprintf(stderr, "usage: large_list TREE >/dev/null\n");
    return 2;
  }
  attach_list_area();
  if (dos_init() != 0) {
    std::fprintf(stderr, "large_list: drive C: cannot be set up\n");
    return 1;
  }
  std::strcpy(state.selection.include.dirs[0], "C:*\\");
  std::strcpy(state.selection.include.files[0], "*.*");
  double best2 = 1e9, best1 = 1e9;
  for (int round = 0; round < ROUNDS; round++) {
    best2 = std::min(best2, pass2());
    best1 = std::min(best1, pass1(compare_record));
  }
  pass1(count_offers);
  std::fprintf(stderr, "%.6f %.6f %.2f %lu %ld %ld %ld\n", best2, best1, best1 / best2,
               static_cast<unsigned long>(state.save_length), count_records(DIRECTORY_RECORD),
               count_records(FILE_RECORD), offers);
  return 0;
}
