// What the file services (files.cc) offer the rest of the layer beside
// their services: the run's lock on the program file, which the replace
// gives up before it deletes the file.  Not for callers outside
// platform/dos/.
#pragma once

// Opens `path` for reading, denying nothing, and locks one byte of it far
// beyond its end (function 5Ch) for the rest of the run, as SHARE or a
// network drive keeps such locks.  0 on success, and where the drive
// keeps no locks (5Ch: invalid function), holding nothing then;
// DOS_IN_USE: another program holds that byte, a second run of the file;
// else the DOS error code of the open or the lock (noted for
// dos_failure_reason).
int lock_file(const char* path);

// Gives up the lock and closes the file that lock_file holds; harmless
// when it holds none.
void unlock_file();
