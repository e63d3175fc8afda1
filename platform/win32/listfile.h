// What the list file of the Windows host layer offers the layer's other
// files: taking its path at the start, and forgetting it.
#pragma once

// Takes the list file's path from TWINLST_LIST_FILE; called once by
// dos_init, with the program file's path (dos_program_path), before the
// program file's identity is taken.
void list_file_init(const char* program_path);

// Forgets the list file: dos_list_file gives "" again.
void list_file_forget();
