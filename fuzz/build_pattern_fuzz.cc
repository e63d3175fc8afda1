// Fuzz target for build_full_pattern: the first byte chooses the size of the
// output buffer (0..80), the rest up to the first zero byte is the name.
// The buffer is a heap block of exactly that size, so that a write past it
// is caught.  The pattern must be NUL-terminated within the buffer, have the
// shape drive ':' directory '\' name '.' extension, hold no lower-case letter
// and no forward slash, and be the same as the one built with room to spare
// whenever it fits.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "driver/driver.h"

namespace {

constexpr int MAX_OUT_SIZE = 80;  // largest buffer size tried
constexpr size_t GROWTH = 7;      // a pattern adds at most "?:", "*\\", "*" and ".*" to its name

void check(bool ok) {
  if (!ok) std::abort();
}

// The shape every built pattern has.
void check_shape(const char* pattern) {
  check(pattern[0] != 0 && pattern[1] == ':');
  const char* last_backslash = std::strrchr(pattern, '\\');
  check(last_backslash != nullptr);
  check(std::strchr(last_backslash, '.') != nullptr);
  for (const char* p = pattern; *p; p++) {
    check(!(*p >= 'a' && *p <= 'z'));
    check(*p != '/');
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  int out_size = data[0] % (MAX_OUT_SIZE + 1);
  std::string name(reinterpret_cast<const char*>(data + 1), size - 1);
  name.resize(std::strlen(name.c_str()));  // a name ends at its first zero byte

  // With room to spare it always fits.
  std::string roomy(name.size() + GROWTH + 1, '#');
  int full_length = build_full_pattern(name.c_str(), roomy.data(), static_cast<int>(roomy.size()));
  check(full_length >= 0 && full_length <= static_cast<int>(name.size() + GROWTH));
  check(std::strlen(roomy.c_str()) == static_cast<size_t>(full_length));
  check_shape(roomy.c_str());

  char* out = static_cast<char*>(std::malloc(out_size > 0 ? out_size : 1));
  check(out != nullptr);
  out[0] = '#';
  int length = build_full_pattern(name.c_str(), out, out_size);
  if (full_length < out_size) {
    check(length == full_length);
    check(std::strcmp(out, roomy.c_str()) == 0);
  } else {
    check(length == -1);
    check(out_size == 0 ? out[0] == '#' : out[0] == 0);
  }
  std::free(out);
  return 0;
}
