// FNV-1a 64-bit, the hash of the aliases and of this PC's identity, shared
// by every host layer so that all of them give the same values.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint64_t FNV64_OFFSET = 14695981039346656037ull;  // offset basis
constexpr uint64_t FNV64_PRIME = 1099511628211ull;

// FNV-1a 64 over `count` bytes, carried on from `hash` (FNV64_OFFSET to begin).
inline uint64_t fnv1a64(uint64_t hash, const char* bytes, size_t count) {
  for (size_t i = 0; i < count; i++) {
    hash ^= static_cast<unsigned char>(bytes[i]);
    hash *= FNV64_PRIME;
  }
  return hash;
}
