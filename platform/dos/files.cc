// DOS services of the DOS build, by int 21h: attributes, files, whether a
// file can be replaced, and free space; and the run's lock on the program
// file (files.h).  Paths are DOS paths as they stand; DOS itself checks
// them.
#include <cstring>

#include "platform/dos/failure.h"
#include "platform/dos/files.h"
#include "platform/dos/int21.h"
#include "platform/services.h"

// ---------------------------------------------------------------- calls

namespace {

// A handle call (read, write, close, commit, seek).  -1 on failure, else AX.
int32_t handle_call(DosRegisters& r) { return int21(r) ? -1 : r.ax; }

// The file position after a seek by `how` (0 from the start, 1 from here,
// 2 from the end) to `offset`; -1 on failure.
int32_t seek(int handle, uint8_t how, uint32_t offset) {
  DosRegisters r = {static_cast<uint16_t>(0x4200 | how), static_cast<uint16_t>(handle),
                    static_cast<uint16_t>(offset >> 16), static_cast<uint16_t>(offset), 0, 0};
  if (int21(r)) return -1;
  uint32_t position = static_cast<uint32_t>(r.dx) << 16 | r.ax;
  return position > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int32_t>(position);
}

}  // namespace

// ---------------------------------------------------------------- attributes of a file

int dos_get_attributes(const char* path, uint8_t* attrib) {
  DosRegisters r = {0x4300, 0, 0, near_offset(path), 0, 0};
  if (int21(r)) return r.ax != 0 ? r.ax : 1;
  *attrib = static_cast<uint8_t>(r.cx);
  return 0;
}

int dos_set_attributes(const char* path, uint8_t attrib) {
  constexpr uint8_t SETTABLE = DOS_READ_ONLY | DOS_HIDDEN | DOS_SYSTEM | DOS_ARCHIVE;
  return path_call(0x4301, path, attrib & SETTABLE);
}

int dos_make_writable(const char* path) {
  uint8_t attrib;
  int status = dos_get_attributes(path, &attrib);
  if (status != 0) return status;
  return dos_set_attributes(path, static_cast<uint8_t>(attrib & ~DOS_READ_ONLY));
}

// ---------------------------------------------------------------- files

int dos_delete(const char* path) { return path_call(0x4100, path); }

int dos_rename(const char* from, const char* to) {
  DosRegisters r = {0x5600, 0, 0, near_offset(from), 0, near_offset(to)};
  return int21(r) ? (r.ax != 0 ? r.ax : 1) : 0;
}

namespace {

// What DOS and a write-behind cache still hold for the disks is written:
// DOS's buffers by function 0Dh, and SMARTDRV's cache by its commit, when
// it answers its install check.  Neither tells whether the writes went
// through.
void flush_disks() {
  DosRegisters r = {0x0D00, 0, 0, 0, 0, 0};
  int21(r);
  if (multiplex(0x4A10, 0) == 0xBABE) multiplex(0x4A10, 1);
}

}  // namespace

// DOS renames over no file, so the copy takes the program file's place in
// two steps: the program file is deleted (DOS lets a running program's file
// go, once the run's lock has given it up: SHARE refuses to delete a file
// held open), then the copy is renamed.  Between the two only `from` holds
// the new program; when either step fails the caller names `from` as the
// place of the new list, which is right after both.  Whatever was done is
// then flushed to the disk.
int dos_replace(const char* from, const char* to) {
  unlock_file();
  int status = dos_delete(to);
  if (status == 0) status = dos_rename(from, to);
  flush_disks();
  return status;
}

// For reading, denying nothing: under SHARE the program file is open for
// the run's lock meanwhile (lock_file), with a share mode that another
// open in compatibility mode would clash with.
int dos_open_read(const char* path) {
  DosRegisters r = {0x3D40, 0, 0, near_offset(path), 0, 0};
  return int21(r) ? -1 : r.ax;
}

// DOS keeps no permission bits but the read-only attribute, which a new
// file never gets (function 3Ch with no attribute: DOS sets archive), so
// the model is only looked at; and a DOS name is the file's only name, so
// the truncation reaches no other.  An existing read-only file is refused
// by DOS itself.
int dos_create(const char* path, const char* model) {
  uint8_t attrib;
  if (model != nullptr && dos_get_attributes(model, &attrib) != 0) return -1;
  DosRegisters r = {0x3C00, 0, 0, near_offset(path), 0, 0};
  if (!int21(r)) return r.ax;
  note_failure(r.ax);  // for the save's message
  return -1;
}

int dos_read(int handle, void* buf, uint16_t count) {
  DosRegisters r = {0x3F00, static_cast<uint16_t>(handle), count, near_offset(buf), 0, 0};
  return handle_call(r);
}

// A write of no bytes would cut the file at its position: it is not passed on.
int dos_write(int handle, const void* buf, uint16_t count) {
  if (count == 0) return 0;
  DosRegisters r = {0x4000, static_cast<uint16_t>(handle), count, near_offset(buf), 0, 0};
  return handle_call(r);
}

int dos_commit(int handle) {
  DosRegisters r = {0x6800, static_cast<uint16_t>(handle), 0, 0, 0, 0};
  return handle_call(r) < 0 ? 1 : 0;
}

int dos_close(int handle) {
  DosRegisters r = {0x3E00, static_cast<uint16_t>(handle), 0, 0, 0, 0};
  return handle_call(r) < 0 ? 1 : 0;
}

int32_t dos_file_length(int handle) {
  int32_t here = seek(handle, 1, 0);
  if (here < 0) return -1;
  int32_t length = seek(handle, 2, 0);
  if (seek(handle, 0, static_cast<uint32_t>(here)) < 0) return -1;
  return length;
}

int dos_eof(int handle) {
  int32_t here = seek(handle, 1, 0);
  int32_t length = dos_file_length(handle);
  return here < 0 || length < 0 || here >= length;
}

// ---------------------------------------------------------------- whether a file can be replaced, free space

// DOS keeps no rights on folders: a file can be replaced when it is a file
// and not read-only (the delete in dos_replace refuses a read-only one).
// Whether its folder and disk take the copy, the save's trial create tells.
int dos_replaceable(const char* path) {
  uint8_t attrib;
  int status = dos_get_attributes(path, &attrib);
  if (status != 0) return status;
  return (attrib & (DOS_READ_ONLY | DOS_DIRECTORY | DOS_VOLUME)) != 0 ? DOS_ERR_ACCESS_DENIED : 0;
}

// Function 36h: sectors per cluster (FFFFh for no such drive), free
// clusters and bytes per sector of the path's drive, or of the current
// drive when the path names none.  DOS has no quota: every free byte may
// be filled.
int dos_free_space(const char* path, uint32_t* bytes) {
  uint16_t drive = 0;  // the current drive
  if (path[0] != 0 && path[1] == ':') drive = static_cast<uint16_t>(dos_drive_number(dos_upper(path[0])));
  if (drive > 26) return DOS_ERR_INVALID_DRIVE;
  DosRegisters r = {0x3600, 0, 0, drive, 0, 0};
  int21(r);
  if (r.ax == 0xFFFF) return DOS_ERR_INVALID_DRIVE;
  const uint32_t cluster = static_cast<uint32_t>(r.ax) * r.cx;
  *bytes = r.bx != 0 && cluster > 0xFFFFFFFFu / r.bx ? 0xFFFFFFFFu : cluster * r.bx;
  return 0;
}

// ---------------------------------------------------------------- the run's lock

namespace {

constexpr int INVALID_FUNCTION = 1;  // 5Ch on a drive that keeps no locks
constexpr int LOCK_VIOLATION = 33;   // 5Ch: another program holds the byte

int lock_handle = -1;  // the file lock_file holds open, -1 none

// Function 5Ch, `how` 0 (lock) or 1 (unlock), on the one byte at 7FFFFFF0h,
// far beyond the end of any program file: no read of the file itself
// clashes with it, and every run asks for the same byte.  0 on success,
// else the DOS error code.
int lock_call(uint16_t how) {
  DosRegisters r = {static_cast<uint16_t>(0x5C00 | how), static_cast<uint16_t>(lock_handle), 0x7FFF, 0xFFF0, 0, 1};
  return int21(r) ? r.ax : 0;
}

}  // namespace

int lock_file(const char* path) {
  DosRegisters open = {0x3D40, 0, 0, near_offset(path), 0, 0};
  int status = int21(open) ? open.ax : 0;
  if (status == 0) {
    lock_handle = open.ax;
    status = lock_call(0);
    if (status == 0) return 0;
    dos_close(lock_handle);
    lock_handle = -1;
  }
  if (status == INVALID_FUNCTION) return 0;
  if (status == LOCK_VIOLATION) return DOS_IN_USE;
  note_failure(static_cast<uint16_t>(status));
  return status;
}

void unlock_file() {
  if (lock_handle < 0) return;
  lock_call(1);
  dos_close(lock_handle);
  lock_handle = -1;
}
