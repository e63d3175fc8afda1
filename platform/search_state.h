// The 21-byte state of a DosFind, for the layers that keep their searches
// in slots of their own (Linux, Windows): 'T' 'W', the slot (16 bits), its
// generation (32 bits), zeros.  Header only: on DOS the state is DOS's own.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/services.h"

inline void write_search_state(DosFind* f, uint16_t slot, uint32_t generation) {
  memset(f->state, 0, sizeof f->state);
  f->state[0] = 'T';
  f->state[1] = 'W';
  memcpy(f->state + 2, &slot, sizeof slot);
  memcpy(f->state + 4, &generation, sizeof generation);
}

// The slot and generation `f` holds; false when it holds no state of ours.
inline bool read_search_state(const DosFind* f, uint16_t* slot, uint32_t* generation) {
  if (f->state[0] != 'T' || f->state[1] != 'W') return false;
  memcpy(slot, f->state + 2, sizeof *slot);
  memcpy(generation, f->state + 4, sizeof *generation);
  return true;
}
