// The tagged blocks behind the stored stream's selection and identity, each
// only when it has something to say, in one shape, so that a reader passes
// over a block it does not know: a tag of three upper-case letters and the
// version byte 1; zero-terminated texts of 1 to BLOCK_TEXT_MAX bytes, none
// holding a control byte (below 0x20, or 0x7F); an empty text (a lone zero)
// ends the block.  A block holds no zero but its texts' ends.  The marker's
// six bytes, where a text holds them, are stored in their escaped form
// (keep_marker_single) and read back whole.
//
// The blocks came in with the program file and may hold anything: a reader
// never reads outside the area, and what does not have the shape counts as
// no block.
#pragma once

#include <cstdint>

#include "platform/services.h"

constexpr unsigned BLOCK_TAG_LENGTH = 4;  // three letters and the version byte
constexpr int BLOCK_TEXT_MAX = 255;       // bytes of a text, its zero not counted

// ---------------------------------------------------------------- reading

// Where the reading of the blocks stands in the list memory (positions);
// it never passes `end`.
struct BlockReader {
  ListPos at;   // next byte to read
  ListPos end;  // the list's end
};

// True when the bytes at r.at have a tag's shape (and lie inside the area).
bool block_tag_at(const BlockReader& r);

// Reads one text at r.at into `text` (BLOCK_TEXT_MAX + 1 bytes), the
// marker's escaped form made the marker again, and goes behind its zero:
// its length, 0 for the empty text that ends a block; -1 when no zero ends
// it in time or in the area, or it holds a control byte (r then stays).
int read_block_text(BlockReader& r, char* text);

// Goes behind the block whose tag stands at r.at, text by text: the number
// of its texts (the empty one that ends it not counted); -1 when it has not
// the shape (r then stays).  read_carried_selection reads the blocks so, in
// a loop, until the bytes are no block (a zero, the area's end) or a block
// has not the shape; a known one is then read by its own reader from its
// tag on, which may find it malformed (a malformed block counts as absent
// and ends the reading).
int pass_over_block(BlockReader& r);

// ---------------------------------------------------------------- storing

// Where the storing of blocks stands; `fits` turns false once a byte would
// not find room below `end` (the list memory's end, or where the bytes
// begin that the storing must not reach, which stand up to the memory's
// end), not even once the memory grew (widen_gap: `end` then follows those
// bytes).
struct BlockWriter {
  ListPos at;   // next list position to write
  ListPos end;  // the first position not to write
  bool fits;    // everything so far was written
};

// Puts the `length` bytes of `bytes` as they stand.
void put_block_bytes(BlockWriter& w, const char* bytes, unsigned length);

// Puts the tag `tag` (BLOCK_TAG_LENGTH bytes).
inline void put_block_tag(BlockWriter& w, const char* tag) { put_block_bytes(w, tag, BLOCK_TAG_LENGTH); }

// Puts `text` and its zero.  False, with nothing put, for a text a block
// cannot hold: empty, longer than BLOCK_TEXT_MAX, or holding a control byte.
bool put_block_text(BlockWriter& w, const char* text);

// True when `text` (`length` bytes) is one a block can hold.
bool block_text_valid(const char* text, unsigned length);

// Puts the empty text that ends a block.
inline void end_block(BlockWriter& w) { put_block_bytes(w, "", 1); }

// ---------------------------------------------------------------- numbers

constexpr int DECIMAL_SIZE = 11;  // a 32-bit number's decimal digits and their zero

// Writes `value` in decimal digits into `out` (DECIMAL_SIZE bytes at
// least), with its zero; their count.
int decimal_text(uint32_t value, char* out);

// Puts `value` as a text of decimal digits.
void put_block_decimal(BlockWriter& w, uint32_t value);

// The decimal number `text` (digits, no sign, no leading zero but "0"
// itself) into *value; false when it is none or passes `most`.
bool block_decimal(const char* text, uint32_t* value, uint32_t most = 65535);

// Reads one text at r.at into `text` (BLOCK_TEXT_MAX + 1 bytes) and takes
// it as a decimal number into *value: false when the text is empty or not
// read (read_block_text), or is no number up to `most` (block_decimal).
bool read_block_decimal(BlockReader& r, char* text, uint32_t* value, uint32_t most = 65535);
