// The carried list as /l shows it (namelist/view.cc), touching nothing:
// the system that saved it, when, whether this PC did, its folders and
// files, how full its room is; or the names it holds in the folders a
// pattern takes.  And how full the room of the list a save stored is, which
// the save tells when little room is left.
#pragma once

#include "platform/services.h"

// The records of a stream.
struct RecordCounts {
  ListPos folders;  // directory records
  ListPos files;    // file records
};

// Counts the directory and file records of the stream from the list's
// position LIST_MARKER_LENGTH up to `end` (its zero, or the end of what
// pass 2 stored).
RecordCounts count_records(ListPos end);

// How full the room of a list of `used` bytes with `files` file records is.
struct RoomFill {
  ListPos used;        // bytes of the list
  ListPos room;        // the most bytes a list may hold on this host (dos_list_room_max)
  unsigned percent;    // used of room, in whole percent rounded down
  ListPos more_files;  // about how many more files fit, at the list's own bytes per file
};
RoomFill room_fill(ListPos used, ListPos files);

// The list fills more than FILL_WARNING percent of its room (in whole
// percent): the save says so.
constexpr unsigned FILL_WARNING = 80;

// Writes `value` in decimal with a comma between groups of three digits
// ("45,650") into `out` (GROUPED_SIZE bytes), with its zero.
constexpr int GROUPED_SIZE = 16;
void grouped_text(ListPos value, char* out);

// Shows what the carried list holds (read_carried_selection has read it,
// the stamp taken): a heading naming `path`, then one line each for the
// system that saved it, the stamp, whether this PC saved it, its folders
// and files (or that it is empty) and how full its room is.
void show_list_summary(const char* path);

// Shows the names the carried list holds in each folder whose path text
// matches `dir_pattern`: the path on a line, then each of its file records
// that matches `file_pattern` on a line after a tab; then how many files in
// how many folders, or that no folder matches.
void show_list_names(const char* dir_pattern, const char* file_pattern);

// After the save: when the list it stored (save_length bytes) fills more
// than FILL_WARNING percent of its room, one line on standard error says
// how full it is and about how many more files fit.
void tell_list_fill();
