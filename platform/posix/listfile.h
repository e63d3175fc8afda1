// What listfile.cc offers the layer's other files: the list file's path
// taken at start and forgotten again (start.cc).
#pragma once

// Takes the list file's path from TWINLST_LIST_FILE; called by dos_init
// before the program file's identity is taken.
void list_file_init();

// Forgets the list file: dos_list_file gives "" again.
void list_file_forget();
