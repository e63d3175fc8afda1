// Writes a generated table of the name blocks as a C++ file, on the build
// machine (cmake/name_tables.cmake):
//
//   name_table_tool code_page <out.cc>   the DOS code pages (platform/code_pages.h)
//   name_table_tool case_fold <out.cc>   simple case folding (platform/case_fold.h)
//
// Code pages: the C library's iconv converts each byte 80h-FFh of each code
// page to Unicode; utf8proc's simple upper case of that character, where it
// has a byte in the same code page (ASCII included), gives the default
// upper-case table.
//
// Case folding: utf8proc has Unicode's full case folding (status C and F)
// and the simple lower case.  The simple folding of a character is its full
// folding when that is one character; when it is more (status F), it is the
// character's lower case where that folds to the same (`ẞ` to `ß`, status
// S), else the character itself (`ß`, `İ`).  The mappings are written as
// ranges of equal distance, each with a step of 1 or 2 (the alternating
// capitals and small letters of Latin Extended-A), and read back for every
// code point before they are written.
//
// Exit 1, and no file, when iconv knows a code page not, a byte converts to
// no single character of the BMP, the ranges read back wrong, or the file
// cannot be written; 2 on a wrong command line.
#include <iconv.h>
#include <utf8proc.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/case_fold.h"

namespace {

// ---------------------------------------------------------------- code pages

struct Page {
  int number;
  const char* iconv_name;
};

constexpr Page kPages[] = {{437, "IBM437"}, {850, "IBM850"}, {852, "IBM852"}, {860, "IBM860"},
                           {863, "IBM863"}, {865, "IBM865"}, {866, "IBM866"}};

constexpr int kHigh = 128;

// The code point of `byte` by `convert` (0 when it stands for none); false
// when it is more than one character or beyond the BMP.
bool convert_byte(iconv_t convert, unsigned char byte, uint32_t* code_point) {
  char in[1] = {static_cast<char>(byte)};
  unsigned char out[8];
  char* in_at = in;
  char* out_at = reinterpret_cast<char*>(out);
  size_t in_left = 1, out_left = sizeof out;
  iconv(convert, nullptr, nullptr, nullptr, nullptr);
  if (iconv(convert, &in_at, &in_left, &out_at, &out_left) == static_cast<size_t>(-1)) {
    *code_point = 0;
    return true;
  }
  if (sizeof out - out_left != 4) return false;
  *code_point = out[0] | out[1] << 8 | out[2] << 16 | static_cast<uint32_t>(out[3]) << 24;
  return *code_point <= 0xFFFF;
}

// The byte of `code_point` among the page's characters (ASCII as itself); -1 for none.
int byte_of(const uint32_t* characters, uint32_t code_point) {
  if (code_point < 0x80) return static_cast<int>(code_point);
  for (int i = 0; i < kHigh; i++)
    if (characters[i] == code_point) return 0x80 + i;
  return -1;
}

int upper_byte(const uint32_t* characters, int i) {
  if (characters[i] == 0) return 0x80 + i;
  const int upper = byte_of(characters, static_cast<uint32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(characters[i]))));
  return upper >= 0 ? upper : 0x80 + i;
}

bool write_page(FILE* out, const Page& page) {
  iconv_t convert = iconv_open("UTF-32LE", page.iconv_name);
  if (convert == reinterpret_cast<iconv_t>(-1)) {
    fprintf(stderr, "name_table_tool: iconv does not know %s\n", page.iconv_name);
    return false;
  }
  uint32_t characters[kHigh];
  bool good = true;
  for (int i = 0; i < kHigh && good; i++) good = convert_byte(convert, static_cast<unsigned char>(0x80 + i), &characters[i]);
  iconv_close(convert);
  if (!good) {
    fprintf(stderr, "name_table_tool: a byte of %s is no single character of the BMP\n", page.iconv_name);
    return false;
  }
  fprintf(out, "    {%d,\n     {", page.number);
  for (int i = 0; i < kHigh; i++) fprintf(out, "0x%04X%s", characters[i], i + 1 < kHigh ? (i % 8 == 7 ? ",\n      " : ", ") : "},\n");
  fprintf(out, "     {");
  for (int i = 0; i < kHigh; i++)
    fprintf(out, "0x%02X%s", upper_byte(characters, i), i + 1 < kHigh ? (i % 12 == 11 ? ",\n      " : ", ") : "}},\n");
  return true;
}

bool write_code_pages(FILE* out) {
  fprintf(out,
          "// The DOS code pages' characters and default upper-case tables, written by\n"
          "// platform/name_table_tool.cc from iconv and utf8proc %s; not to be edited.\n"
          "#include \"platform/code_pages.h\"\n\n"
          "const CodePage CODE_PAGES[] = {\n",
          utf8proc_version());
  for (const Page& page : kPages)
    if (!write_page(out, page)) return false;
  fprintf(out, "};\n\nconst int CODE_PAGE_COUNT = %zu;\n", sizeof kPages / sizeof kPages[0]);
  return true;
}

// ---------------------------------------------------------------- case folding

constexpr uint32_t kLast = 0x10FFFF;

bool surrogate(uint32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// The full case folding of `c` into `out`; its length in code points.
utf8proc_ssize_t full_folding(uint32_t c, utf8proc_int32_t* out, utf8proc_ssize_t size) {
  int boundclass = 0;
  return utf8proc_decompose_char(static_cast<utf8proc_int32_t>(c), out, size, UTF8PROC_CASEFOLD, &boundclass);
}

bool same_full_folding(uint32_t a, uint32_t b) {
  utf8proc_int32_t fa[8], fb[8];
  const utf8proc_ssize_t na = full_folding(a, fa, 8), nb = full_folding(b, fb, 8);
  return na == nb && na > 0 && memcmp(fa, fb, static_cast<size_t>(na) * sizeof fa[0]) == 0;
}

uint32_t simple_folding(uint32_t c) {
  if (surrogate(c)) return c;
  utf8proc_int32_t full[8];
  if (full_folding(c, full, 8) == 1) return static_cast<uint32_t>(full[0]);
  const uint32_t lower = static_cast<uint32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(c)));
  return lower != c && same_full_folding(c, lower) ? lower : c;
}

uint32_t range_last(const CaseFoldRange& r) { return r.first + (r.count - 1u) * r.step; }

// The range that begins at `c` (which folds) among `folds`.
CaseFoldRange range_at(const std::vector<uint32_t>& folds, uint32_t c) {
  const int32_t delta = static_cast<int32_t>(folds[c]) - static_cast<int32_t>(c);
  auto folds_by = [&](uint32_t x) { return x <= kLast && static_cast<int32_t>(folds[x]) - static_cast<int32_t>(x) == delta; };
  auto unmapped = [&](uint32_t x) { return x <= kLast && folds[x] == x; };
  const uint16_t step = !folds_by(c + 1) && folds_by(c + 2) && unmapped(c + 1) ? 2 : 1;
  uint32_t count = 1;
  while (count < 0xFFFF && folds_by(c + count * step) && (step == 1 || unmapped(c + count * step - 1))) count++;
  return {c, static_cast<uint16_t>(count), step, delta};
}

// The folding `ranges` give `c`, as case_fold_code_point reads them (`c`
// ascending from one call to the next, *next the first range not behind it).
uint32_t read_back(const std::vector<CaseFoldRange>& ranges, size_t* next, uint32_t c) {
  while (*next < ranges.size() && range_last(ranges[*next]) < c) ++*next;
  if (*next == ranges.size() || ranges[*next].first > c) return c;
  const CaseFoldRange& r = ranges[*next];
  return (c - r.first) % r.step == 0 ? static_cast<uint32_t>(static_cast<int32_t>(c) + r.delta) : c;
}

bool write_case_folding(FILE* out) {
  std::vector<uint32_t> folds(kLast + 1);
  for (uint32_t c = 0; c <= kLast; c++) folds[c] = simple_folding(c);
  std::vector<CaseFoldRange> ranges;
  for (uint32_t c = 0; c <= kLast; c++) {
    if (folds[c] == c) continue;
    ranges.push_back(range_at(folds, c));
    c = range_last(ranges.back());
  }
  size_t next = 0;
  for (uint32_t c = 0; c <= kLast; c++) {
    if (read_back(ranges, &next, c) != folds[c]) {
      fprintf(stderr, "name_table_tool: the ranges fold U+%04X wrongly\n", c);
      return false;
    }
  }
  fprintf(out,
          "// Unicode simple case folding as ranges, written by platform/name_table_tool.cc\n"
          "// from utf8proc %s (Unicode %s); not to be edited.\n"
          "#include \"platform/case_fold.h\"\n\n"
          "const CaseFoldRange CASE_FOLD_RANGES[] = {\n",
          utf8proc_version(), utf8proc_unicode_version());
  for (const CaseFoldRange& r : ranges)
    fprintf(out, "    {0x%04X, %u, %u, %d},\n", r.first, static_cast<unsigned>(r.count), static_cast<unsigned>(r.step), r.delta);
  fprintf(out, "};\n\nconst int CASE_FOLD_RANGE_COUNT = %zu;\n", ranges.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  bool (*write)(FILE*) = nullptr;
  if (argc == 3 && strcmp(argv[1], "code_page") == 0) write = write_code_pages;
  if (argc == 3 && strcmp(argv[1], "case_fold") == 0) write = write_case_folding;
  if (write == nullptr) {
    fprintf(stderr, "usage: name_table_tool code_page|case_fold <out.cc>\n");
    return 2;
  }
  FILE* out = fopen(argv[2], "w");
  if (out == nullptr) {
    perror(argv[2]);
    return 1;
  }
  const bool written = write(out);
  if (fclose(out) != 0 || !written) {
    remove(argv[2]);
    return 1;
  }
  return 0;
}
