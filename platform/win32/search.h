// What the search of the Windows host layer offers the layer's other files:
// the entry shown under a DOS name in the current directory, and the
// searches forgotten.
#pragma once

#include <memory>

#include "platform/win32/listing.h"

// The entry shown as `name` (in any letter case) in the current directory:
// its index in *listing, the listing of that directory, and *count, how
// many entries are shown under the name.  -1 when there is none, or the
// directory cannot be read.
int current_entry(const char* name, std::shared_ptr<Listing>* listing, int* count);

// Forgets every search: a DosFind of one ends as a finished search does.
void searches_forget();
