// Drives and directories of the DOS build, by int 21h: the current drive,
// the current directory, and the change of either.
#include <cstring>

#include "platform/dos/failure.h"
#include "platform/dos/int21.h"
#include "platform/services.h"

// ---------------------------------------------------------------- drives and directories

int dos_current_drive() {
  DosRegisters r = {0x1900, 0, 0, 0, 0, 0};
  int21(r);
  return (r.ax & 0xFF) + 1;
}

namespace {

// The letter that holds the floppy drive of the letter `drive` now
// (function 440Eh), 0 when the drive serves that letter alone, or where
// DOS does not know the function.  Another letter than `drive`: reaching
// `drive`, DOS would stop and ask for its diskette (B: on a PC with one
// floppy drive, while A: is in use).
int drive_user(int drive) {
  DosRegisters r = {0x440E, static_cast<uint16_t>(drive), 0, 0, 0, 0};
  return int21(r) ? 0 : r.ax & 0xFF;
}

bool shares_its_drive(int drive) {
  const int user = drive_user(drive);
  return user != 0 && user != drive;
}

bool claimed_letters[27];  // dos_drive_readable claimed the letter for its floppy drive

}  // namespace

// Function 0Eh reports no failure of its own: the drive is current, or not.
// A letter that shares its floppy drive with the letter using it counts as
// no drive: the walk passes it over, as DOS would ask for a diskette.
int dos_select_drive(int drive) {
  if (drive < 1 || drive > 26 || shares_its_drive(drive)) return 1;
  DosRegisters r = {0x0E00, 0, 0, static_cast<uint16_t>(drive - 1), 0, 0};
  int21(r);
  return dos_current_drive() == drive ? 0 : 1;
}

// A letter that shares its floppy drive with the letter using it is
// claimed for the drive (440Fh), unless the letter using it was claimed in
// this run: reading both would need a disk change.  The drive can be read
// when function 36h finds its disk: with no disk in it, the critical error
// that DOS raises is answered Fail, and 36h gives FFFFh, as for no drive.
int dos_drive_readable(int drive) {
  if (drive < 1 || drive > 26) return DOS_ERR_INVALID_DRIVE;
  const int user = drive_user(drive);
  if (user != 0 && user != drive) {
    if (user <= 26 && claimed_letters[user]) return DOS_ERR_INVALID_DRIVE;
    DosRegisters claim = {0x440F, static_cast<uint16_t>(drive), 0, 0, 0, 0};
    int21(claim);
  }
  claimed_letters[drive] = true;
  DosRegisters space = {0x3600, 0, 0, static_cast<uint16_t>(drive), 0, 0};
  int21(space);
  return space.ax == 0xFFFF ? DOS_ERR_INVALID_DRIVE : 0;
}

// DOS gives the path below the root without drive and backslash, in at
// most 64 bytes; the three bytes "C:\" go in front of it.
int dos_current_directory(char* buf) {
  buf[0] = dos_drive_letter(dos_current_drive());
  buf[1] = ':';
  buf[2] = '\\';
  DosRegisters r = {0x4700, 0, 0, 0, near_offset(buf + 3), 0};
  if (int21(r)) {
    buf[0] = 0;
    return 1;
  }
  buf[DOS_PATH_SIZE - 1] = 0;
  return 0;
}

namespace {

// DOS keeps a current directory of at most 66 characters: "C:\" and 63
// (function 47h gives them in 64 bytes with the zero).
constexpr size_t DIRECTORY_LIMIT = 66;

// True when the folder `name` of the current directory (a plain name, no
// drive, no backslash, not "." or "..") would make the current directory
// longer than DOS keeps.  Paths of other forms DOS checks itself.
bool too_deep(const char* name) {
  if (name[0] == '.' || strpbrk(name, ":\\") != nullptr) return false;
  char current[DOS_PATH_SIZE];
  if (dos_current_directory(current) != 0) return false;
  const size_t length = strlen(current);
  return length + (length > 3 ? 1 : 0) + strlen(name) > DIRECTORY_LIMIT;
}

}  // namespace

// A folder on the way that DOS could not read (a critical error answered
// Fail) is a read fault, with that error's code as the reason.
int dos_change_directory(const char* path) {
  if (strlen(path) >= DOS_PATH_SIZE) return 1;
  if (too_deep(path)) return DOS_TOO_DEEP;
  DosRegisters r = {0x3B00, 0, 0, near_offset(path), 0, 0};
  uint8_t failed;
  const int carry = int21_noting_fail(r, &failed);
  if (failed != 0) {
    note_failure(failed);
    return DOS_READ_FAULT;
  }
  return carry ? (r.ax != 0 ? r.ax : 1) : 0;
}

// ---------------------------------------------------------------- host names for the selection

// The DOS path is the only one: no folder has a host name besides it.
const char* dos_host_path(const char* path) { return path; }
