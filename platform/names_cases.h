// Host names and the DOS names every host layer must show them under, for
// the tests of each layer: the aliases follow the name rule (platform/names.h)
// worked out by hand, so a Linux PC and a Windows PC agree on them.  A name
// written in NFD has the alias of its NFC form: the rows of one name in both
// forms give one DOS name.
#pragma once

namespace name_cases {

struct NameCase {
  const char* host;  // name on the host, UTF-8
  const char* dos;   // name in the DOS view
};

inline constexpr NameCase kNames[] = {
    {"readme.txt", "README.TXT"},
    {"Makefile", "MAKEFILE"},
    {"MiXed.Txt", "MIXED.TXT"},
    {"{a}~#$.(!)", "{A}~#$.(!)"},
    {"My Letter.docx", "MU4JUKN0.DOC"},
    {".bashrc", "BA7FHEB9"},
    {"two.dots.tar.gz", "TFOKGRLT.GZ"},
    {"report final.pdf", "R52OSQF1.PDF"},
    {"\xC3\x9Cn\xC3\xAF" "code.txt", "_FL747CA.TXT"},
    {"toolongname.c", "T5IS97V3.C"},
    {"x.", "X13OFK1T"},
    {"...", "_UVCJS5V"},
    {"2.35.0.txt", "2N753CAP.TXT"},
    {"caf\xC3\xA9.txt", "CR96DD45.TXT"},                  // NFC
    {"cafe\xCC\x81.txt", "CR96DD45.TXT"},                 // the same name in NFD
    {"U\xCC\x88ni\xCC\x88" "code.txt", "_FL747CA.TXT"},  // NFD of the row above with U+00DC
    {"A\xCC\x8Angstro\xCC\x88m", "_3RRT7TT"},            // NFD: the first character taken from the NFC form
};

}  // namespace name_cases
