// The list file on Windows: not yet taken from TWINLST_LIST_FILE, so the
// list stays in the program file itself.  The Windows layer's body is to
// read the variable at start as the Linux layer does (platform/posix/listfile.cc:
// the full path, links followed), lock that file in dos_lock_program in
// place of the program file, and count it and its temporary copy in
// dos_is_program_file; the core does the rest.
#include "platform/dos.h"

const char* dos_list_file() { return ""; }
