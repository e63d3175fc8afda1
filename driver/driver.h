// The driver's entry points: the whole run, and the command line that
// begins it.  Only the entry point, the driver's own files and their tests
// use these; no other subsystem reaches the driver, and what they share of
// the run is in run/state.h.
#pragma once

// The command line in the run's two steps, with the program file claimed
// between them (run_program).  The first reads the arguments into this
// run's selection and the switches, and ends the program itself for the
// switches that only show a text (the usage: code 1, the version: code 0),
// an unknown switch, a refused name and ESC (code 1): it needs no hold on
// the program file.  /l first sets show_list and takes the name behind it,
// if any, into view_dir and view_file, and nothing else.  The second takes the program file stamp, reads
// the carried selection back, lists the selection and asks for
// confirmation; 1 when the user confirmed, 0 when not.
void read_command_line(int argc, char** argv);
int confirm_command_line();

// /l: shows what the carried list holds (load_list_file, the stamp, the
// carried selection read back), its summary or, with a name after /l, the
// names it holds in the folders that name takes in; takes no lock, runs no
// pass, saves nothing.  Returns the exit code, 0.
int view_carried_list();

// Prints the usage text.
void print_usage();

// Builds the full pattern of a command-line name (upper-cased, '/' read as
// '\') into `out` (size bytes).  Returns the length, or -1 when it does not
// fit (longer than size - 1 characters) or holds no backslash.
int build_full_pattern(const char* name, char* out, int size);

// The whole run: banner, command line, the two passes, the save.  Returns
// the exit code (0) or ends the program itself with 1 or 2.
int run_program(int argc, char** argv);
