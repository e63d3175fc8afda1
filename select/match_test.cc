// The wildcard matcher: its results for telling pairs, and a pattern whose
// plain backtracking would take exponential time.

#include <gtest/gtest.h>

#include <string>

#include "select/select.h"

namespace {

// ---------------------------------------------------------------- pairs

struct Pair {
  const char* pattern;  // the wildcard pattern
  const char* text;     // the directory path or file name matched against it
  bool match;           // whether match_pattern gives 0
};

const Pair PAIRS[] = {
    // Directory patterns.
    {"?:*\\", "C:\\", true},
    {"?:*\\", "D:\\DOS\\SUB\\", true},
    {"C:\\DOS\\", "C:\\DOS\\", true},
    {"C:\\DOS\\", "C:\\DOS\\SUB\\", false},
    {"C:\\*\\", "C:\\", false},
    {"C:\\*\\", "C:\\DOS\\SUB\\", true},
    {"C:*\\", "C:\\", true},
    {"C:*\\", "D:\\", false},
    {"C:\\DATA.OLD\\", "C:\\DATA.OLD\\", true},
    // File patterns.
    {"*.*", "FOO.BAR", true},
    {"*.*", "README", true},
    {"*.BAK", "X.BAK", true},
    {"*.BAK", "X.TXT", false},
    {"*.BAK", "XBAK", false},
    {"*.B?K", "X.BAK", true},
    {"FOO.BAR", "FOO.BAR", true},
    {"FOO.BAR", "FOOBAR", true},
    {"FOO.*", "FOO", true},
    {"FOO.*", "FOOD.TXT", true},
    {"FOO.", "FOO", true},
    {"FOO.", "FOO.BAR", false},
    {"A?C", "ABC", true},
    {"A?C", "AC", false},
    {"AB?", "AB", true},
    {"??", "A", true},
    {"A*.*", "A", false},
    {"A*.*", "AB", true},
    {"FOO?.*", "FOO", false},
    {"*.", "A.B", true},
    {"*.bak", "X.BAK", false},
    {"", "", true},
    {"", "A", false},
    {"*", "", true},
    {"*?", "", true},
    {"*.*", "", false},
    {"?", "", true},
    // Trailing '?' stand for nothing, but a '.' after them is not passed over.
    {"?.", "", false},
    {"A?*?", "A", true},
    // Bytes above 127 are bytes like any other.
    {"\xE9?", "\xE9\xFF", true},
    {"*\xE9", "A\xE9", true},
};

TEST(MatchPattern, TableOfPairs) {
  for (const Pair& p : PAIRS) {
    EXPECT_EQ(match_pattern(p.text, p.pattern), p.match ? 0 : 1)
        << "pattern \"" << p.pattern << "\" text \"" << p.text << "\"";
  }
}

// ---------------------------------------------------------------- host names

// What a host name or path matches: its letters in either case, by
// Unicode's simple case folding on both sides, a '?' for each of its
// characters however many bytes that takes, and a byte that begins no
// character (a DOS code-page character) only against that same byte,
// never against a piece of UTF-8.
const Pair HOST_PAIRS[] = {
    {"*.DOCX", "report.docx", true},
    {"*.DOC", "report.docx", false},
    {"C:\\DOWNLOADS\\", "C:\\Downloads\\", true},
    {"C:\\DOWNLOADS\\", "C:\\Downloads\\Sub\\", false},
    {"SETUP-TOOL-?.?.DEB", "setup-tool-2.4.deb", true},
    {"CAF?", "caf\xC3\xA9", true},
    {"A?B", "a\xC3\xA9" "b", true},
    {"A??B", "a\xC3\xA9" "b", false},
    {"?X", "\xC3X", true},         // a byte that begins no character counts as one
    {"??", "\xFF\xFE", true},
    {"?", "\xF0\x9F\x98\x80", true},
    {"\xC3*", "\xC3\xA9t\xC3\xA9", false},
    {"*\xA9", "\xC3\xA9", false},
    {"*.bak", "x.bak", true},  // the pattern's letters fold too
    // Letters beyond ASCII, typed in UTF-8, in either case.
    {"C:\\FOTOS M\xC3\xBCLLER\\", "C:\\Fotos M\xC3\xBCller\\", true},
    {"*M\xC3\x9CLLER", "m\xC3\xBCller", true},                              // Ü and ü
    {"MULLER", "M\xC3\xBCller", false},                                    // no accent dropped
    {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82", true},  // ΟΔΟΣ and οδος
    {"K", "\xE2\x84\xAA", true},                                            // the Kelvin sign is k
    {"STRASSE", "Stra\xC3\x9F" "e", false},                                 // ß stays ß
    {"\xFC" "BER", "\xFC" "ber", true},  // a byte that begins no character: itself
    {"\xFC" "BER", "\xC3\xBC" "ber", false},
};

TEST(MatchHostPattern, TableOfPairs) {
  for (const Pair& p : HOST_PAIRS) {
    EXPECT_EQ(match_host_pattern(p.text, p.pattern), p.match ? 0 : 1)
        << "pattern \"" << p.pattern << "\" text \"" << p.text << "\"";
  }
}

// ---------------------------------------------------------------- cost

// A 250-character path of A's and backslashes against a pattern of ten
// '*' runs: plain backtracking tries every way of placing ten A's in it.
TEST(MatchPattern, ManyStarRunsAgainstLongNearMiss) {
  std::string text;
  while (text.size() < 250) text += (text.size() % 7 == 6) ? '\\' : 'A';
  const char* pattern = "*A*A*A*A*A*A*A*A*A*A*B";
  EXPECT_EQ(match_pattern(text.c_str(), pattern), 1);
  EXPECT_EQ(match_pattern((text + "B").c_str(), pattern), 0);
  EXPECT_EQ(match_pattern((text + "B").c_str(), "*A*A*A*A*A*A*A*A*A*A*B?"), 0);
  EXPECT_EQ(match_pattern((text + "BX").c_str(), "*A*A*A*A*A*A*A*A*A*A*B"), 1);
}

}  // namespace
