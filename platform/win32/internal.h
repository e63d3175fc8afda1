// How the Windows host layer's files stand to one another (not for callers
// outside platform/).  What X.cc offers the folder's other files is
// declared in X.h beside it; this file declares nothing.
//
// The files' order, from the top floor down: a file calls only files of
// the floors below its own.
//   floor: start.cc
//   floor: program.cc trash.cc
//   floor: search.cc files.cc identity.cc
//   floor: drives.cc
//   floor: listing.cc console.cc listfile.cc
//   floor: held.cc
//   floor: failure.cc memory.cc throw_handlers.cc
//   floor: text.cc
//   floor: host.cc
//
// The start sets the layer up and hands each file what it needs from the
// files above it: the list file gets the program file's path.  The drives
// tell the listings every move of the current directory, so that a
// listing knows whether its folder is on the current path without asking.
// An entry is changed through the handle of the entry checked (held.cc);
// the move to the Recycle Bin (trash.cc) holds it as the file services
// check it (files.cc) while the shell moves it.
// Every Win32 call goes through the host table (host.h), which a test can
// fill with its own.
//
// What the files share: host names are UTF-16 on Windows and UTF-8 in the
// DOS view, and host paths are kept in the long form (text.h).
#pragma once
