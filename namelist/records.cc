// The searches of the stored stream that pass 1's comparison
// (namelist/compare.cc), its comparison across systems (namelist/across.cc)
// and the list's view (namelist/view.cc) make: a record's whole text by a
// scan of the area, the directory block behind a path, the stream's end and
// its records of a type.  The stored list came in with the
// program file and may hold anything: every search stays inside the range
// it is given, within the list memory.
#include <cstddef>

#include "namelist/namelist.h"
#include "platform/services.h"
#include "run/state.h"
#include "walk/walk.h"

// The record's whole text: the type byte, the text, and right behind it
// the next record's type byte or `to`.  A stored name that only begins
// with `text` is not it.
ListPos find_stored_record(ListPos from, ListPos to, char type, const char* text, size_t length) {
  if (length == 0 || to < from || to - from <= length) return LIST_NOWHERE;
  const ListPos last = to - static_cast<ListPos>(length) - 1;  // the last place the type byte can stand
  for (ListPos at = from; at <= last; at++) {
    at = dos_list_find(at, last - at + 1, type);
    if (at == LIST_NOWHERE) return LIST_NOWHERE;
    if (whole_record_at(at, to, text, length)) return at + 1;
  }
  return LIST_NOWHERE;
}

bool type_byte_at(ListPos at) {
  const char c = dos_list_get(at);
  return c == FILE_RECORD || c == DIRECTORY_RECORD;
}

bool whole_record_at(ListPos at, ListPos to, const char* text, size_t length) {
  const ListPos after = at + 1 + static_cast<ListPos>(length);
  return after <= to && dos_list_equal(at + 1, text, static_cast<unsigned>(length)) &&
         (after == to || type_byte_at(after));
}

StoredBlock stored_block_at(ListPos text_at, ListPos end) {
  const ListPos next = text_at < end ? dos_list_find(text_at, end - text_at, DIRECTORY_RECORD) : LIST_NOWHERE;
  return {text_at, next != LIST_NOWHERE ? next : (text_at < end ? end : text_at)};
}

ListPos stored_stream_end(ListPos from) {
  const ListPos held = dos_list_room();
  const ListPos end = dos_list_find(from, held - from, 0);
  return end != LIST_NOWHERE ? end : held;
}

ListPos count_stored_records(ListPos from, ListPos to, char type) {
  ListPos count = 0;
  for (ListPos at = from; at < to; at++) {
    at = dos_list_find(at, to - at, type);
    if (at == LIST_NOWHERE) break;
    count++;
  }
  return count;
}
