// The calls of DOS that several files of the layer make alike (int21.h).
#include "platform/dos/int21.h"

int path_call(uint16_t ax, const char* path, uint16_t cx) {
  DosRegisters r = {ax, 0, cx, near_offset(path), 0, 0};
  return int21(r) ? (r.ax != 0 ? r.ax : 1) : 0;
}

int int21_noting_fail(DosRegisters& r, uint8_t* failed) {
  dos_critical_failed = 0;
  const int carry = int21(r);
  *failed = dos_critical_failed;
  return carry;
}

uint16_t multiplex(uint16_t ax, uint16_t bx) {
  DosRegisters r = {ax, bx, 0xEBAB, 0, 0, 0};
  dos_multiplex(&r);
  return r.ax;
}
