// What the console of the Windows host layer offers the layer's other
// files: finding out what standard input, output and error are, and the
// ends of a run that concern the console.
#pragma once

// Finds out what standard input and output are (console or not).
void console_init();

// Forgets what console_init found (a test's next dos_init looks again).
void console_forget();

// Ends standard output's last line when it has no line end yet (a question
// waits for its answer), so that what follows the run starts on a line of
// its own; the control handler's thread calls it at Ctrl-C.
void console_end_line();

// At the end of a run that is its console's only process (started from
// Explorer, whose window closes with it), and not under Wine: shows "Press
// any key to close this window." on a line of its own and waits for a key
// press, so that the result can be read.  Once per run; nothing elsewhere.
void console_hold_window();
