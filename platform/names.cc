// The name rule (names.h): 8.3 names as they stand, aliases for the rest.
#include "platform/names.h"

#include <cstdint>
#include <cstring>

#include "platform/case_fold.h"
#include "platform/fnv.h"

namespace {

// What a byte is in a name: its upper-case form in a valid 8.3 name, or 0
// when no 8.3 name holds it (the dot, which separates, is its own form).
struct NameBytes {
  unsigned char form[256];
  constexpr NameBytes() : form() {
    for (int c = 'A'; c <= 'Z'; c++) form[c] = form[c - 'A' + 'a'] = static_cast<unsigned char>(c);
    for (int c = '0'; c <= '9'; c++) form[c] = static_cast<unsigned char>(c);
    for (const char* p = "!#$%&'()-@^_`{}~."; *p != 0; p++) form[static_cast<unsigned char>(*p)] = static_cast<unsigned char>(*p);
  }
};
constexpr NameBytes name_bytes;

}  // namespace

bool name_rule_as_83(const char* name, size_t length, char* out) {
  if (length == 0 || length > 12) return false;
  size_t base = 0, ext = 0;
  bool dot = false;
  for (size_t i = 0; i < length; i++) {
    unsigned char c = name_bytes.form[static_cast<unsigned char>(name[i])];
    if (c == '.') {
      if (dot || base == 0) return false;
      dot = true;
    } else if (c == 0) {
      return false;
    } else if (dot) {
      if (++ext > 3) return false;
    } else if (++base > 8) {
      return false;
    }
    out[i] = static_cast<char>(c);
  }
  if (dot && ext == 0) return false;
  out[length] = 0;
  return true;
}

namespace {

constexpr int HASH_SHIFT = 64 - 35;  // the alias takes the hash's top 35 bits
constexpr char BASE32_DIGITS[] = "0123456789ABCDEFGHIJKLMNOPQRSTUV";

char alias_char(char byte) {
  unsigned char c = name_bytes.form[static_cast<unsigned char>(byte)];
  return c != 0 && c != '.' ? static_cast<char>(c) : '_';
}

}  // namespace

void name_rule_alias(const char* name, size_t length, char* out) {
  const uint64_t bits = fnv1a64(FNV64_OFFSET, name, length) >> HASH_SHIFT;
  const char* end = name + length;
  const char* start = name;
  while (start < end && *start == '.') start++;
  const char* last_dot = nullptr;
  for (const char* p = start; p < end; p++)
    if (*p == '.') last_dot = p;
  size_t at = 0;
  out[at++] = start < end ? alias_char(*start) : '_';
  for (int digit = 6; digit >= 0; digit--) out[at++] = BASE32_DIGITS[(bits >> (5 * digit)) & 31];
  if (last_dot != nullptr && last_dot + 1 < end) {
    out[at++] = '.';
    for (const char* p = last_dot + 1; p < end && p < last_dot + 4; p++) out[at++] = alias_char(*p);
  }
  out[at] = 0;
}

bool name_rule_non_ascii(const char* name, size_t length) {
  for (size_t i = 0; i < length; i++)
    if (static_cast<unsigned char>(name[i]) > 0x7F) return true;
  return false;
}

void name_rule_alias_nfc(const char* name, size_t length, NameNfcForm nfc, char* out) {
  char folded[NAME_RULE_NFC_SIZE];
  size_t folded_length = 0;
  if (case_fold_utf8(name, length, folded, sizeof folded, &folded_length)) {
    name = folded;
    length = folded_length;
  }
  char form[NAME_RULE_NFC_SIZE];
  size_t form_length = nfc != nullptr && name_rule_non_ascii(name, length) ? nfc(name, length, form, sizeof form) : 0;
  if (form_length > 0)
    name_rule_alias(form, form_length, out);
  else
    name_rule_alias(name, length, out);
}

bool name_rule_dos_name(const char* name, size_t length, char* out, NameNfcForm nfc) {
  if (name_rule_as_83(name, length, out)) return true;
  name_rule_alias_nfc(name, length, nfc, out);
  return false;
}

bool name_rule_is_83(const char* text) {
  char out[NAME_RULE_83_SIZE];
  size_t length = strlen(text);
  return name_rule_as_83(text, length, out) && memcmp(out, text, length) == 0;
}

bool name_rule_expand(const char* pattern, char* out) {
  memset(out, ' ', NAME_RULE_FIELDS);
  int at = 0, field_end = 8;
  bool dot = false;
  for (const char* p = pattern; *p != 0; p++) {
    if (*p == '.') {
      if (dot) return false;
      dot = true;
      at = 8;
      field_end = NAME_RULE_FIELDS;
      continue;
    }
    if (*p == '*') {
      while (at < field_end) out[at++] = '?';
      continue;
    }
    if (at >= field_end) return false;
    out[at++] = *p;
  }
  return pattern[0] != 0 && pattern[0] != '.';
}

bool name_rule_fits(const char* pattern, const char* dos) {
  char fields[NAME_RULE_FIELDS];
  memset(fields, ' ', NAME_RULE_FIELDS);
  const char* dot = strchr(dos, '.');
  size_t base = dot ? static_cast<size_t>(dot - dos) : strlen(dos);
  memcpy(fields, dos, base < 8 ? base : 8);
  if (dot) {
    size_t ext = strlen(dot + 1);
    memcpy(fields + 8, dot + 1, ext < 3 ? ext : 3);
  }
  for (int i = 0; i < NAME_RULE_FIELDS; i++)
    if (pattern[i] != '?' && pattern[i] != fields[i]) return false;
  return true;
}

bool name_rule_takes_all(const char* pattern) {
  for (int i = 0; i < NAME_RULE_FIELDS; i++)
    if (pattern[i] != '?') return false;
  return true;
}
