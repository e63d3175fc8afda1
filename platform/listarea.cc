// The list area's two searches over ordinary memory, for the Linux and the
// Windows layers: the C library's, which are the fastest the host has.  The
// DOS program reaches its list area through a segment of its own and has
// searches of its own.
#include <cstring>

#include "platform/services.h"

const ListChar* dos_list_find(const ListChar* from, unsigned count, char c) {
  return static_cast<const ListChar*>(std::memchr(from, c, count));
}

int dos_list_equal(const ListChar* at, const char* text, unsigned count) {
  return std::memcmp(at, text, count) == 0 ? 1 : 0;
}
