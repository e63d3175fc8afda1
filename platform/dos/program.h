// What the program file's part of the layer (program.cc) offers the start
// of the run.  Not for callers outside platform/dos/.
#pragma once

// Reads the program file's full path from behind the environment's strings
// (DOS 3 and later put it there), once at start, for dos_program_path.
// Gives the layer's copy of it ("" when the environment holds none), which
// the command line takes as its first argument.
char* program_start();
