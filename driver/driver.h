// The driver's entry points: the whole run, and the command line that
// begins it.  Only the entry point, the driver's own files and their tests
// use these; no other subsystem reaches the driver, and what they share of
// the run is in run/state.h.
#pragma once

// Fills the include and exclude lists and the switches from the command
// line, takes the program file stamp, lists the selection and asks for
// confirmation.  1 when the user confirmed, 0 when not.  Ends the program
// itself (code 1) for /?, /help, an unknown switch, a name that does not fit
// and ESC.
int parse_command_line(int argc, char** argv);

// parse_command_line in its two halves.  The first reads the arguments into
// the lists and the switches, and ends the program for the switches that
// only show a text and for a refused name: it needs no hold on the program
// file.  The second takes the program file stamp, reads the carried
// selection back, lists the selection and asks; 1 when the user confirmed.
void read_command_line(int argc, char** argv);
int confirm_command_line();

// Prints the usage text.
void print_usage();

// Builds the full pattern of a command-line name (upper-cased, '/' read as
// '\') into `out` (size bytes).  Returns the length, or -1 when it does not
// fit (longer than size - 1 characters) or holds no backslash.
int build_full_pattern(const char* name, char* out, int size);

// The whole run: banner, command line, the two passes, the save.  Returns
// the exit code (0) or ends the program itself with 1 or 2.
int run_program(int argc, char** argv);
