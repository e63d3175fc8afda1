// The Linux host layer's files and their order (nothing here is for callers
// outside platform/).  What a file offers the layer's other files is
// declared in the header of its name beside it (drives.h for drives.cc);
// this file includes nothing and declares nothing.
//
// The files' order, from the top floor down: a file calls only files of
// the floors below its own.
//   floor: start.cc
//   floor: program.cc
//   floor: trash.cc
//   floor: search.cc files.cc identity.cc
//   floor: drives.cc
//   floor: listing.cc
//   floor: attributes.cc console.cc listfile.cc memory.cc trash_folders.cc
//   floor: failure.cc host.cc
//
// What the floors share:
// - start.cc begins and ends the run: dos_init sets up the drives, the
//   console with the signals' handlers, the program file and the list file
//   in that order, and layer_forget forgets them all again.  The handlers
//   are start.cc's; the terminal's settings they put back are console.cc's.
// - The program file's entries are told among a folder's by the search
//   (shown_entry_that), which program.cc hands the test to apply.
// - A folder is the chain of host names from its drive's root (drives.cc,
//   Folder), read into a listing of its DOS view (listing.cc), whose
//   entries the search and the files look at through attributes.cc.  The
//   drives tell the listings what the current path is; a listing never
//   asks.
// - The trash (trash.cc) moves the entry that files.cc resolves and holds,
//   as the delete does; where the trash folders stand is trash_folders.cc's,
//   which the listings ask so as never to show them.
// - A host failure that a service reports is noted, by the file whose call
//   failed, for dos_failure_reason (failure.cc).
// - Every call to the system goes through `host` (host.h, host.cc), so that
//   a test can make any of them fail.
#pragma once
