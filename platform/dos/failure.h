// The note of the last failure's reason (failure.cc), which
// dos_failure_reason tells.  Not for callers outside platform/dos/.
#pragma once

#include <cstdint>

// Notes DOS's error code `code` (nonzero) of a failure whose reason
// dos_failure_reason is to give.
void note_failure(uint16_t code);
