// The shape of the tagged blocks behind the stored stream (blocks.h): a
// text, a tag and a block's end put into the area, and read back, byte by
// byte, as the area may lie where no library call reaches.
#include "namelist/blocks.h"

#include "namelist/namelist.h"

namespace {

// A byte no text of a block holds.
bool control_byte(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7F;
}

bool tag_letter(char c) { return c >= 'A' && c <= 'Z'; }

}  // namespace

// ---------------------------------------------------------------- writing

void block_put_bytes(BlockWriter& w, const char* bytes, size_t length) {
  if (!w.fits || w.at > w.end || length > w.end - w.at) {
    w.fits = false;
    return;
  }
  for (size_t i = 0; i < length; i++) list_area.bytes[w.at++] = bytes[i];
}

void block_put_tag(BlockWriter& w, const char* letters) {
  const char tag[BLOCK_TAG_LENGTH] = {letters[0], letters[1], letters[2], BLOCK_VERSION};
  block_put_bytes(w, tag, BLOCK_TAG_LENGTH);
}

bool block_put_text(BlockWriter& w, const char* text, size_t length) {
  if (length == 0 || length > BLOCK_TEXT_MAX) return false;
  for (size_t i = 0; i < length; i++)
    if (control_byte(text[i])) return false;
  block_put_bytes(w, text, length);
  block_put_bytes(w, "", 1);
  return true;
}

int decimal_text(unsigned value, char* out) {
  char digits[6];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0 && count < 5);
  for (int i = 0; i < count; i++) out[i] = digits[count - 1 - i];
  out[count] = 0;
  return count;
}

void block_put_decimal(BlockWriter& w, unsigned value) {
  char text[6];
  block_put_text(w, text, static_cast<size_t>(decimal_text(value, text)));
}

void block_put_end(BlockWriter& w) { block_put_bytes(w, "", 1); }

// ---------------------------------------------------------------- reading

bool block_read_tag(BlockReader& r, char* letters) {
  if (r.at > r.end || r.end - r.at < static_cast<long>(BLOCK_TAG_LENGTH)) return false;
  if (!tag_letter(r.at[0]) || !tag_letter(r.at[1]) || !tag_letter(r.at[2]) || r.at[3] != BLOCK_VERSION) return false;
  for (int i = 0; i < 3; i++) letters[i] = r.at[i];
  r.at += BLOCK_TAG_LENGTH;
  return true;
}

void unescape_marker(char* text, int length) {
  unsigned matched = 0;
  for (int at = 0; at < length; at++) {
    matched = marker_step(matched, text[at], MarkerForm::escaped);
    if (matched == LIST_MARKER_LENGTH) text[at + 1 - LIST_MARKER_LENGTH + MARKER_ESCAPE_AT] = marker_byte(MARKER_ESCAPE_AT);
  }
}

int block_read_text(BlockReader& r, char* out) {
  for (int length = 0; length < BLOCK_TEXT_SIZE && r.at + length < r.end; length++) {
    out[length] = r.at[length];
    if (out[length] == 0) {
      r.at += length + 1;
      unescape_marker(out, length);
      return length;
    }
    if (control_byte(out[length])) break;
  }
  out[0] = 0;
  return -1;
}

bool block_pass_over(BlockReader& r) {
  char text[BLOCK_TEXT_SIZE];
  for (;;) {
    const int length = block_read_text(r, text);
    if (length < 0) return false;
    if (length == 0) return true;
  }
}

bool block_decimal(const char* text, unsigned* value) {
  unsigned long number = 0;
  int digits = 0;
  for (; text[digits] >= '0' && text[digits] <= '9'; digits++) {
    if (digits == 5) return false;
    number = number * 10 + static_cast<unsigned>(text[digits] - '0');
  }
  if (digits == 0 || text[digits] != 0 || number > 65535 || (digits > 1 && text[0] == '0')) return false;
  *value = static_cast<unsigned>(number);
  return true;
}
