// The shape every tagged block behind the stored stream shares, so that a
// reader passes over a block it does not know: a tag of four bytes (three
// upper-case letters and the version byte 1), then zero-terminated texts of
// 1 to BLOCK_TEXT_MAX bytes without a control byte (below 0x20, or 0x7F),
// and an empty text (a lone zero) that ends the block.  Values are written
// as text (decimal or upper-case hex digits).  The marker is kept single
// over the blocks as over the rest of the list (keep_marker_single), and
// a text is read back with it unescaped.
//
// The blocks came in with the program file and may hold anything: every
// reading stays inside the area, and a block that is not of this shape
// reads as malformed.
#pragma once

#include <cstddef>

#include "platform/services.h"

constexpr unsigned BLOCK_TAG_LENGTH = 4;  // three letters and the version byte
constexpr char BLOCK_VERSION = 1;
constexpr int BLOCK_TEXT_MAX = 255;          // bytes of a text, its zero not counted
constexpr int BLOCK_TEXT_SIZE = BLOCK_TEXT_MAX + 1;

// ---------------------------------------------------------------- writing

// Where the writing of the blocks stands in the list area; it never writes
// at or behind `end`.
struct BlockWriter {
  unsigned at;   // the next area index to write
  unsigned end;  // the first area index it may not write
  bool fits;     // everything so far was written
};

// Puts `length` bytes as they stand; once they do not fit, nothing more is
// written and `fits` stays false.
void block_put_bytes(BlockWriter& w, const char* bytes, size_t length);

// Puts the tag of the block `letters` (three upper-case letters).
void block_put_tag(BlockWriter& w, const char* letters);

// Puts the text `text` (`length` bytes) and its zero.  False, nothing
// written, when it is no text of a block (empty, too long, a control byte).
bool block_put_text(BlockWriter& w, const char* text, size_t length);

// Puts `value` as a text of decimal digits.
void block_put_decimal(BlockWriter& w, unsigned value);

// Puts the empty text that ends a block.
void block_put_end(BlockWriter& w);

// Writes `value` in decimal digits into `out` (6 bytes at least), with its
// zero; their count.
int decimal_text(unsigned value, char* out);

// ---------------------------------------------------------------- reading

// Where the reading stands in the area; it never passes `end`.
struct BlockReader {
  const ListChar* at;   // the next byte to read
  const ListChar* end;  // the area's end
};

// True when the next bytes are a block's tag; its letters into `letters`
// (3 bytes, no zero) and the reader moved behind it.  Else nothing moves.
bool block_read_tag(BlockReader& r, char* letters);

// Reads the next text into `out` (BLOCK_TEXT_SIZE bytes), zero-terminated,
// the marker's escaped form read back.  Its length; 0 for the empty text
// that ends a block; -1 when no text of a block stands there (a control
// byte, no zero in time, the area's end), the reader where it was.
int block_read_text(BlockReader& r, char* out);

// Passes over the texts of a block whose tag was read, its ending empty
// text included.  False when it is malformed.
bool block_pass_over(BlockReader& r);

// The marker as keep_marker_single stored it, in its escaped form, made the
// marker again wherever it stands in the `length` bytes of `text`.
void unescape_marker(char* text, int length);

// The decimal number `text` (1 to 5 digits, no sign, no leading zero but
// "0" itself) into *value; false when it is none or passes 65535.
bool block_decimal(const char* text, unsigned* value);
