// Fuzz target for match_pattern and match_host_pattern: any bytes are split
// at the first zero byte into a text and a pattern (the pattern ends at the
// next zero byte).  Each matcher must return 0 or 1, and when the pattern
// has few '*' runs its result is compared with the plain backtracking form
// of the rules, which is then cheap enough to run.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/case_fold.h"
#include "select/select.h"

namespace {

constexpr int MAX_REFERENCE_RUNS = 4;        // '*' runs the reference is trusted with
constexpr long REFERENCE_BUDGET = 1000000;   // calls before the reference gives up

// ---------------------------------------------------------------- reference

long reference_calls;

// Bytes of one character: one, or for a host text a well-formed UTF-8
// character (decoded here the long way: its code point must need exactly
// its length, and be no surrogate and at most U+10FFFF), into *code.
int character(const char* t, bool host, long* code) {
  const unsigned char* u = reinterpret_cast<const unsigned char*>(t);
  *code = -1 - u[0];  // a byte alone: no code point
  if (!host) return 1;
  const int length = (u[0] & 0xE0) == 0xC0 ? 2 : (u[0] & 0xF0) == 0xE0 ? 3 : (u[0] & 0xF8) == 0xF0 ? 4 : 1;
  if (length == 1) {
    if (u[0] < 0x80) *code = u[0];
    return 1;
  }
  long value = u[0] & (0x7F >> length);
  for (int i = 1; i < length; i++) {
    if ((u[i] & 0xC0) != 0x80) return 1;
    value = value << 6 | (u[i] & 0x3F);
  }
  const long least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < least[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 1;
  *code = value;
  return length;
}

int question_length(const char* t, bool host) {
  long code;
  return character(t, host, &code);
}

// A text character against a pattern character: bytes exactly, or for a
// host text code points by simple case folding, a byte that begins no
// character only against the same byte.
bool same(const char* t, const char* p, bool host) {
  if (!host) return *t == *p;
  if (*t == '\0') return false;
  long a, b;
  character(t, host, &a);
  character(p, host, &b);
  if (a < 0 || b < 0) return a == b;
  return case_fold_code_point(static_cast<uint32_t>(a)) == case_fold_code_point(static_cast<uint32_t>(b));
}

// The rules applied literally: every candidate of a '*' run is tried by a
// recursive call, in increasing order.  0 match, 1 no match, -1 gave up.
int reference_match(const char* t, const char* p, bool host) {
  if (++reference_calls > REFERENCE_BUDGET) return -1;
  for (;;) {
    const char c = *p;
    if (c == '\0') return *t == '\0' ? 0 : 1;
    if (c == '*') {
      while (*p == '*' || *p == '?') ++p;
      if (*t == '\0') return *p == '\0' ? 0 : 1;
      for (const char* s = t;; s += question_length(s, host)) {
        if (*s == '\0' || same(s, p, host)) {
          const int r = reference_match(s, p, host);
          if (r <= 0) return r;
        }
        if (*s == '\0') return 1;
      }
    }
    if (c == '?') {
      if (*t == '\0') {
        while (*p == '?' || *p == '*') ++p;
        return *p == '\0' ? 0 : 1;
      }
      t += question_length(t, host);
      ++p;
    } else if (c == '.') {
      if (*t == '.') ++t;
      ++p;
    } else {
      if (!same(t, p, host)) return 1;
      t += question_length(t, host);
      p += question_length(p, host);
    }
  }
}

int star_runs(const std::string& pattern) {
  int runs = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '*' && (i == 0 || (pattern[i - 1] != '*' && pattern[i - 1] != '?'))) ++runs;
  }
  return runs;
}

}  // namespace

// ---------------------------------------------------------------- target

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  const char* split = static_cast<const char*>(std::memchr(bytes, '\0', size));
  const size_t text_len = split ? static_cast<size_t>(split - bytes) : size;
  const std::string text(bytes, text_len);
  std::string pattern;
  if (split) pattern.assign(split + 1, size - text_len - 1);
  pattern = pattern.c_str();  // up to the next zero byte

  for (const bool host : {false, true}) {
    const int result = (host ? match_host_pattern : match_pattern)(text.c_str(), pattern.c_str());
    if (result != 0 && result != 1) {
      std::fprintf(stderr, "match%s_pattern gave %d\n", host ? "_host" : "", result);
      std::abort();
    }
    if (star_runs(pattern) <= MAX_REFERENCE_RUNS) {
      reference_calls = 0;
      const int expected = reference_match(text.c_str(), pattern.c_str(), host);
      if (expected >= 0 && expected != result) {
        std::fprintf(stderr, "%s text \"%s\" pattern \"%s\": %d, rules give %d\n", host ? "host" : "DOS",
                     text.c_str(), pattern.c_str(), result, expected);
        std::abort();
      }
    }
  }
  return 0;
}
