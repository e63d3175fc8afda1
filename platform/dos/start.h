// What the start of the run (start.cc, with the entry code in start.S)
// holds beside its services: the run's handlers of Ctrl-C and critical
// errors.  For the entry code and the probe program of the DOSBox suite;
// no other file of the layer calls up to it.
#pragma once

// Called by the entry code (start.S) with the segments set and the
// program's data cleared: reads the start-up facts and gives the entry
// code the argument count for main; *argv gets the arguments.
extern "C" int dos_start(char*** argv);

// The run's handlers of int 24h (a critical error: answers Fail) and int
// 23h (Ctrl-C, Ctrl-Break: sets dos_break_pending), in start.S.
extern "C" void dos_critical_error();
extern "C" void dos_break();

// Puts the run's handlers in place, keeping DOS's (dos_start).
void install_handlers();

// Gives DOS's handlers back (dos_exit).  Harmless before install_handlers
// and twice over: only handlers taken are given back.
void restore_handlers();
