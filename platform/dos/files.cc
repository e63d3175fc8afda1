// DOS services of the DOS build, by int 21h: drives, directories, the
// directory search, attributes, files, and what lies behind a DOS name.  Paths are DOS paths as they stand; DOS itself checks them.
#include <cstring>

#include "platform/dos/internal.h"
#include "platform/dos.h"

namespace {

// ---------------------------------------------------------------- calls

// A call that takes a path in DS:DX and gives only a status.
int path_call(uint16_t ax, const char* path, uint16_t cx = 0) {
  DosRegisters r = {ax, 0, cx, near_offset(path), 0, 0};
  return int21(r) ? (r.ax != 0 ? r.ax : 1) : 0;
}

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

// ---------------------------------------------------------------- drives and directories

int dos_current_drive() {
  DosRegisters r = {0x1900, 0, 0, 0, 0, 0};
  int21(r);
  return (r.ax & 0xFF) + 1;
}

namespace {

// True when the letter `drive` shares its floppy drive with another letter
// that holds it now (B: on a PC with one floppy drive, while A: is in
// use): reaching it, DOS would stop and ask for its diskette.  Function
// 440Eh gives the letter last used for the drive, 0 when it has only one;
// where DOS does not know the function, the drive is no such letter.
bool shares_its_drive(int drive) {
  DosRegisters r = {0x440E, static_cast<uint16_t>(drive), 0, 0, 0, 0};
  if (int21(r)) return false;
  const int owner = r.ax & 0xFF;
  return owner != 0 && owner != drive;
}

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

int dos_change_directory(const char* path) {
  if (strlen(path) >= DOS_PATH_SIZE) return 1;
  if (too_deep(path)) return DOS_TOO_DEEP;
  return path_call(0x3B00, path);
}

// ---------------------------------------------------------------- directory search

namespace {

// The disk transfer area DOS fills: 21 bytes of search state, then the
// entry.  DosFind holds the same fields, but its compiler layout pads the
// size to a 4-byte boundary, so each call goes through this record and the
// search state is carried in DosFind::state between calls.
struct [[gnu::packed]] TransferArea {
  uint8_t state[21];
  uint8_t attrib;
  uint16_t time;
  uint16_t date;
  uint32_t size;
  char name[DOS_NAME_SIZE];
};
static_assert(sizeof(TransferArea) == 43, "the DOS search record is 43 bytes");

TransferArea transfer;

// Attribute bits DOS may be asked for.  The volume label bit is never
// passed on: DOS 3 and later would deliver the label alone.
constexpr uint16_t SEARCHABLE = DOS_READ_ONLY | DOS_HIDDEN | DOS_SYSTEM | DOS_DIRECTORY | DOS_ARCHIVE;

// What the caller of each running search will look at (see DosFindNeed),
// by its record.  The walk's depth bounds the searches that run at once; a
// search that finds no free slot is answered in full, which every caller
// takes as well.
struct SearchNeed {
  const DosFind* find;  // the record of the search, nullptr for a free slot
  unsigned need;        // FIND_FULL, FIND_NAMES or FIND_SUBDIRS
};
constexpr int SEARCH_SLOTS = 40;
SearchNeed needs[SEARCH_SLOTS];

uint16_t last_error = 0;  // DOS error code of the last failed search, for dos_failure_reason

SearchNeed* need_of(const DosFind* f) {
  for (SearchNeed& slot : needs)
    if (slot.find == f) return &slot;
  return nullptr;
}

void forget_search(const DosFind* f) {
  SearchNeed* slot = need_of(f);
  if (slot != nullptr) *slot = {nullptr, FIND_FULL};
}

// Runs function 4Eh (first, with the pattern and mask) or 4Fh (next, from
// the state in `f`) through the transfer area, until an entry the caller
// wants is found, and copies it into `f`.
int search(bool first, const char* pattern, uint16_t mask, DosFind* f) {
  const SearchNeed* slot = need_of(f);
  const unsigned need = slot != nullptr ? slot->need : FIND_FULL;
  memcpy(transfer.state, f->state, sizeof transfer.state);
  DosRegisters set = {0x1A00, 0, 0, near_offset(&transfer), 0, 0};
  int21(set);
  for (;;) {
    DosRegisters r = first ? DosRegisters{0x4E00, 0, static_cast<uint16_t>(mask & SEARCHABLE),
                                          near_offset(pattern), 0, 0}
                           : DosRegisters{0x4F00, 0, 0, 0, 0, 0};
    first = false;
    if (int21(r)) {
      forget_search(f);
      if (r.ax == DOS_NO_MORE_FILES || r.ax == DOS_ERR_FILE_NOT_FOUND) return DOS_NO_MORE_FILES;
      last_error = r.ax != 0 ? r.ax : 1;
      return last_error;
    }
    if (need == FIND_SUBDIRS && (transfer.attrib & DOS_DIRECTORY) == 0) continue;
    break;
  }
  memcpy(f->state, transfer.state, sizeof f->state);
  memcpy(f->name, transfer.name, sizeof f->name);
  f->name[sizeof f->name - 1] = 0;
  // DOS compares names in upper case; an entry that a disk tool or another
  // system wrote in lower case is the same name, and the list knows names
  // only in upper case (its record types are lower-case letters).
  for (char& c : f->name) c = dos_upper(c);
  if (need == FIND_FULL) {
    f->attrib = transfer.attrib;
    f->time = transfer.time;
    f->date = transfer.date;
    f->size = transfer.size;
  } else {
    f->attrib = transfer.attrib & DOS_DIRECTORY;
    f->time = 0;
    f->date = 0;
    f->size = 0;
  }
  return 0;
}

}  // namespace

int dos_find_first(const char* pattern, uint16_t mask, DosFind* f, unsigned need) {
  memset(f->state, 0, sizeof f->state);
  SearchNeed* slot = need_of(f);
  if (slot == nullptr) slot = need_of(nullptr);
  if (slot != nullptr) *slot = {f, need};
  return search(true, pattern, mask, f);
}

int dos_find_next(DosFind* f) { return search(false, nullptr, 0, f); }

// DOS holds nothing for a search: only the layer's note of what it needs.
void dos_find_close(DosFind* f) { forget_search(f); }

// ---------------------------------------------------------------- what lies behind a DOS name

// DOS names are the names themselves: there is no longer name behind one,
// so `out` gets the DOS name as the directory holds it.
int dos_host_name(const char* name, char* out, int size, const char*) {
  if (size <= 0) return -1;
  out[0] = 0;
  DosFind f;
  if (strpbrk(name, "*?") != nullptr || dos_find_first(name, 0xFFFF, &f, FIND_NAMES) != 0) return -1;
  dos_find_close(&f);
  strncpy(out, f.name, static_cast<size_t>(size) - 1);
  out[size - 1] = 0;
  return 0;
}

// ---------------------------------------------------------------- host names for the selection

// The DOS forms are the only ones.
const char* dos_host_path(const char* path) { return path; }

const char* dos_found_host_name(const DosFind* f) { return f->name; }

// DOS gives a code, not words: "DOS error 21".
void dos_failure_reason(char* out, int size) {
  char text[] = "DOS error 00000";
  char* end = text + sizeof text - 1;
  char* at = end;
  unsigned code = last_error;
  do *--at = static_cast<char>('0' + code % 10); while ((code /= 10) != 0);
  memmove(text + 10, at, static_cast<size_t>(end - at) + 1);
  if (size <= 0) return;
  const size_t room = static_cast<size_t>(size) - 1;
  const size_t length = strlen(text) < room ? strlen(text) : room;
  memcpy(out, text, length);
  out[length] = 0;
}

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

// DOS renames over no file, so the copy takes the program file's place in
// two steps: the program file is deleted (DOS lets a running program's file
// go), then the copy is renamed.  Between the two only `from` holds the new
// program; when either step fails the caller names `from` as the place of
// the new list, which is right after both.
int dos_replace(const char* from, const char* to) {
  int status = dos_delete(to);
  if (status != 0) return status;
  return dos_rename(from, to);
}

int dos_open_read(const char* path) {
  DosRegisters r = {0x3D00, 0, 0, near_offset(path), 0, 0};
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
  return int21(r) ? -1 : r.ax;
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
