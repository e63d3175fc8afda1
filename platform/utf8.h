// UTF-8 taken apart into code points and put back together, for the blocks
// that compare names across systems (platform/case_fold.h,
// platform/code_pages.h, platform/short_names.h).  Pure: no host, no state.
#pragma once

#include <cstddef>
#include <cstdint>

// The last code point there is.
constexpr uint32_t UTF8_LAST_CODE_POINT = 0x10FFFF;

// Room for the bytes of one code point.
constexpr size_t UTF8_MAX_BYTES = 4;

// The character at `text` (`length` bytes, at least 1): its code point into
// *code_point and its byte count, 1 to 4.  0 when the bytes there are no
// valid UTF-8 (a continuation byte out of place or missing, an overlong
// form, a surrogate, a code point beyond U+10FFFF); *code_point is then
// left alone.
size_t utf8_decode(const char* text, size_t length, uint32_t* code_point);

// The UTF-8 bytes of `code_point` (at most U+10FFFF, no surrogate) into
// `out` (UTF8_MAX_BYTES of room, no zero); their count, 1 to 4.  0 for a
// surrogate or a value beyond U+10FFFF, nothing written.
size_t utf8_encode(uint32_t code_point, char* out);

// `count` bytes of `bytes` appended at out[*at] (`size` bytes of room in
// all), *at moved on.  False when they do not fit: nothing is written.
bool utf8_append(char* out, size_t size, size_t* at, const char* bytes, size_t count);
