// The check rule of the program file's seal.
#include "namelist/namelist.h"

// CRC-16 with polynomial 0x1021, starting at 0, bits taken most significant
// first: unlike a plain sum it notices bytes that were swapped or repeated.
uint16_t check_add(uint16_t accumulator, uint8_t byte) {
  accumulator ^= static_cast<uint16_t>(byte) << 8;
  for (int bit = 0; bit < 8; bit++)
    accumulator = (accumulator & 0x8000) ? static_cast<uint16_t>((accumulator << 1) ^ 0x1021)
                                         : static_cast<uint16_t>(accumulator << 1);
  return accumulator;
}

uint16_t check_add_bytes(uint16_t accumulator, const uint8_t* bytes, unsigned long count) {
  for (unsigned long i = 0; i < count; i++) accumulator = check_add(accumulator, bytes[i]);
  return accumulator;
}
