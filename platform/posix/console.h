// What the console (console.cc) offers the layer's other files: writing to
// a host descriptor, notices' text on standard error, the terminal's mode
// for the run and its ways back (start.cc sets the mode up and calls them
// from its signal handlers), and a test hook.
#pragma once

#include <cstddef>

// Writes all `count` bytes of `text` to the host descriptor `fd` through
// host.write (standard output for the console, standard error for notices).
// True when all of them were written; false, errno telling why, when a
// write failed, or stayed interrupted or blocked a bounded number of times
// in a row (a write that stores nothing fails with EIO).
bool write_all_to(int fd, const char* text, size_t count);

// Writes `text` to standard error, control bytes (below 0x20, and 0x7F)
// written as \xNN; no line end.
void write_escaped_error(const char* text);

// Notes whether standard input is a terminal.  When it is, and the run has
// not changed its settings yet, keeps them and works out the run's mode (no
// line editing, no echo): true, and from then on the ways back put the kept
// settings back (putting back settings not yet changed is harmless).  False
// when standard input is no terminal, its settings cannot be read, or the
// run changed them already.
bool console_keep_terminal();

// Puts the terminal in the run's mode, keys typed ahead left in the input,
// and has the kept settings put back at the program's normal end.  False,
// with nothing left to put back, when the terminal refuses the mode.  Only
// after console_keep_terminal gave true.
bool console_enter_run_mode();

// Puts the terminal's settings back (harmless when nothing was changed).
void console_restore();

// For a signal handler (only calls that are safe in one): the settings from
// before the run back when the run changed them; with `only_when_ours`,
// only while the run's process group owns the terminal (a job sent to the
// background leaves the terminal's settings to the job in front).
void console_settings_back(bool only_when_ours);

// For the handler of the run's continuing after a stop (only calls that
// are safe in one): the run's mode again while the terminal is ours, and a
// question that waits for its answer shown again on lines of its own, since
// the shell has written over it meanwhile.
void console_continued();

// Test hook: makes standard input count as a terminal (1) or not (0) for the
// key-waiting test, without touching any terminal; -1 goes back to what
// console_keep_terminal found.  Also forgets a key held back after a lone
// ESC.
void console_test_terminal(int mode);
