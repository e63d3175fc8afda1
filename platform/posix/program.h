// What program.cc offers the layer's other files: the program file's path
// and identity, taken at start and forgotten again (start.cc).
#pragma once

// Resolves the program file's full host path; called once by dos_init.
void program_path_init();

// Forgets the program path: dos_program_path gives "" again.
void program_path_forget();

// Takes the program file's identity (its device and inode, its folder's)
// and the list file's, when dos_list_file names one, for
// dos_is_program_file; called by dos_init once both paths are known.
void program_identity_init();

// Forgets the program file's identity and the list file's.
void program_identity_forget();
