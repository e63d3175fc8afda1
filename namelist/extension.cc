// The list's extension: a list longer than the list area continues behind
// the program file's last byte, and the area says so in its XLS block
// (namelist.h, "the list's extension").  Here are the block's text, its
// reading, and the two bytes that bring the file's check back.
#include "namelist/namelist.h"

namespace {

unsigned decimal_length(ListPos value) {
  char digits[DECIMAL_SIZE];
  return static_cast<unsigned>(decimal_text(value, digits));
}

char hex_digit(unsigned nibble) { return static_cast<char>(nibble < 10 ? '0' + nibble : 'a' + nibble - 10); }

// The block's length for a list of `list_length` bytes whose extension's
// length has `length_digits` digits: tag, three texts with their zeros, the
// empty text.
unsigned header_length(ListPos list_length, unsigned length_digits) {
  return BLOCK_TAG_LENGTH + decimal_length(list_length) + 1 + length_digits + 1 + EXTENSION_CHECK_DIGITS + 1 + 1;
}

// The check rule's step over one bit of zero, taken back: the check in
// front of it from the check behind it.  The rule shifts left and adds the
// polynomial 0x1021 when the bit shifted out is set, which sets bit 0.
uint16_t check_bit_back(uint16_t check) {
  if ((check & 1) == 0) return static_cast<uint16_t>(check >> 1);
  return static_cast<uint16_t>(((check ^ 0x1021) >> 1) | 0x8000);
}

}  // namespace

ExtensionLayout lay_out_extension(ListPos list_length) {
  ExtensionLayout layout = {list_length, 0, 0, 0};
  if (list_length <= static_cast<ListPos>(LIST_AREA_SIZE)) return layout;
  // The length's digits count toward the block, which the length counts:
  // more digits only make it longer, so the count settles going up.
  for (unsigned digits = 1; digits <= EXTENSION_DIGITS; digits++) {
    layout.end = EXTENSION_AT + header_length(list_length, digits);
    layout.length = list_length - LIST_AREA_SIZE + layout.end;
    if (decimal_length(layout.length) == digits) break;
  }
  return layout;
}

unsigned extension_header_text(const ExtensionLayout& layout, char* out) {
  unsigned at = 0;
  for (unsigned i = 0; i < BLOCK_TAG_LENGTH; i++) out[at++] = EXTENSION_TAG[i];
  at += static_cast<unsigned>(decimal_text(layout.list_length, out + at)) + 1;  // its zero
  at += static_cast<unsigned>(decimal_text(layout.length, out + at)) + 1;
  for (int shift = 12; shift >= 0; shift -= 4) out[at++] = hex_digit((layout.check >> shift) & 0xF);
  out[at++] = 0;
  out[at++] = 0;
  return at;
}

int read_extension_header(const uint8_t* bytes, ExtensionLayout* out) {
  *out = {0, 0, 0, 0};
  if (bytes[0] != 0) return 0;
  for (unsigned i = 0; i < BLOCK_TAG_LENGTH; i++)
    if (bytes[1 + i] != static_cast<uint8_t>(EXTENSION_TAG[i])) return 0;
  // The three texts as numbers: digits only, each ended by its zero in time.
  ListPos value[3] = {0, 0, 0};
  unsigned at = 1 + BLOCK_TAG_LENGTH;
  for (unsigned text = 0; text < 3; text++) {
    const unsigned base = text == 2 ? 16 : 10;
    const unsigned start = at;
    for (; bytes[at] != 0 && at - start < EXTENSION_DIGITS; at++) {
      const uint8_t c = bytes[at];
      const unsigned digit = c >= '0' && c <= '9' ? c - '0' : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10 : base;
      if (digit == base || value[text] > (0xFFFFFFFFu - digit) / base) return -1;
      value[text] = value[text] * base + digit;
    }
    if (bytes[at++] != 0 || at == start + 1 || value[2] > 0xFFFF) return -1;
  }
  // Only the text this build writes for those numbers is the block.
  ExtensionLayout layout = lay_out_extension(value[0]);
  layout.check = static_cast<uint16_t>(value[2]);
  char text[EXTENSION_HEADER_MAX];
  const unsigned length = extension_header_text(layout, text);
  if (layout.length == 0 || layout.length != value[1] || EXTENSION_AT + length != layout.end) return -1;
  for (unsigned i = 0; i < length; i++)
    if (bytes[1 + i] != static_cast<uint8_t>(text[i])) return -1;
  *out = layout;
  return 1;
}

void extension_closing_bytes(uint16_t running, uint16_t wanted, uint8_t* out) {
  // The rule is linear: the check behind two bytes is the one behind two
  // zeros plus what the two bytes add from 0, which is their 16 bits
  // shifted through the rule 16 times; shifted back they give the bytes.
  uint16_t over_zeros = check_add(check_add(running, 0), 0);
  uint16_t bits = static_cast<uint16_t>(wanted ^ over_zeros);
  for (int i = 0; i < 16; i++) bits = check_bit_back(bits);
  out[0] = static_cast<uint8_t>(bits >> 8);
  out[1] = static_cast<uint8_t>(bits & 0xFF);
}
