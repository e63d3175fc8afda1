// Fuzz target for match_pattern: any bytes are split at the first zero byte
// into a text and a pattern (the pattern ends at the next zero byte).  The
// matcher must return 0 or 1, and when the pattern has few '*' runs its
// result is compared with the plain backtracking form of the rules, which is
// then cheap enough to run.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "select/select.h"

namespace {

constexpr int MAX_REFERENCE_RUNS = 4;        // '*' runs the reference is trusted with
constexpr long REFERENCE_BUDGET = 1000000;   // calls before the reference gives up

// ---------------------------------------------------------------- reference

long reference_calls;

// The rules applied literally: every candidate of a '*' run is tried by a
// recursive call, in increasing order.  0 match, 1 no match, -1 gave up.
int reference_match(const char* t, const char* p) {
  if (++reference_calls > REFERENCE_BUDGET) return -1;
  for (;;) {
    const char c = *p;
    if (c == '\0') return *t == '\0' ? 0 : 1;
    if (c == '*') {
      while (*p == '*' || *p == '?') ++p;
      if (*t == '\0') return *p == '\0' ? 0 : 1;
      for (const char* s = t;; ++s) {
        if (*s == *p || *s == '\0') {
          const int r = reference_match(s, p);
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
      ++t;
      ++p;
    } else if (c == '.') {
      if (*t == '.') ++t;
      ++p;
    } else {
      if (*t != c) return 1;
      ++t;
      ++p;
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

  const int result = match_pattern(text.c_str(), pattern.c_str());
  if (result != 0 && result != 1) {
    std::fprintf(stderr, "match_pattern gave %d\n", result);
    std::abort();
  }
  if (star_runs(pattern) <= MAX_REFERENCE_RUNS) {
    reference_calls = 0;
    const int expected = reference_match(text.c_str(), pattern.c_str());
    if (expected >= 0 && expected != result) {
      std::fprintf(stderr, "text \"%s\" pattern \"%s\": %d, rules give %d\n", text.c_str(),
                   pattern.c_str(), result, expected);
      std::abort();
    }
  }
  return 0;
}
