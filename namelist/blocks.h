// The shape of the tagged blocks behind the stored stream (blocks.cc), which
// follow the selection and the PCI identity: one shape for every block, so
// that a reader passes over a block it does not know.
//
// A block is a tag of BLOCK_TAG_LENGTH bytes (three upper-case letters and
// the version byte 1), then texts, each of 1 to BLOCK_TEXT_MAX bytes and a
// zero, none holding a control byte (below 0x20, or 0x7F); an empty text
// (a lone zero) ends it.  A block so holds no zero but its texts' ends.
// Numbers are written as text.  The save escapes the marker wherever it
// would stand (keep_marker_single), and a text read back has it whole.
// Every reading stays inside the area, whatever the program file holds.
#pragma once

#include "platform/services.h"

constexpr unsigned BLOCK_TAG_LENGTH = 4;  // three letters and the version byte
constexpr int BLOCK_TEXT_MAX = 255;       // bytes of a text at most, its zero not counted

// Where a reading of the area stands; it never passes `end`.
struct BlockReader {
  const ListChar* at;   // the next byte to read
  const ListChar* end;  // the area's end
};

// Where a writing into the area stands; `fits` turns false once a byte
// would not find room in the area, and nothing more is written.
struct BlockWriter {
  unsigned at;  // the next area index to write
  bool fits;    // everything so far was written
};

// True when the bytes at r.at are a block's tag (three of A..Z, then the
// version byte 1), and, with `name` (three letters), that block's.
bool block_tag_at(const BlockReader& r, const char* name = nullptr);

// Reads the next text of a block into `text` (BLOCK_TEXT_MAX + 1 bytes),
// r.at passed on behind its zero: its length, 0 for the empty text that
// ends the block; -1 when no text stands there (a control byte, more than
// BLOCK_TEXT_MAX bytes, the area's end before its zero), r.at then left
// where it was.
int read_block_text(BlockReader& r, char* text);

// Passes over the block whose tag stands at r.at, text by text: true, r.at
// behind its ending text; false when one of its texts is malformed.
bool pass_over_block(BlockReader& r);

// Puts the tag of the block `name` (three upper-case letters).
void put_block_tag(BlockWriter& w, const char* name);

// Puts `text` and its zero: 1 to BLOCK_TEXT_MAX bytes of no control byte,
// or "" for the empty text that ends a block.
void put_block_text(BlockWriter& w, const char* text);
