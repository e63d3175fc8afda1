// The searches of the stored stream that both pass 1's comparison
// (namelist/compare.cc) and its comparison across systems
// (namelist/across.cc) make: a record's whole text by a scan of the area,
// and the directory block behind a path.  The stored list came in with the
// program file and may hold anything: every search stays inside the range
// it is given, within the LIST_AREA_SIZE bytes of the area.
#include <cstddef>

#include "namelist/namelist.h"
#include "platform/services.h"
#include "run/state.h"
#include "walk/walk.h"

// The record's whole text: the type byte, the text, and right behind it
// the next record's type byte or `to`.  A stored name that only begins
// with `text` is not it.
long find_stored_record(unsigned from, unsigned to, char type, const char* text, size_t length) {
  if (length == 0 || to < from || to - from <= length) return -1;
  const ListChar* area = list_area.bytes;
  const ListChar* last = area + (to - length - 1);  // the last place the type byte can stand
  for (const ListChar* at = area + from; at <= last; at++) {
    at = dos_list_find(at, static_cast<unsigned>(last - at) + 1, type);
    if (at == nullptr) return -1;
    const ListChar* after = at + 1 + length;
    if (dos_list_equal(at + 1, text, static_cast<unsigned>(length)) &&
        (after == area + to || *after == FILE_RECORD || *after == DIRECTORY_RECORD))
      return at + 1 - area;
  }
  return -1;
}

StoredBlock stored_block_at(unsigned text_at, unsigned end) {
  unsigned block_end = text_at;
  while (block_end < end && list_area.bytes[block_end] != DIRECTORY_RECORD) block_end++;
  return {static_cast<uint16_t>(text_at), static_cast<uint16_t>(block_end)};
}
