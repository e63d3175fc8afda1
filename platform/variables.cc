// The program's environment variables (variables.h).
#include "platform/variables.h"

#if !defined(TWINLST_DOS)

#include <cstdio>
#include <cstring>

#include "platform/services.h"

namespace {

constexpr char PREFIX[] = "TWINLST_";
constexpr size_t PREFIX_LENGTH = sizeof PREFIX - 1;
constexpr char LIST_FILE[] = "TWINLST_LIST_FILE";
constexpr char DRIVE[] = "TWINLST_DRIVE_";  // and one letter, A to Z

// True when the `length` bytes of `name` are `text`'s first `length`,
// compared exactly or (`blind_to_case`) with a..z taken as A..Z.
bool same_text(const char* name, const char* text, size_t length, bool blind_to_case) {
  for (size_t i = 0; i < length; i++) {
    if (text[i] == 0) return false;
    const char c = blind_to_case ? dos_upper(name[i]) : name[i];
    if (c != text[i]) return false;
  }
  return true;
}

}  // namespace

bool variable_unknown(const char* name, size_t length, bool blind_to_case) {
  if (length < PREFIX_LENGTH || !same_text(name, PREFIX, PREFIX_LENGTH, true)) return false;
  if (length == sizeof LIST_FILE - 1 && same_text(name, LIST_FILE, length, blind_to_case)) return false;
  const size_t drive_length = sizeof DRIVE - 1;
  if (length == drive_length + 1 && same_text(name, DRIVE, drive_length, blind_to_case)) {
    const char letter = blind_to_case ? dos_upper(name[drive_length]) : name[drive_length];
    if (letter >= 'A' && letter <= 'Z') return false;
  }
  return true;
}

void unknown_variable_notice(const char* name, size_t length, char* out, size_t size) {
  std::snprintf(out, size, "twinlst: %.*s is ignored: the variables are TWINLST_DRIVE_A to TWINLST_DRIVE_Z "
                "and TWINLST_LIST_FILE", static_cast<int>(length < 256 ? length : 256), name);
}

#endif
