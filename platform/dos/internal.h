// The DOS build's platform files (platform/dos/), and the order in which
// they call one another.  This file declares nothing: what a file offers
// the folder's other files beside its services is declared in its own
// header beside it (int21.h, failure.h, memory.h, console.h, files.h,
// program.h, start.h).
//
// The entry code, start.S, stands on no floor: DOS starts the program
// there; it checks the processor and the DOS version with 8086 code
// (calling int 21h directly), sets the segments, and calls dos_start
// (start.cc), main and dos_exit.  It also holds the run's handlers of int
// 23h and int 24h, and DOS's own entry to int 21h and int 2Fh: every other
// call of DOS goes through the pointer dos_int21_entry (int21.h), which a
// test program points elsewhere to make any call fail or to record it.
// The string functions (string.cc) are called from every file, and from
// the core.
//
// The files' order, from the top floor down: a file calls only files of
// the floors below its own.
//   floor: start.cc identity.cc
//   floor: program.cc
//   floor: console.cc drives.cc files.cc search.cc listarea.cc codepage.cc
//   floor: memory.cc
//   floor: failure.cc int21.cc
//   floor: string.cc
#pragma once
