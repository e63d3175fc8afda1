// The reason of the last failure on DOS: the error code a service noted
// (note_failure, failure.h), told as DOS gives it, a number.
#include <cstring>

#include "platform/dos/failure.h"
#include "platform/services.h"

namespace {

uint16_t last_error = 0;  // DOS error code of the last failure noted

}  // namespace

void note_failure(uint16_t code) { last_error = code; }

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
