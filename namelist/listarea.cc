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
// A program whose list area lies in its file only (TWINLST_AREA_IN_FILE:
// the Windows program inside the file of the DOS program, whose area it
// uses) keeps the marker without its first byte, which load_list_file puts
// in: so the file holds the marker once.
#if defined(TWINLST_AREA_IN_FILE)
ListArea DOS_LIST_SPACE list_area = {{0, 'N', 'A', 'M', 'E', 'S', '*'}, LIST_CHECK_UNSEALED};
#else
ListArea DOS_LIST_SPACE list_area = {{'*', 'N', 'A', 'M', 'E', 'S', '*'}, LIST_CHECK_UNSEALED};
#endif

// ---------------------------------------------------------------- empty-list test

// A stored list with records always begins with a directory record right
// behind the marker; as built, that byte is the marker's last '*', and an
// empty saved list holds a zero there.
int stored_list_has_records() { return list_area.bytes[LIST_MARKER_LENGTH] == DIRECTORY_RECORD; }

// ---------------------------------------------------------------- one marker

// The marker is the area's own first six bytes; a stored text holding them
// gets its 'N' written as 'n', which no DOS name and no pattern holds.
void keep_marker_single(unsigned from, unsigned to) {
  const ListChar* marker = list_area.bytes;
  if (to > LIST_AREA_SIZE) to = LIST_AREA_SIZE;
  for (unsigned at = from < LIST_MARKER_LENGTH ? LIST_MARKER_LENGTH : from; at + LIST_MARKER_LENGTH <= to; at++)
    if (list_area.bytes[at] == marker[0] && list_area.bytes[at + 1] == marker[1]) {
      unsigned n = 2;
      while (n < LIST_MARKER_LENGTH && list_area.bytes[at + n] == marker[n]) n++;
      if (n == LIST_MARKER_LENGTH) list_area.bytes[at + 1] = MARKER_ESCAPE;
    }
}

int collected_list_has_files() {
  if (state.list_length <= LIST_MARKER_LENGTH) return 0;
  const unsigned count = state.list_length - LIST_MARKER_LENGTH;
  return dos_list_find(list_area.bytes + LIST_MARKER_LENGTH, count, FILE_RECORD) != nullptr;
}
