// Why the last service that failed with a host failure did: the errno its
// file noted (failure.h), in the host's words.
#include "platform/posix/failure.h"

#include <cstdio>
#include <cstring>

#include "platform/services.h"

namespace {
int last_failure = 0;  // errno of the last failure noted, 0 none
}  // namespace

void note_failure(int error) { last_failure = error; }

void dos_failure_reason(char* out, int size) {
  if (size <= 0) return;
  snprintf(out, static_cast<size_t>(size), "%s", last_failure != 0 ? strerror(last_failure) : "reason unknown");
}
