// DOS code pages: names both ways between UTF-8 and a code page's bytes,
// the characters a code page lacks, an unknown code page, and the upper
// case of a byte by the default table and by a DOS PC's own.
#include "platform/code_pages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct Conversion {
  int code_page;
  const char* utf8;
  const char* bytes;
};

const Conversion CONVERSIONS[] = {
    {437, "CAF\xC3\x89.TXT", "\x43\x41\x46\x90\x2E\x54\x58\x54"},  // É
    {437, "caf\xC3\xA9.txt", "caf\x82.txt"},                       // é
    {850, "caf\xC3\xA9.txt", "caf\x82.txt"},
    {437, "ma\xC3\xB1" "ana", "ma\xA4" "ana"},     // ñ
    {850, "\xC3\x91" "AND\xC3\x9A", "\xA5" "AND\xE9"},  // Ñ, Ú (437 lacks Ú)
    {850, "\xC3\x98ST", "\x9DST"},                 // Ø, where 437 has ¥
    {437, "\xC2\xA5" "EN", "\x9D" "EN"},
    {866, "\xD0\xA4\xD0\xB0\xD0\xB9\xD0\xBB", "\x94\xA0\xA9\xAB"},  // Файл
    {437, "", ""},
};

TEST(CodePages, ConvertNamesBothWays) {
  for (const Conversion& c : CONVERSIONS) {
    const CodePage* page = code_page_find(c.code_page);
    ASSERT_NE(page, nullptr) << c.code_page;
    char out[32];
    size_t written = 99;
    ASSERT_TRUE(code_page_from_utf8(page, c.utf8, strlen(c.utf8), out, sizeof out, &written)) << c.utf8;
    EXPECT_EQ(std::string(out, written), c.bytes) << c.code_page << " " << c.utf8;
    ASSERT_TRUE(code_page_to_utf8(page, c.bytes, strlen(c.bytes), out, sizeof out, &written)) << c.utf8;
    EXPECT_EQ(std::string(out, written), c.utf8) << c.code_page;
  }
}

TEST(CodePages, RefuseWhatTheyCannotConvert) {
  const CodePage* cp437 = code_page_find(437);
  ASSERT_NE(cp437, nullptr);
  char out[32];
  size_t written = 0;
  const char* lacking[] = {
      "\xC3\x9A" "ber.txt",  // Ú: not in 437
      "\xC5\x93uvre",        // œ
      "\xE2\x82\xAC",        // €
      "\xF0\x9F\x98\x80",    // beyond U+FFFF
      "caf\xE9",             // no UTF-8
  };
  for (const char* name : lacking) EXPECT_FALSE(code_page_from_utf8(cp437, name, strlen(name), out, sizeof out, &written)) << name;
  EXPECT_EQ(code_page_byte(cp437, 0x00DA), -1);
  EXPECT_EQ(code_page_byte(cp437, 0x00C9), 0x90);
  EXPECT_EQ(code_page_byte(cp437, 'A'), 'A');

  EXPECT_FALSE(code_page_from_utf8(cp437, "CAF\xC3\x89", 5, out, 3, &written)) << "no room";
  EXPECT_FALSE(code_page_to_utf8(cp437, "CAF\x90", 4, out, 4, &written)) << "no room for the two bytes of U+00C9";
  EXPECT_TRUE(code_page_to_utf8(cp437, "CAF\x90", 4, out, 5, &written));

  EXPECT_EQ(code_page_find(1252), nullptr) << "not a DOS code page";
  EXPECT_FALSE(code_page_from_utf8(nullptr, "A", 1, out, sizeof out, &written));
  EXPECT_FALSE(code_page_to_utf8(nullptr, "A", 1, out, sizeof out, &written));
  EXPECT_EQ(code_page_byte(nullptr, 'A'), -1);
}

TEST(CodePages, UpperCaseBytes) {
  const CodePage* cp437 = code_page_find(437);
  const CodePage* cp850 = code_page_find(850);
  ASSERT_NE(cp437, nullptr);
  ASSERT_NE(cp850, nullptr);
  struct Upper {
    const CodePage* page;
    unsigned char byte, upper;
  } cases[] = {
      {cp437, 'a', 'A'},   {cp437, 'Z', 'Z'},   {cp437, '~', '~'},
      {cp437, 0x82, 0x90},  // é -> É
      {cp437, 0xA4, 0xA5},  // ñ -> Ñ
      {cp850, 0xA4, 0xA5},
      {cp850, 0xA3, 0xE9},  // ú -> Ú
      {cp437, 0xA3, 0xA3},  // ú: 437 has no Ú
      {cp437, 0x85, 0x85},  // à: no À either (DOS's own table makes it A)
      {cp437, 0xE1, 0xE1},  // ß has no capital
      {cp437, 0xE5, 0xE4},  // σ -> Σ
      {cp437, 0x90, 0x90},
  };
  for (const Upper& c : cases) EXPECT_EQ(code_page_upper(c.byte, c.page->upper), c.upper) << c.page->number << " " << int(c.byte);

  unsigned char dos_table[CODE_PAGE_HIGH_BYTES];  // as function 6502h gives it
  for (int i = 0; i < CODE_PAGE_HIGH_BYTES; i++) dos_table[i] = cp437->upper[i];
  dos_table[0x85 - 0x80] = 'A';
  EXPECT_EQ(code_page_upper(0x85, dos_table), 'A');
  EXPECT_EQ(code_page_upper('b', dos_table), 'B');
  EXPECT_EQ(code_page_upper(0x82, nullptr), 0x82) << "no table: ASCII only";
}

}  // namespace
