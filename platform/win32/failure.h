// Why the Windows host layer's last service failed: the Win32 error noted
// for dos_failure_reason.
#pragma once

#include <windows.h>

// Keeps a Win32 error for dos_failure_reason (the last failure noted).
void note_failure(DWORD error);

// Windows' words for `error`, as dos_failure_reason gives them, into `out`
// (`size` bytes, cut to fit with its zero), without noting it.
void failure_words(DWORD error, char* out, int size);
