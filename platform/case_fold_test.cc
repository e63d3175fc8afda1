// Simple case folding of names: the names a system without letter case
// takes for one fold alike; what simple folding keeps; bytes that are no
// UTF-8; characters whose folding has another byte count; a buffer too
// small.
#include "platform/case_fold.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string folded(const std::string& name) {
  char out[64];
  size_t written = 0;
  EXPECT_TRUE(case_fold_utf8(name.data(), name.size(), out, sizeof out, &written)) << name;
  return std::string(out, written);
}

struct Fold {
  const char* name;
  const char* folded;
};

const Fold FOLDS[] = {
    {"Report Final.docx", "report final.docx"},
    {"\xC3\x84pfel.TXT", "\xC3\xA4pfel.txt"},                   // Ä -> ä
    {"\xC3\xA4pfel.txt", "\xC3\xA4pfel.txt"},
    {"Stra\xC3\x9F" "e", "stra\xC3\x9F" "e"},                   // ß stays (full folding would give ss)
    {"\xE1\xBA\x9E", "\xC3\x9F"},                               // capital ẞ -> ß
    {"\xCE\xA3\xCE\xBF\xCF\x86\xCF\x8C\xCF\x82", "\xCF\x83\xCE\xBF\xCF\x86\xCF\x8C\xCF\x83"},  // Σοφός: Σ and final ς -> σ
    {"\xC4\xB0stanbul", "\xC4\xB0stanbul"},                     // İ stays: i only for Turkish
    {"D\xC4\xB1" "R", "d\xC4\xB1" "r"},                          // dotless ı is a letter of its own
    {"\xE2\x84\xAA" "B", "kb"},                                 // Kelvin sign, 3 bytes -> k, 1
    {"\xC8\xBA", "\xE2\xB1\xA5"},                               // Ⱥ, 2 bytes -> ⱥ, 3
    {"\xC4\x80\xC4\x81\xC4\x82", "\xC4\x81\xC4\x81\xC4\x83"},  // ĀāĂ: capitals and small letters alternate
    {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},                   // Deseret 𐐀, beyond U+FFFF
    {"", ""},
};

TEST(CaseFold, FoldsEachCharacterToOne) {
  for (const Fold& f : FOLDS) EXPECT_EQ(folded(f.name), f.folded) << f.name;
  EXPECT_EQ(folded("Report Final.docx"), folded("report final.DOCX"));
  EXPECT_EQ(case_fold_code_point(0x03C2), 0x03C3u);
  EXPECT_EQ(case_fold_code_point(0x10FFFF), 0x10FFFFu);
}

TEST(CaseFold, PassesBytesThatAreNoUtf8Through) {
  const char* invalid[] = {
      "AB\x80" "C",        // a continuation byte alone
      "A\xC3",             // cut short at the end
      "\xC3" "A",          // cut short by a letter
      "\xC0\x81",          // overlong
      "\xED\xA0\x80",      // a surrogate
      "\xF4\x90\x80\x80",  // beyond U+10FFFF
      "\xFF",
  };
  for (const char* name : invalid) {
    std::string expected = name;
    for (char& c : expected)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    EXPECT_EQ(folded(name), expected) << "bytes as they stand, letters folded";
  }
}

TEST(CaseFold, SaysWhenTheBufferIsTooSmall) {
  char out[8];
  size_t written = 0;
  EXPECT_TRUE(case_fold_utf8("ABCDEFGH", 8, out, 8, &written));
  EXPECT_EQ(written, 8u);
  EXPECT_FALSE(case_fold_utf8("ABCDEFGHI", 9, out, 8, &written));
  EXPECT_FALSE(case_fold_utf8("ABCDEF\xC8\xBA", 8, out, 8, &written)) << "Ⱥ grows to 3 bytes: 9 in all";
  EXPECT_FALSE(case_fold_utf8("\xC3\x84", 2, out, 1, &written)) << "a character is never cut";
}

}  // namespace
