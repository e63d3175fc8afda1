// dos_printf's text for the layers whose C library formats it (Linux,
// Windows): formatted into a buffer of its own, or, when longer, into a
// block of the text's size from `alloc`; without one, shown as far as the
// buffer holds it.  Header only: the DOS program has a printf of its own.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>

inline void print_formatted(void (*write)(const char* text, size_t count), void* (*alloc)(size_t size),
                            void (*release)(void* block), const char* format, va_list args) {
  constexpr int BUFFER_SIZE = 1024;  // most texts fit
  char text[BUFFER_SIZE];
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(text, sizeof text, format, args);
  if (length >= 0 && length < BUFFER_SIZE) {
    write(text, static_cast<size_t>(length));
  } else if (length >= 0) {
    char* long_text = static_cast<char*>(alloc(static_cast<size_t>(length) + 1));
    if (long_text == nullptr) {
      write(text, sizeof text - 1);
    } else {
      std::vsnprintf(long_text, static_cast<size_t>(length) + 1, format, again);
      write(long_text, static_cast<size_t>(length));
      release(long_text);
    }
  }
  va_end(again);
}
