// FAT short names: the basis and extension of long names, and the short
// names a file system may give them (and those it never gives).
#include "platform/short_names.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

const CodePage* cp437() { return code_page_find(437); }

struct Basis {
  const char* name;  // long name, UTF-8
  const char* basis;
  const char* extension;
  bool own_name;
};

const Basis BASES[] = {
    {"My Letter.docx", "MYLETTER", "DOC", false},
    {"archive.tar.gz", "ARCHIVET", "GZ", false},
    {"Report Final.docx", "REPORTFI", "DOC", false},
    {"report final.docx", "REPORTFI", "DOC", false},
    {"README.TXT", "README", "TXT", true},
    {"readme.txt", "README", "TXT", true},
    {"MiXed.Txt", "MIXED", "TXT", true},
    {"Makefile", "MAKEFILE", "", true},
    {"CAF\xC3\x89.TXT", "CAF\x90", "TXT", true},  // É is 90h
    {"caf\xC3\xA9.txt", "CAF\x90", "TXT", true},  // é upper-cased in the code page
    {"a b.txt", "AB", "TXT", false},              // a space makes a short form, however short
    {".bashrc", "BASHRC", "", false},
    {"..profile.old", "PROFILE", "OLD", false},
    {" .x", "X", "", false},
    {"x.", "X", "", true},                        // the trailing dot is no part of a FAT name
    {"a+b,c;d=e[f]g.t+t", "A_B_C_D_", "T_T", false},
    {"readme.markdown", "README", "MAR", false},
    {"toolongname.c", "TOOLONGN", "C", false},
    {"2.35.0.txt", "2350", "TXT", false},
    {"\xC5\x92uvre.txt", "_UVRE", "TXT", false},    // Œ: not in 437
    {"a\xF0\x9F\x98\x80.txt", "A__", "TXT", false},  // beyond U+FFFF: two UTF-16 units
    {"caf\xE9.txt", "CAF_", "TXT", false},          // no UTF-8
    {"a.b c", "A", "BC", false},
    {"{a}~#$.(!)", "{A}~#$", "(!)", true},
};

TEST(ShortNames, MakeEachNamesBasisAndExtension) {
  for (const Basis& b : BASES) {
    ShortBasis made;
    ASSERT_TRUE(short_name_basis(b.name, strlen(b.name), cp437(), nullptr, &made)) << b.name;
    EXPECT_STREQ(made.basis, b.basis) << b.name;
    EXPECT_STREQ(made.extension, b.extension) << b.name;
    EXPECT_EQ(made.own_name, b.own_name) << b.name;
  }
}

TEST(ShortNames, NoBasisForNamesThatNoFatFileCanHave) {
  ShortBasis made = {"UNTOUCH", "ED", true};
  for (const char* name : {"...", ".", " . ", ""})
    EXPECT_FALSE(short_name_basis(name, strlen(name), cp437(), nullptr, &made)) << '"' << name << '"';
  EXPECT_STREQ(made.basis, "UNTOUCH");
  EXPECT_FALSE(short_name_basis("a.txt", 5, nullptr, nullptr, &made)) << "no code page";
  EXPECT_FALSE(short_name_may_be("...", "...", 3, cp437(), nullptr));
  EXPECT_FALSE(short_name_may_be("A.TXT", "a.txt", 5, nullptr, nullptr));
}

TEST(ShortNames, UpperCaseByTheGivenTable) {
  unsigned char dos_table[CODE_PAGE_HIGH_BYTES];  // DOS's own for 437: à (85h) to A
  memcpy(dos_table, cp437()->upper, sizeof dos_table);
  dos_table[0x85 - 0x80] = 'A';
  ShortBasis made;
  ASSERT_TRUE(short_name_basis("voil\xC3\xA0.txt", 9, cp437(), dos_table, &made));
  EXPECT_STREQ(made.basis, "VOILA");
  ASSERT_TRUE(short_name_basis("voil\xC3\xA0.txt", 9, cp437(), nullptr, &made));
  EXPECT_STREQ(made.basis, "VOIL\x85");
}

struct ShortName {
  const char* long_name;
  const char* short_name;
  bool may_be;
};

const ShortName SHORT_NAMES[] = {
    {"My Letter.docx", "MYLETT~1.DOC", true},
    {"My Letter.docx", "MYLETT~4.DOC", true},
    {"My Letter.docx", "MYLETT~9.DOC", true},
    {"My Letter.docx", "MYLET~10.DOC", true},
    {"My Letter.docx", "MYLET~99.DOC", true},
    {"My Letter.docx", "MYLE~100.DOC", true},
    {"My Letter.docx", "M~999999.DOC", true},
    {"My Letter.docx", "MY3F2A~1.DOC", true},    // Windows after ~4
    {"My Letter.docx", "MYBC84~9.DOC", true},
    {"My Letter.docx", "M3F2A~12.DOC", true},    // one byte of the basis
    {"My Letter.docx", "MYLETTER.DOC", false},   // a short form always has a tail
    {"My Letter.docx", "MYLETT~0.DOC", false},
    {"My Letter.docx", "MYLET~01.DOC", false},
    {"My Letter.docx", "MYLET~1.DOC", false},    // cut by one too many
    {"My Letter.docx", "MYLETT~.DOC", false},
    {"My Letter.docx", "MYLETT~1.DOCX", false},
    {"My Letter.docx", "MYLETT~1.TXT", false},
    {"My Letter.docx", "MYLETT~1", false},
    {"My Letter.docx", "MY3F2G~1.DOC", false},   // G is no hex digit
    {"My Letter.docx", "MY3f2a~1.DOC", false},   // hex digits are upper case
    {"My Letter.docx", "XY3F2A~1.DOC", false},
    {"My Letter.docx", "MY3F2~1.DOC", false},
    {"My Letter.docx", "MS7SVJLT.DOC", false},   // this program's own alias is no FAT name
    {"Report Final.docx", "REPORT~1.DOC", true},
    {"report final.docx", "REPORT~2.DOC", true},
    {"archive.tar.gz", "ARCHIV~1.GZ", true},
    {"two.dots.tar.gz", "TWODOT~1.GZ", true},
    {"a b.txt", "AB~1.TXT", true},
    {"a b.txt", "AB~10.TXT", true},
    {"a b.txt", "AB.TXT", false},
    {"a b.txt", "AB1234~1.TXT", true},
    {"a b.txt", "A1234~1.TXT", true},
    {"a b.txt", "AB12~1.TXT", false},
    {"a.b", "A~1.B", false},                     // its own name: no short form
    {"a.b", "A.B", true},
    {"ab", "AB", true},
    {"ab", "AB.", false},
    {".bashrc", "BASHRC~1", true},
    {".bashrc", "BASHRC~1.", false},
    {"readme.markdown", "README~1.MAR", true},
    {"a+b.txt", "A_B~1.TXT", true},
    {"x y", "XY~1", true},
    {"x y", "X1234~1", true},
    {"x", "X", true},
    {"x", "X~1", false},
    {"README.TXT", "README.TXT", true},
    {"readme.txt", "README.TXT", true},
    {"readme.txt", "README~1.TXT", false},
    {"readme.txt", "readme.txt", false},         // a directory holds short names upper case
    {"README.TXT", "README.TX", false},
    {"README.TXT", "README", false},
    {"CAF\xC3\x89.TXT", "CAF\x90.TXT", true},
    {"caf\xC3\xA9.txt", "CAF\x90.TXT", true},
    {"caf\xC3\xA9.txt", "CAFE.TXT", false},
    {"Caf\xC3\xA9 Cr\xC3\xA8me.txt", "CAF\x90" "CR~1.TXT", true},
    {"\xC5\x92uvre compl\xC3\xA8te.txt", "_UVREC~1.TXT", true},
};

TEST(ShortNames, TellTheShortNamesAFileSystemMayGive) {
  for (const ShortName& s : SHORT_NAMES)
    EXPECT_EQ(short_name_may_be(s.short_name, s.long_name, strlen(s.long_name), cp437(), nullptr), s.may_be)
        << s.long_name << " as " << s.short_name;
}

TEST(ShortNames, TellAShortFormByTheBasisAlone) {
  EXPECT_TRUE(short_name_tail_form_of("MYLETT~1.DOC", "MYLETTER", "DOC"));
  EXPECT_TRUE(short_name_tail_form_of("MYLETT~2.DOC", "MYLETTERHEAD", "DOCX")) << "counted by its first 8 and 3 bytes";
  EXPECT_TRUE(short_name_tail_form_of("README~1.TXT", "README", "TXT")) << "whether or not the long name needs one";
  EXPECT_FALSE(short_name_tail_form_of("README.TXT", "README", "TXT")) << "no tail";
  EXPECT_FALSE(short_name_tail_form_of("MYLETT~1.DOC", "MYLEDGER", "DOC"));
  EXPECT_FALSE(short_name_tail_form_of("~1.DOC", "", "DOC")) << "no basis";
  EXPECT_FALSE(short_name_tail_form_of("MYLETTER~1.DOC", "MYLETTER", "DOC")) << "more than 8 bytes";
  EXPECT_TRUE(short_name_tail_form_of("BASHRC~1", "BASHRC", ""));
  EXPECT_FALSE(short_name_tail_form_of("BASHRC~1.X", "BASHRC", ""));
}

}  // namespace
