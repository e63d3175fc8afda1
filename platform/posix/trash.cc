// dos_trash: for now no trash takes a file, so that the dialogue asks
// before deleting it for good.
#include "platform/services.h"

int dos_trash(const char*) { return DOS_NO_TRASH; }
