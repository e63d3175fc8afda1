// The one global record of a run, and the driver's ways of ending it.
//
// `state` is static and all zero at start; every subsystem reads and writes
// its own fields of it (each field says whose it is).  The list area is not
// part of it: it lives in the program image (namelist/listarea.h).
#pragma once

#include <cstdint>

constexpr int LIST_SLOTS = 65;   // entries per selection list
constexpr int SLOT_SIZE = 64;    // bytes per pattern slot, the zero included

struct ProgramState {
  int16_t pass_index;                          // 0 in pass 1 (Delete Files), 1 in pass 2 (Collect Names)
  int16_t directory_found;                     // the last directory compared is in the stored list
  uint16_t block_start;                        // list-area index of the matched path text
  uint16_t stamp_date;                         // program file's last-write date (packed)
  int16_t skip_pass1;                          // set by /n1
  uint16_t stamp_time;                         // program file's last-write time (packed)
  int16_t skip_pass2;                          // set by /n2
  char include_dirs[LIST_SLOTS][SLOT_SIZE];    // directory patterns of the include list
  uint16_t list_length;                        // bytes of the list area in use, marker included
  uint16_t block_end;                          // list-area index of the 'd' or zero that ends the matched directory block
  char include_files[LIST_SLOTS][SLOT_SIZE];   // file patterns of the include list
  char start_drive;                            // drive letter current when the walk began, 0 before
  char start_dir[260];                         // that drive's current directory then, "" before
  char exclude_dirs[LIST_SLOTS][SLOT_SIZE];    // directory patterns of the exclude list
  char exclude_files[LIST_SLOTS][SLOT_SIZE];   // file patterns of the exclude list
  int16_t skip_rest_of_directory;              // the user asked to pass over the rest of this directory
  int16_t carried_selection;                   // the stored list brought the other PC's include and exclude lists
  char carried_include_dirs[LIST_SLOTS][SLOT_SIZE];   // directory patterns of the other PC's include list
  char carried_include_files[LIST_SLOTS][SLOT_SIZE];  // file patterns of the other PC's include list
  char carried_exclude_dirs[LIST_SLOTS][SLOT_SIZE];   // directory patterns of the other PC's exclude list
  char carried_exclude_files[LIST_SLOTS][SLOT_SIZE];  // file patterns of the other PC's exclude list
  uint16_t save_length;                        // area bytes the save takes from memory (stream, its zero, this run's lists); below list_length: list_length
};

extern ProgramState state;

// Reads a waiting key, if any, without waiting.  ESC prints the cancel
// message and ends the run through cancel_run; any other key is dropped.
void poll_escape();

// Selects the start drive, changes into the start directory (failures
// ignored) and ends the program with exit code 1.  Callers print their
// message first.
[[noreturn]] void cancel_run();

// Fills the include and exclude lists and the switches from the command
// line, takes the program file stamp, lists the selection and asks for
// confirmation.  1 when the user confirmed, 0 when not.  Ends the program
// itself (code 1) for /?, /help, an unknown switch, a name that does not fit
// and ESC.
int parse_command_line(int argc, char** argv);

// Prints the usage text.
void print_usage();

// Builds the full pattern of a command-line name (upper-cased, '/' read as
// '\') into `out` (size bytes).  Returns the length, or -1 when it does not
// fit (longer than size - 1 characters) or holds no backslash.
int build_full_pattern(const char* name, char* out, int size);

// The whole run: banner, command line, the two passes, the save.  Returns
// the exit code (0) or ends the program itself with 1 or 2.
int run_program(int argc, char** argv);
