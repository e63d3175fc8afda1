// The directory search of the DOS build (functions 4Eh and 4Fh through the
// disk transfer area), and what lies behind a DOS name.  A search that
// fails notes DOS's error code for dos_failure_reason (failure.h); one
// during which the run's handler answered a critical error with Fail fails
// with that error's code, whatever DOS reports (after a Fail, function 4Fh
// reports "no more files").
#include <cstring>

#include "platform/dos/failure.h"
#include "platform/dos/int21.h"
#include "platform/services.h"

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
    // A disk error answered Fail ends a search as "no more files": the
    // note of the Fail tells it from the folder's true end.
    uint8_t failed;
    const int carry = int21_noting_fail(r, &failed);
    if (carry || failed != 0) {
      forget_search(f);
      if (failed == 0 && (r.ax == DOS_NO_MORE_FILES || r.ax == DOS_ERR_FILE_NOT_FOUND)) return DOS_NO_MORE_FILES;
      const uint16_t code = failed != 0 ? failed : r.ax != 0 ? r.ax : 1;
      note_failure(code);
      return code;
    }
    if (need == FIND_SUBDIRS && (transfer.attrib & DOS_DIRECTORY) == 0) continue;
    break;
  }
  memcpy(f->state, transfer.state, sizeof f->state);
  memcpy(f->name, transfer.name, sizeof f->name);
  f->name[sizeof f->name - 1] = 0;
  // DOS compares names in upper case, and the list knows names only in
  // upper case (its record types are lower-case letters): an entry that a
  // disk tool or another system wrote in lower case is given so.  MS-DOS
  // itself, which takes every name it is given in upper case, reaches no
  // such entry by that name; DOSBox does.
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

// A DOS name is the entry's only name.
const char* dos_found_host_name(const DosFind* f) { return f->name; }
