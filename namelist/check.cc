// The check rule of the program file's seal.
#include "namelist/namelist.h"

namespace {

// CRC-16 with polynomial 0x1021, starting at 0, bits taken most significant
// first: unlike a plain sum it notices bytes that were swapped or repeated.
// The eight shift-and-add steps of one byte, in closed form: x is the byte
// against the accumulator's high half with its high nibble folded in, and
// it is added where the polynomial has its bits 12, 5 and 0.  The whole
// program file goes through here at every save, so this is no loop.
constexpr uint16_t check_step(uint16_t accumulator, uint8_t byte) {
  uint16_t x = static_cast<uint16_t>((accumulator >> 8) ^ byte);
  x = static_cast<uint16_t>(x ^ (x >> 4));
  return static_cast<uint16_t>((accumulator << 8) ^ (x << 12) ^ (x << 5) ^ x);
}

// What a byte adds to the check when k bytes follow it (of[k], k = 0..3),
// the check before it being 0.  The rule is linear, so the check behind
// four bytes is the exclusive or of four look-ups, the accumulator's two
// bytes taken with the first two: the bytes then wait for no other, where
// the rule itself takes them one after another.
struct CheckTables {
  uint16_t of[4][256];
  constexpr CheckTables() : of() {
    for (int byte = 0; byte < 256; byte++) {
      of[0][byte] = check_step(0, static_cast<uint8_t>(byte));
      for (int k = 1; k < 4; k++) of[k][byte] = check_step(of[k - 1][byte], 0);
    }
  }
};
constexpr CheckTables CHECK_TABLES;

// check_add_bytes four bytes at a time through the tables, the last few
// one at a time.
uint16_t check_add_by_tables(uint16_t accumulator, const uint8_t* bytes, unsigned long count) {
  const auto& of = CHECK_TABLES.of;
  unsigned long i = 0;
  for (; i + 4 <= count; i += 4)
    accumulator = static_cast<uint16_t>(of[3][(accumulator >> 8) ^ bytes[i]] ^ of[2][(accumulator & 0xFF) ^ bytes[i + 1]] ^
                                        of[1][bytes[i + 2]] ^ of[0][bytes[i + 3]]);
  for (; i < count; i++) accumulator = check_step(accumulator, bytes[i]);
  return accumulator;
}

}  // namespace

uint16_t check_add(uint16_t accumulator, uint8_t byte) { return check_step(accumulator, byte); }

// The DOS program, which has no room for the tables, takes a byte at a time.
uint16_t check_add_bytes(uint16_t accumulator, const uint8_t* bytes, unsigned long count) {
  if (DOS_ROOM_FOR_TABLES) return check_add_by_tables(accumulator, bytes, count);
  for (unsigned long i = 0; i < count; i++) accumulator = check_step(accumulator, bytes[i]);
  return accumulator;
}
