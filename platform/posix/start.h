// What start.cc offers beside its services: the steps of dos_init that a
// test takes on their own (no other file of the layer calls up to here).
#pragma once

// Catches the signals that end a run, whatever standard input is, so that
// the file dos_remove_at_signal names goes with them, except where a signal
// was ignored when the program started (nohup, a background job); and,
// when standard input is a terminal, puts the keyboard in the mode the run
// needs (no line editing, no echo), its settings coming back on every way
// out (normal end, dos_exit, a signal that ends the run) and across a stop
// (back on SIGTSTP, the run's mode again on SIGCONT).  dos_init calls it.
void console_and_signals_init();

// Forgets every drive, every search, the program path and the list file:
// the layer is as it was before the first dos_init.  dos_init starts with
// it; a test calls it to leave nothing of its run to the next.
void layer_forget();
