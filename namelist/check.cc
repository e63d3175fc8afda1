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

// What a byte adds to the check when k bytes follow it (of[k], k = 0..7),
// the check before it being 0.  The rule is linear, so the check behind
// eight bytes is the exclusive or of eight look-ups, the accumulator's two
// bytes taken with the first two: the bytes then wait for no other, where
// the rule itself takes them one after another.
constexpr int TABLE_BYTES = 8;
struct CheckTables {
  uint16_t of[TABLE_BYTES][256];
  constexpr CheckTables() : of() {
    for (int byte = 0; byte < 256; byte++) {
      of[0][byte] = check_step(0, static_cast<uint8_t>(byte));
      for (int k = 1; k < TABLE_BYTES; k++) of[k][byte] = check_step(of[k - 1][byte], 0);
    }
  }
};
constexpr CheckTables CHECK_TABLES;

// The check behind the eight bytes at `b`, from `accumulator`.
inline uint16_t check_add_eight(uint16_t accumulator, const uint8_t* b) {
  const auto& of = CHECK_TABLES.of;
  return static_cast<uint16_t>(of[7][(accumulator >> 8) ^ b[0]] ^ of[6][(accumulator & 0xFF) ^ b[1]] ^ of[5][b[2]] ^
                               of[4][b[3]] ^ of[3][b[4]] ^ of[2][b[5]] ^ of[1][b[6]] ^ of[0][b[7]]);
}

// check_add_bytes eight bytes at a time through the tables, the last few
// one at a time.
uint16_t check_add_by_tables(uint16_t accumulator, const uint8_t* bytes, unsigned long count) {
  unsigned long i = 0;
  for (; i + TABLE_BYTES <= count; i += TABLE_BYTES) accumulator = check_add_eight(accumulator, bytes + i);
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

// Both checks in one loop: each waits on its own accumulator alone, so the
// second costs little beside the first.
void check_add_bytes_twice(uint16_t* first, uint16_t* second, const uint8_t* bytes, unsigned long count) {
  if (!DOS_ROOM_FOR_TABLES) {
    *first = check_add_bytes(*first, bytes, count);
    *second = check_add_bytes(*second, bytes, count);
    return;
  }
  uint16_t a = *first, b = *second;
  unsigned long i = 0;
  for (; i + TABLE_BYTES <= count; i += TABLE_BYTES) {
    a = check_add_eight(a, bytes + i);
    b = check_add_eight(b, bytes + i);
  }
  for (; i < count; i++) a = check_step(a, bytes[i]), b = check_step(b, bytes[i]);
  *first = a;
  *second = b;
}
