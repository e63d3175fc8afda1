// The string functions of the DOS build (declared in include/cstring).
// Plain byte loops: they run over at most a few hundred bytes at a time,
// and the compiler also calls memcpy, memset and memmove for copies of
// records and arrays.
#include <cstring>

extern "C" {

void* memcpy(void* to, const void* from, size_t count) {
  char* out = static_cast<char*>(to);
  const char* in = static_cast<const char*>(from);
  while (count-- > 0) *out++ = *in++;
  return to;
}

void* memmove(void* to, const void* from, size_t count) {
  char* out = static_cast<char*>(to);
  const char* in = static_cast<const char*>(from);
  if (out <= in) return memcpy(to, from, count);
  while (count-- > 0) out[count] = in[count];
  return to;
}

void* memset(void* block, int value, size_t count) {
  char* out = static_cast<char*>(block);
  while (count-- > 0) *out++ = static_cast<char>(value);
  return block;
}

int memcmp(const void* a, const void* b, size_t count) {
  const unsigned char* x = static_cast<const unsigned char*>(a);
  const unsigned char* y = static_cast<const unsigned char*>(b);
  for (; count > 0; count--, x++, y++)
    if (*x != *y) return *x - *y;
  return 0;
}

const void* memchr(const void* block, int value, size_t count) {
  const unsigned char* at = static_cast<const unsigned char*>(block);
  for (; count > 0; count--, at++)
    if (*at == static_cast<unsigned char>(value)) return at;
  return nullptr;
}

size_t strlen(const char* text) {
  size_t length = 0;
  while (text[length] != 0) length++;
  return length;
}

int strncmp(const char* a, const char* b, size_t count) {
  for (; count > 0; count--, a++, b++) {
    if (*a != *b) return static_cast<unsigned char>(*a) - static_cast<unsigned char>(*b);
    if (*a == 0) return 0;
  }
  return 0;
}

int strcmp(const char* a, const char* b) { return strncmp(a, b, static_cast<size_t>(-1)); }

char* strcpy(char* to, const char* from) { return static_cast<char*>(memcpy(to, from, strlen(from) + 1)); }

// As the C library's: copies up to `count` bytes and pads with zeros; a
// source of `count` bytes or more leaves `to` without its zero.
char* strncpy(char* to, const char* from, size_t count) {
  size_t i = 0;
  for (; i < count && from[i] != 0; i++) to[i] = from[i];
  for (; i < count; i++) to[i] = 0;
  return to;
}

const char* strchr(const char* text, int c) {
  for (;; text++) {
    if (*text == static_cast<char>(c)) return text;
    if (*text == 0) return nullptr;
  }
}

const char* strrchr(const char* text, int c) {
  const char* last = nullptr;
  for (;; text++) {
    if (*text == static_cast<char>(c)) last = text;
    if (*text == 0) return last;
  }
}

const char* strpbrk(const char* text, const char* set) {
  for (; *text != 0; text++)
    if (strchr(set, *text) != nullptr) return text;
  return nullptr;
}

}  // extern "C"
