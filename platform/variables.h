// The environment variables of the program, as the host layers read them:
// TWINLST_DRIVE_A to TWINLST_DRIVE_Z (the drives) and TWINLST_LIST_FILE
// (the list file).  A variable that begins with TWINLST_ but is none of
// them was most often meant to be one (TWINLST_DRIVE_c, TWINLST_DRIVE_CC):
// the layers name it at start, so that the user does not take it for
// used.  Not on DOS, which reads no variable.  Pure: no host, no state.
#pragma once

#if !defined(TWINLST_DOS)

#include <cstddef>

// True when the variable `name` (`length` bytes: what stands before the
// '=' of its entry) begins with "TWINLST_" in any letter case and is none
// of the program's variables: those compared exactly, or in any letter
// case where the host's variables are (`blind_to_case`, Windows).
bool variable_unknown(const char* name, size_t length, bool blind_to_case);

// The notice for such a variable into `out` (`size` bytes with its zero,
// cut to fit): "twinlst: <name> is ignored: ...", which names the
// program's variables.
void unknown_variable_notice(const char* name, size_t length, char* out, size_t size);

#endif
