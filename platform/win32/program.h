// What the program file of the Windows host layer offers the start: its
// path and identity taken, and forgotten.
#pragma once

// Takes the program path from Windows; called once by dos_init.
void program_path_init();

// Takes the program file's identity (and the list file's, which
// list_file_init took before); called by dos_init once the program path is
// known.  An aside file of an earlier save that Windows would not let go
// then is removed later, by dos_lock_program once it holds the lock.
void program_file_init();

// Forgets the program path, its identity and the run's lock.
void program_forget();
