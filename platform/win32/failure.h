// Why the Windows host layer's last service failed: the Win32 error noted
// for dos_failure_reason.
#pragma once

#include <windows.h>

// Keeps a Win32 error for dos_failure_reason (the last failure noted).
void note_failure(DWORD error);
