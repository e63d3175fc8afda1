// DOS code pages: the character set a DOS PC keeps its names in, one byte a
// character.  Bytes 00h-7Fh are ASCII in every one of them; for 80h-FFh
// each known code page has the Unicode code point of each byte and a
// default upper-case table.  Both are generated when the program is built
// (platform/name_table_tool.cc): the characters by the C library's iconv,
// byte by byte, the upper-case table from Unicode's simple upper case of
// each character, where that has a byte in the same code page.
//
// DOS's own upper-case tables (the country information of function 6502h)
// differ from the default ones: code page 437's maps a letter that has no
// capital of its own in the code page to the capital without its accent
// (a grave a, 85h, to A), where the default keeps it as it is.  A DOS PC
// passes its own table.
//
// Known: 437, 850, 852, 860, 863, 865 and 866.  Pure: no host, no state.
#pragma once

#include <cstddef>
#include <cstdint>

// The bytes that differ between code pages: 80h-FFh.
constexpr int CODE_PAGE_HIGH_BYTES = 128;
constexpr unsigned char CODE_PAGE_FIRST_HIGH = 0x80;

struct CodePage {
  int number;                                      // 437, 850, ...
  uint16_t characters[CODE_PAGE_HIGH_BYTES];       // code point of byte 80h + i; 0 for none
  unsigned char upper[CODE_PAGE_HIGH_BYTES];       // default upper case of byte 80h + i
};

// The code page numbered `number`; nullptr when it is not known here.
const CodePage* code_page_find(int number);

// The byte of `code_point` in `page`: 0-255 (ASCII is its own byte); -1
// when the code page has no byte for it, or `page` is nullptr.
int code_page_byte(const CodePage* page, uint32_t code_point);

// The UTF-8 name `name` (`length` bytes) in the code page's bytes, into
// `out` (`size` bytes, no zero), *written their count.  False when a
// character has no byte in the code page, the name is no valid UTF-8, the
// bytes do not fit, or `page` is nullptr (the code page is unknown); `out`
// then holds nothing to use.
bool code_page_from_utf8(const CodePage* page, const char* name, size_t length, char* out, size_t size,
                         size_t* written);

// The code-page bytes `bytes` (`length` bytes) in UTF-8, into `out` (`size`
// bytes, no zero), *written their count.  False when a byte stands for no
// character in the code page, the UTF-8 does not fit, or `page` is nullptr.
bool code_page_to_utf8(const CodePage* page, const char* bytes, size_t length, char* out, size_t size,
                       size_t* written);

// The upper case of `byte`: a-z as A-Z; 80h-FFh by `upper`, the
// CODE_PAGE_HIGH_BYTES bytes of an upper-case table for 80h-FFh (as
// function 6502h gives it behind its size word, or a CodePage's `upper`);
// every other byte, and 80h-FFh when `upper` is nullptr, as it is.
unsigned char code_page_upper(unsigned char byte, const unsigned char* upper);

// The generated table (its .cc file is written in the build tree).
extern const CodePage CODE_PAGES[];
extern const int CODE_PAGE_COUNT;
