// What the search (search.cc) offers the layer's other files: whether an
// entry a DOS name stands for passes a test (program.cc asks whether it is
// the program file).
#pragma once

#include <cstdint>

#include "platform/posix/listing.h"

// Whether an entry that the DOS name `name` stands for passes `is`: 1 when
// one does (under a shared name, each entry it stands for is tried), 0 when
// none does, -1 when no entry is shown under the name.
int shown_entry_that(const char* name, bool (*is)(const Listing& listing, uint32_t index));
