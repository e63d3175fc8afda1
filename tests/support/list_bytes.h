// The list memory's bytes as the tests set and read them: through the list
// services by position, wherever the memory lies (the area, or the block it
// grew into).
#pragma once

#include <cstddef>
#include <string>

#include "platform/services.h"

// The `count` bytes from `from`.
inline std::string list_text(ListPos from, size_t count) {
  std::string text(count, '\0');
  for (size_t i = 0; i < count; i++) text[i] = dos_list_get(from + static_cast<ListPos>(i));
  return text;
}

// Puts the `count` bytes of `bytes` at `at`.
inline void put_list_bytes(ListPos at, const void* bytes, size_t count) {
  for (size_t i = 0; i < count; i++) dos_list_put(at + static_cast<ListPos>(i), static_cast<const char*>(bytes)[i]);
}

// Puts `count` bytes `c` from `from` on.
inline void fill_list(ListPos from, size_t count, char c) {
  for (size_t i = 0; i < count; i++) dos_list_put(from + static_cast<ListPos>(i), c);
}
