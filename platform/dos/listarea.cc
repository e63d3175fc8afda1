// The list memory by position on DOS (platform/services.h), for now over
// the list area alone, which lies in a segment of its own reached through
// GS (ListChar), which no string function takes: the room is the area's
// and cannot grow.
#include "platform/services.h"

namespace {

ListChar* area = nullptr;  // the area's first byte, in GS
ListPos area_size = 0;

}  // namespace

void dos_list_attach(ListChar* first, ListPos size) {
  area = first;
  area_size = size;
}

char dos_list_get(ListPos at) { return area[at]; }

void dos_list_put(ListPos at, char c) { area[at] = c; }

ListPos dos_list_find(ListPos from, ListPos count, char c) {
  for (ListPos at = from; count > 0; count--, at++)
    if (area[at] == c) return at;
  return LIST_NOWHERE;
}

int dos_list_equal(ListPos at, const char* text, unsigned count) {
  for (; count > 0; count--, at++, text++)
    if (area[at] != *text) return 0;
  return 1;
}

void dos_list_read(ListPos at, void* out, uint16_t count) {
  char* to = static_cast<char*>(out);
  for (uint16_t i = 0; i < count; i++) to[i] = area[at + i];
}

void dos_list_write(ListPos at, const void* in, uint16_t count) {
  const char* from = static_cast<const char*>(in);
  for (uint16_t i = 0; i < count; i++) area[at + i] = from[i];
}

void dos_list_move(ListPos to, ListPos from, ListPos count) {
  if (to < from)
    for (ListPos i = 0; i < count; i++) area[to + i] = area[from + i];
  else
    for (ListPos i = count; i > 0; i--) area[to + i - 1] = area[from + i - 1];
}

ListPos dos_list_room() { return area_size; }

ListPos dos_list_room_max() { return area_size; }

int dos_list_reserve(ListPos bytes, ListPos, ListPos) { return bytes <= area_size ? 0 : DOS_ERR_NO_MEMORY; }
