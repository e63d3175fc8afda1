// The system that saved the list, in the SYS block behind the stored
// stream (namelist/blocks.h gives its shape), so that the other PC knows
// what its names are: the system's word ("DOS", "LINUX", "WINDOWS"), the
// version of the name rule its aliases were made by, and on DOS its code
// page in decimal and, when DOS gave it, the upper-case table of bytes
// 80h-FFh as 256 upper-case hex digits, in two texts of 128 (80h-BFh,
// C0h-FFh), as a text holds 255 bytes at most.  A list without the block
// was made by rule 2, on a system the list does not tell.
#include <cstring>

#include "namelist/blocks.h"
#include "namelist/namelist.h"
#include "platform/names.h"
#include "platform/services.h"
#include "run/state.h"

namespace {

constexpr char HEX_DIGITS[] = "0123456789ABCDEF";
constexpr int TABLE_HALF = DOS_UPPER_TABLE_SIZE / 2;  // bytes of the table in one text
constexpr int HALF_TEXT_LENGTH = 2 * TABLE_HALF;

struct SystemWord {
  const char* word;
  SystemKind kind;
};
constexpr SystemWord SYSTEM_WORDS[] = {{"DOS", SYSTEM_DOS}, {"LINUX", SYSTEM_LINUX}, {"WINDOWS", SYSTEM_WINDOWS}};

SystemKind kind_of(const char* word) {
  for (const SystemWord& s : SYSTEM_WORDS)
    if (std::strcmp(s.word, word) == 0) return s.kind;
  return SYSTEM_UNKNOWN;
}

int hex_value(char c) {
  for (int v = 0; v < 16; v++)
    if (HEX_DIGITS[v] == c) return v;
  return -1;
}

// A half of the table's text back into its bytes; false when it is not
// 128 hex digits.
bool read_half(const char* text, int length, unsigned char* table) {
  if (length != HALF_TEXT_LENGTH) return false;
  for (int i = 0; i < TABLE_HALF; i++) {
    const int high = hex_value(text[2 * i]), low = hex_value(text[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    table[i] = static_cast<unsigned char>(high << 4 | low);
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------- this PC

void take_this_system() {
  state.code_page = 0;
  state.upper_known = 0;
  const DosCodePage found = dos_code_page(&state.code_page, state.upper);
  if (found == DOS_NO_CODE_PAGE) state.code_page = 0;
  state.upper_known = found == DOS_PAGE_AND_TABLE ? 1 : 0;
}

void put_system_block(ListPos& at, bool& fits) {
  BlockWriter w = {at, bases_start(), fits};
  put_block_tag(w, SYSTEM_TAG);
  put_block_text(w, DOS_SYSTEM_NAME);
  put_block_decimal(w, NAME_RULE_VERSION);
  if (state.code_page != 0) {
    put_block_decimal(w, state.code_page);
    for (int half = 0; state.upper_known && half < 2; half++) {
      char text[HALF_TEXT_LENGTH + 1];
      for (int i = 0; i < TABLE_HALF; i++) {
        const unsigned char byte = state.upper[half * TABLE_HALF + i];
        text[2 * i] = HEX_DIGITS[byte >> 4];
        text[2 * i + 1] = HEX_DIGITS[byte & 15];
      }
      text[HALF_TEXT_LENGTH] = 0;
      put_block_text(w, text);
    }
  }
  end_block(w);
  at = w.at;
  fits = w.fits;
}

// ---------------------------------------------------------------- the other PC

void forget_other_system() {
  state.other_system = SYSTEM_UNKNOWN;
  state.other_rule = 2;
  state.other_code_page = 0;
  state.other_upper_known = 0;
}

// Texts a later build may add behind the ones known here are passed over.
bool read_system_block(ListPos block, int texts) {
  BlockReader r = {block + BLOCK_TAG_LENGTH, dos_list_room()};
  char text[BLOCK_TEXT_MAX + 1];
  unsigned rule = 0, page = 0;
  if (texts < 2 || read_block_text(r, text) <= 0) return false;
  const SystemKind kind = kind_of(text);
  if (!read_block_decimal(r, text, &rule, 255)) return false;
  unsigned char table[DOS_UPPER_TABLE_SIZE];
  bool table_read = false;
  if (texts >= 3 && (!read_block_decimal(r, text, &page) || page == 0)) return false;
  // Only a system with long names compares its names in another's code
  // page; on DOS the table is passed over.
  if (texts >= 4 && DOS_HOST_NAMES) {
    if (texts < 5 || !read_half(text, read_block_text(r, text), table) ||
        !read_half(text, read_block_text(r, text), table + TABLE_HALF))
      return false;
    table_read = true;
  }
  state.other_system = kind;
  state.other_rule = static_cast<uint8_t>(rule);
  state.other_code_page = static_cast<uint16_t>(page);
  state.other_upper_known = table_read ? 1 : 0;
  if (table_read) std::memcpy(state.other_upper, table, sizeof table);
  return true;
}
