// The shape of the tagged blocks behind the stored stream (blocks.h): their
// reading, which passes over a block it does not know, and their storing.
#include "namelist/blocks.h"

#include <cstring>

#include "namelist/namelist.h"

namespace {

bool upper_letter(char c) { return c >= 'A' && c <= 'Z'; }

// The cast matters where char is signed: a code page letter such as 0x90 would be negative there
// and pass for a byte below 0x20.
bool control_byte(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7F;
}

}  // namespace

// ---------------------------------------------------------------- reading

bool block_tag_at(const BlockReader& r) {
  if (r.at > r.end || r.end - r.at < BLOCK_TAG_LENGTH) return false;
  char tag[BLOCK_TAG_LENGTH];
  dos_list_read(r.at, tag, BLOCK_TAG_LENGTH);
  return upper_letter(tag[0]) && upper_letter(tag[1]) && upper_letter(tag[2]) && tag[3] == 1;
}

// The text's zero sought first, then the text read whole.
int read_block_text(BlockReader& r, char* text) {
  if (r.at >= r.end) return -1;
  const ListPos room = r.end - r.at;
  // The search covers one byte more than the longest text, so the zero behind 255 bytes is still
  // found, while a text of 256 bytes gives -1. Near the end only the bytes left are searched.
  const ListPos zero = dos_list_find(r.at, room < BLOCK_TEXT_MAX + 1 ? room : BLOCK_TEXT_MAX + 1, 0);
  if (zero == LIST_NOWHERE) return -1;
  const int length = static_cast<int>(zero - r.at);
  dos_list_read(r.at, text, static_cast<uint16_t>(length + 1));
  for (int i = 0; i < length; i++)
    if (control_byte(text[i])) return -1;
  // Moved only after every check has passed, so that each return of -1 leaves r where it was.
  r.at = zero + 1;
  unescape_marker(text, length);
  return length;
}

int pass_over_block(BlockReader& r) {
  // Works on a copy, as a malformed text may come after several good ones; r moves only once the
  // ending empty text is found.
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
  // Once fits is false, later puts write nothing, so a caller may put a whole block and test fits
  // at the end.
  if (!w.fits || !widen_gap(w.at, &w.end, length)) {
    w.fits = false;
    return;
  }
  dos_list_write(w.at, bytes, static_cast<uint16_t>(length));
  w.at += length;
}

bool block_text_valid(const char* text, unsigned length) {
  if (length == 0 || length > static_cast<unsigned>(BLOCK_TEXT_MAX)) return false;
  for (unsigned i = 0; i < length; i++)
    if (text[i] == 0 || control_byte(text[i])) return false;
  return true;
}

// The result speaks of the text alone: true is also returned when the bytes found no room, which
// only w.fits tells.
bool put_block_text(BlockWriter& w, const char* text) {
  const size_t length = strlen(text);
  if (length > static_cast<size_t>(BLOCK_TEXT_MAX) || !block_text_valid(text, static_cast<unsigned>(length)))
    return false;
  put_block_bytes(w, text, static_cast<unsigned>(length) + 1);
  return true;
}

// ---------------------------------------------------------------- numbers

int decimal_text(uint32_t value, char* out) {
  char digits[DECIMAL_SIZE];
  int count = 0;
  // The body runs at least once, so 0 gives "0". Digits come out lowest first (437 as 7, 3, 4) and
  // are turned round below.
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0 && count < DECIMAL_SIZE - 1);
  for (int i = 0; i < count; i++) out[i] = digits[count - 1 - i];
  out[count] = 0;
  return count;
}

void put_block_decimal(BlockWriter& w, uint32_t value) {
  char text[DECIMAL_SIZE];
  decimal_text(value, text);
  put_block_text(w, text);
}

bool block_decimal(const char* text, uint32_t* value, uint32_t most) {
  uint32_t number = 0;
  int digits = 0;
  for (; text[digits] >= '0' && text[digits] <= '9'; digits++) {
    const uint32_t digit = static_cast<uint32_t>(text[digits] - '0');
    // Tested before multiplying, so number cannot wrap. With most 65535, "65536" reaches number
    // 6553 and digit 6; (65535 - 6) / 10 is 6552, so it fails, while a last digit 5 gives 6553 and
    // passes.
    if (digit > most || number > (most - digit) / 10) return false;
    number = number * 10 + digit;
  }
  if (digits == 0 || text[digits] != 0 || (digits > 1 && text[0] == '0')) return false;
  *value = number;
  return true;
}

bool read_block_decimal(BlockReader& r, char* text, uint32_t* value, uint32_t most) {
  // A text that is read but is no number leaves r behind it, not at its start.
  return read_block_text(r, text) > 0 && block_decimal(text, value, most);
}
