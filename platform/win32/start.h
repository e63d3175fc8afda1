// What the start of the Windows host layer offers beside dos_init: the
// console's control handler and the layer forgotten, for the layer's tests.
#pragma once

#include <windows.h>

// What the console's control handler does on Ctrl-C, Ctrl-Break, the
// console's close, a logoff or a shutdown: between the save's steps, it
// removes the file dos_remove_at_signal named, at Ctrl-C and Ctrl-Break
// ends the line of a question that waits, and ends the run.  FALSE for
// another event (Windows' own handling follows).
BOOL WINAPI console_ctrl(DWORD event);

// Forgets every drive, search, listing, open file and the program path: the
// layer is as before the first dos_init.  dos_init starts with it; a test
// calls it to leave nothing of its run to the next.
void layer_forget();
