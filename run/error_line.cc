// A line on standard error made of pieces, for the core's notes that name
// a path or a pattern among fixed words.
#include <cstddef>

#include "platform/services.h"
#include "run/state.h"

// Kept out of its callers, so that its buffer never sits on the stack of
// the walk's recursion.
__attribute__((noinline)) void write_error_line(const char* const* pieces, size_t count) {
  char line[ERROR_LINE_SIZE];
  size_t at = 0;
  for (size_t i = 0; i < count; i++)
    for (const char* piece = pieces[i]; *piece != 0 && at + 1 < sizeof line; piece++) line[at++] = *piece;
  line[at] = 0;
  dos_write_error(line);
}
