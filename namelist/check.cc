// The check rule of the program file's seal.
#include "namelist/namelist.h"

// CRC-16 with polynomial 0x1021, starting at 0, bits taken most significant
// first: unlike a plain sum it notices bytes that were swapped or repeated.
// The eight shift-and-add steps of one byte, in closed form: x is the byte
// against the accumulator's high half with its high nibble folded in, and
// it is added where the polynomial has its bits 12, 5 and 0.  The whole
// program file goes through here at every save, so this is no loop.
uint16_t check_add(uint16_t accumulator, uint8_t byte) {
  uint16_t x = static_cast<uint16_t>((accumulator >> 8) ^ byte);
  x = static_cast<uint16_t>(x ^ (x >> 4));
  return static_cast<uint16_t>((accumulator << 8) ^ (x << 12) ^ (x << 5) ^ x);
}

uint16_t check_add_bytes(uint16_t accumulator, const uint8_t* bytes, unsigned long count) {
  for (unsigned long i = 0; i < count; i++) accumulator = check_add(accumulator, bytes[i]);
  return accumulator;
}
