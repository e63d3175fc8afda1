// The folders a PC left out: the walk passed over them with all below them
// (unreadable, case twins, a name shared with another entry, too deep for
// DOS, a link loop, a second way to a folder), so the list cannot speak for
// them.  Pass 2 keeps them and the save stores them behind the stream as
// the block LEFT_OUT_TAG (namelist/blocks.h): pairs of texts, a folder's
// directory path text as the walk writes it ("C:\PHOTOS\") and the reason
// in a word ("unreadable", "case-twins", "name-clash", "too-deep", "loop",
// "second-way"), in walk order.  Pass 1 on the other PC says of such a
// folder, and of every folder below it, that it was left out there, and
// compares nothing in it.
#pragma once

#include "namelist/blocks.h"
#include "walk/walk.h"

// The tag of the block of the folders a PC left out.
constexpr char LEFT_OUT_TAG[] = {'O', 'U', 'T', 1};

// ---------------------------------------------------------------- pass 2

// The folder `folder` (a LEFT_OUT_DIRECTORY) was left out: the records that
// pass 2 stored of it and below it (at the stream's end, as the walk hands
// them in pre-order) are taken back with their long names' bases
// (forget_bases_from), and the folder is kept, at the area's end, the bases
// kept moving down in front of it.  False when the area has no room for it
// beside the stream (the run then overflows).  A folder whose path is no text a block can hold (longer
// than 255 bytes) is not kept, and gives true: a folder too deep for DOS
// on Linux or Windows, which no PC walks, or one of the few whose path
// text of 256 to 259 bytes those PCs still walk, which the other PC then
// reads as not found.
bool keep_left_out(const Record& folder);

// The index of the area at which the folders kept lie: the long names'
// bases pass 2 keeps end there, and the stream below them (LIST_AREA_SIZE
// when none is kept).
ListPos left_out_start();

// Stores the folders kept as the block LEFT_OUT_TAG at area index `at`,
// which moves behind it; nothing when none is kept.  `fits` turns false
// when the block does not find room in the area (the save then overflows).
// Called by store_selection, behind the blocks before it.
void put_left_out_block(ListPos& at, bool& fits);

// ---------------------------------------------------------------- the other PC's

// Reads the block LEFT_OUT_TAG whose tag stands at `block`, of `texts`
// texts in the shape of a block (pass_over_block): true, with
// state.carried_left_out naming its first text, when they are pairs; false
// when they are not (the other PC left none out, then).
bool read_left_out_block(ListPos block, int texts);

// When the directory `path` is, or lies below, a folder the other PC left
// out: the words of its reason ("could not be read"; "" when its word is
// not known); else nullptr.
const char* left_out_on_other_pc(const char* path);
