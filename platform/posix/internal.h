// What the host layer's own files share with one another (not for callers
// outside platform/).
#pragma once

#include <cstddef>

// Puts the keyboard in the mode the run needs (no line editing, no echo) when
// standard input is a terminal, and arranges for the terminal's settings to
// come back on every way out (normal end, dos_exit, SIGINT, SIGTERM, SIGHUP),
// and across a stop (back on SIGTSTP, the run's mode again on SIGCONT).
// The signals that end a run are caught whatever standard input is, for
// the file dos_remove_at_signal names.  Called once by dos_init.
void console_init();

// Puts the terminal's settings back (harmless when nothing was changed).
void console_restore();

// Resolves the program file's full host path; called once by dos_init.
void program_path_init();

// Forgets the program path: dos_program_path gives "" again.
void program_path_forget();

// Takes the list file's path from TWINLST_LIST_FILE; called by dos_init
// before the program file's identity is taken.
void list_file_init();

// Forgets the list file: dos_list_file gives "" again.
void list_file_forget();

// Forgets every drive, every search and the program path: the layer is as
// it was before the first dos_init.  dos_init starts with it; a test calls
// it to leave nothing of its run to the next.
void layer_forget();

// Test hook: makes standard input count as a terminal (1) or not (0) for the
// key-waiting test, without touching any terminal; -1 goes back to what
// console_init found.  Also forgets a key held back after a lone ESC.
void console_test_terminal(int mode);

// Writes all `count` bytes of `text` to the host descriptor `fd` through
// host.write (standard output for the console, standard error for notices).
void write_all_to(int fd, const char* text, size_t count);

// Notes `error` (an errno value) as the reason of the failure a service is
// about to report, for dos_failure_reason.
void note_failure(int error);
