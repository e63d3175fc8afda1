// What the console (console.cc) offers the start and the end of the run.  Not for
// callers outside platform/dos/.
#pragma once

// Finds out, once at start, whether standard input is the keyboard and
// standard output the screen (else a file), forgets any key read ahead, and
// puts the console in raw mode (IOCTL function 1 on handles 0 and 1, where
// either is the console in cooked mode), so that DOS acts on no Ctrl-S or
// Ctrl-P during the run.
void console_start();

// Gives the console the mode it was found in (dos_exit).  Harmless before
// console_start and twice over.
void console_end();
