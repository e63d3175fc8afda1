// The shape of the tagged blocks behind the stored stream (blocks.h): their
// reading, which passes over a block it does not know, and their storing.
#include "namelist/blocks.h"

#include <cstring>

#include "namelist/namelist.h"

namespace {

bool upper_letter(char c) { return c >= 'A' && c <= 'Z'; }

bool control_byte(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7F;
}

}  // namespace

// ---------------------------------------------------------------- reading

bool block_tag_at(const BlockReader& r) {
  if (r.end - r.at < static_cast<long>(BLOCK_TAG_LENGTH)) return false;
  return upper_letter(r.at[0]) && upper_letter(r.at[1]) && upper_letter(r.at[2]) && r.at[3] == 1;
}

// Byte by byte, as the area may lie where no library call reaches; the
// marker's escaped form is made whole as it ends, its escaped byte put back.
int read_block_text(BlockReader& r, char* text) {
  unsigned matched = 0;
  for (int length = 0; length <= BLOCK_TEXT_MAX && r.at + length < r.end; length++) {
    text[length] = r.at[length];
    if (text[length] == 0) {
      r.at += length + 1;
      return length;
    }
    if (control_byte(text[length])) return -1;
    matched = marker_step(matched, text[length], MarkerForm::escaped);
    if (matched == LIST_MARKER_LENGTH) text[length + 1 - LIST_MARKER_LENGTH + MARKER_ESCAPE_AT] = marker_byte(MARKER_ESCAPE_AT);
  }
  return -1;
}

int pass_over_block(BlockReader& r) {
  BlockReader texts = {r.at + BLOCK_TAG_LENGTH, r.end};
  char text[BLOCK_TEXT_MAX + 1];
  int count = 0, length;
  while ((length = read_block_text(texts, text)) > 0) count++;
  if (length < 0) return -1;
  r = texts;
  return count;
}

// ---------------------------------------------------------------- storing

void put_block_bytes(BlockWriter& w, const char* bytes, unsigned length) {
  if (!w.fits || w.at > w.end || length > w.end - w.at) {
    w.fits = false;
    return;
  }
  for (unsigned i = 0; i < length; i++) list_area.bytes[w.at++] = bytes[i];
}

bool block_text_valid(const char* text, unsigned length) {
  if (length == 0 || length > static_cast<unsigned>(BLOCK_TEXT_MAX)) return false;
  for (unsigned i = 0; i < length; i++)
    if (text[i] == 0 || control_byte(text[i])) return false;
  return true;
}

bool put_block_text(BlockWriter& w, const char* text) {
  const size_t length = strlen(text);
  if (length > static_cast<size_t>(BLOCK_TEXT_MAX) || !block_text_valid(text, static_cast<unsigned>(length)))
    return false;
  put_block_bytes(w, text, static_cast<unsigned>(length) + 1);
  return true;
}
