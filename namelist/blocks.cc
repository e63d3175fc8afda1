// The tagged blocks' shape (blocks.h): their tags and texts read and
// written byte by byte, as the area may lie where no library call reaches.
#include "namelist/blocks.h"

#include <cstring>

#include "namelist/namelist.h"

namespace {

constexpr char BLOCK_VERSION = 1;

bool letter(char c) { return c >= 'A' && c <= 'Z'; }

bool control_byte(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7F;
}

}  // namespace

bool block_tag_at(const BlockReader& r, const char* name) {
  if (r.end - r.at < static_cast<long>(BLOCK_TAG_LENGTH) || r.at[3] != BLOCK_VERSION) return false;
  for (unsigned i = 0; i < 3; i++)
    if (!letter(r.at[i]) || (name != nullptr && r.at[i] != name[i])) return false;
  return true;
}

// The marker, stored with its 'N' escaped, is made whole again as the text
// is read: each time the escaped form ends, its escaped byte goes back.
int read_block_text(BlockReader& r, char* text) {
  unsigned matched = 0;
  for (int length = 0; length <= BLOCK_TEXT_MAX && r.at + length < r.end; length++) {
    const char c = r.at[length];
    text[length] = c;
    if (c == 0) {
      r.at += length + 1;
      return length;
    }
    if (control_byte(c)) return -1;
    matched = marker_step(matched, c, MarkerForm::escaped);
    if (matched == LIST_MARKER_LENGTH) text[length + 1 - LIST_MARKER_LENGTH + MARKER_ESCAPE_AT] = marker_byte(MARKER_ESCAPE_AT);
  }
  return -1;
}

bool pass_over_block(BlockReader& r) {
  r.at += BLOCK_TAG_LENGTH;
  char text[BLOCK_TEXT_MAX + 1];
  for (;;) {
    const int length = read_block_text(r, text);
    if (length <= 0) return length == 0;
  }
}

namespace {

void put_bytes(BlockWriter& w, const char* bytes, unsigned count) {
  if (!w.fits || count > LIST_AREA_SIZE - w.at) {
    w.fits = false;
    return;
  }
  for (unsigned i = 0; i < count; i++) list_area.bytes[w.at++] = bytes[i];
}

}  // namespace

void put_block_tag(BlockWriter& w, const char* name) {
  put_bytes(w, name, BLOCK_TAG_LENGTH - 1);
  put_bytes(w, &BLOCK_VERSION, 1);
}

void put_block_text(BlockWriter& w, const char* text) { put_bytes(w, text, static_cast<unsigned>(std::strlen(text)) + 1); }
