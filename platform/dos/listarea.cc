// The list area's two searches on DOS, where its bytes lie in a segment of
// their own, reached through GS (ListChar), which no string function takes.
#include "platform/services.h"

const ListChar* dos_list_find(const ListChar* from, unsigned count, char c) {
  for (; count > 0; count--, from++)
    if (*from == c) return from;
  return nullptr;
}

int dos_list_equal(const ListChar* at, const char* text, unsigned count) {
  for (; count > 0; count--, at++, text++)
    if (*at != *text) return 0;
  return 1;
}
