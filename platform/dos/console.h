// What the console (console.cc) offers the start of the run.  Not for
// callers outside platform/dos/.
#pragma once

// Finds out, once at start, whether standard input is the keyboard and
// standard output the screen (else a file), and forgets any key read ahead.
void console_start();
