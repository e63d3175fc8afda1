// The list area: the program's own copy of a PC's names, carried inside the
// program file, and the check value the seal step stores right behind it.
#include "namelist/namelist.h"
#include "walk/walk.h"

// ---------------------------------------------------------------- the area

// Spelt as single characters so that the six bytes "*NAMES" stand nowhere in
// the program file but here: save_list and the seal step find the area by
// them, and a second copy (a string literal, say) would be found as well.
// The check starts as the unsealed value; the seal step writes the real one
// into the built program file.
// A program whose list area lies in its file only (DOS_AREA_IN_FILE_ONLY:
// the Windows program inside the file of the DOS program, whose area it
// uses) keeps the marker without its first byte, which load_list_file puts
// in: so the file holds the marker once.
ListArea DOS_LIST_SPACE list_area = {{DOS_AREA_IN_FILE_ONLY ? '\0' : '*', 'N', 'A', 'M', 'E', 'S', '*'},
                                     LIST_CHECK_UNSEALED};

void attach_list_area() { dos_list_attach(list_area.bytes, LIST_AREA_SIZE); }

// ---------------------------------------------------------------- growth

bool widen_gap(ListPos front, ListPos* back, ListPos bytes) {
  const ListPos room = dos_list_room();
  if (front > *back || *back > room) return false;
  if (*back - front >= bytes) return true;
  const ListPos kept = room - *back;
  const ListPos most = dos_list_room_max();
  if (most < room || most - kept - front < bytes) return false;
  ListPos wanted = room;
  while (wanted - kept - front < bytes) wanted = wanted > most / 2 ? most : wanted * 2;
  if (dos_list_reserve(wanted, front, kept) != 0) return false;
  *back = dos_list_room() - kept;
  return true;
}

// ---------------------------------------------------------------- empty-list test

// A stored list with records always begins with a directory record right
// behind the marker; as built, that byte is the marker's last '*', and an
// empty saved list holds a zero there.
int stored_list_has_records() { return dos_list_get(LIST_MARKER_LENGTH) == DIRECTORY_RECORD; }

// ---------------------------------------------------------------- one marker

// A stored text holding the marker gets it in its escaped form, which no
// DOS name and no pattern holds.  With nothing matched, only the marker's
// first byte begins a match (in either form): the bytes up to the next one
// are passed over in one search.
void keep_marker_single(ListPos from, ListPos to) {
  if (to > dos_list_room()) to = dos_list_room();
  unsigned matched = 0;
  for (ListPos at = from < LIST_MARKER_LENGTH ? LIST_MARKER_LENGTH : from; at < to; at++) {
    if (matched == 0 && (at = dos_list_find(at, to - at, marker_byte(0))) == LIST_NOWHERE) return;
    matched = marker_step(matched, dos_list_get(at));
    if (matched == LIST_MARKER_LENGTH) dos_list_put(marker_escape_index(at), MARKER_ESCAPE);
  }
}

int collected_list_has_files() {
  if (state.list_length <= LIST_MARKER_LENGTH) return 0;
  const ListPos count = state.list_length - LIST_MARKER_LENGTH;
  return dos_list_find(LIST_MARKER_LENGTH, count, FILE_RECORD) != LIST_NOWHERE;
}
