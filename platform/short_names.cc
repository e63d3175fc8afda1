// FAT short names (short_names.h): the basis of a long name, and the short
// names a file system may have given it.
#include "platform/short_names.h"

#include <cstdint>
#include <cstring>

#include "platform/utf8.h"

namespace {

constexpr size_t BASIS_LENGTH = SHORT_BASIS_SIZE - 1;
constexpr size_t EXTENSION_LENGTH = SHORT_EXTENSION_SIZE - 1;
constexpr size_t HEX_DIGITS = 4;  // of the form after ~4

// The bytes DOS refuses in a name (the dot, which separates, aside): the
// control bytes and these.
constexpr char REFUSED_BYTES[] = "\"*+,/:;<=>?[\\]|";
struct RefusedTable {
  bool of[128];
  constexpr RefusedTable() : of() {
    for (int c = 0; c < 0x20; c++) of[c] = true;
    for (const char* p = REFUSED_BYTES; *p != 0; p++) of[static_cast<unsigned char>(*p)] = true;
  }
};
constexpr RefusedTable REFUSED;

// A byte DOS refuses in a name.
bool refused(unsigned char c) { return c < 0x80 && REFUSED.of[c]; }

// A field (the basis or the extension) being filled.
struct Field {
  char* bytes;
  size_t room;
  size_t used;
};

// Puts `c` into the field; a byte beyond its room is cut off, and the
// name is no longer its own short name.
void put(Field* field, char c, bool* own_name) {
  if (field->used < field->room)
    field->bytes[field->used++] = c;
  else
    *own_name = false;
}

// The next character of `text` (`length` bytes left) into the field as a
// FAT file system makes it; its byte count in `text`.
size_t take_character(const char* text, size_t length, const CodePage* page, const unsigned char* upper,
                      Field* field, bool* own_name) {
  uint32_t code_point = 0;
  const size_t taken = utf8_decode(text, length, &code_point);
  if (taken == 0) {  // no UTF-8: no character of the code page either
    *own_name = false;
    put(field, '_', own_name);
    return 1;
  }
  if (code_point == ' ' || code_point == '.') {
    *own_name = false;
    return taken;
  }
  const int byte = code_page_byte(page, code_point);
  if (byte < 0 || refused(static_cast<unsigned char>(byte))) {
    *own_name = false;
    put(field, '_', own_name);
    if (code_point > 0xFFFF) put(field, '_', own_name);  // two units of UTF-16
    return taken;
  }
  put(field, static_cast<char>(code_page_upper(static_cast<unsigned char>(byte), upper)), own_name);
  return taken;
}

// Once the field is full and the name is no longer its own short name, no
// character behind changes either: the rest is not read.
void take_field(const char* text, size_t length, const CodePage* page, const unsigned char* upper, Field* field,
                bool* own_name) {
  for (size_t i = 0; i < length && (field->used < field->room || *own_name);)
    i += take_character(text + i, length - i, page, upper, field, own_name);
  field->bytes[field->used] = 0;
}

// The length of `text` up to `limit` bytes.
size_t length_within(const char* text, size_t limit) {
  size_t length = 0;
  while (length < limit && text[length] != 0) length++;
  return length;
}

bool hex_digits(const char* text, size_t count) {
  for (size_t i = 0; i < count; i++)
    if (!((text[i] >= '0' && text[i] <= '9') || (text[i] >= 'A' && text[i] <= 'F'))) return false;
  return true;
}

// Where the short name's `~N` begins in its stem (`stem` bytes), or
// `stem` when it ends in none: '~' and a number from 1, no leading zero.
size_t tail_at(const char* short_name, size_t stem) {
  size_t tilde = stem;
  while (tilde > 0 && short_name[tilde - 1] >= '0' && short_name[tilde - 1] <= '9') tilde--;
  if (tilde == stem || tilde == 0 || short_name[tilde - 1] != '~' || short_name[tilde] == '0') return stem;
  return tilde - 1;
}

}  // namespace

bool short_name_basis(const char* name, size_t length, const CodePage* page, const unsigned char* upper,
                      ShortBasis* out) {
  if (page == nullptr) return false;
  while (length > 0 && name[length - 1] == '.') length--;
  size_t start = 0;
  while (start < length && (name[start] == '.' || name[start] == ' ')) start++;
  if (start == length) return false;
  size_t last_dot = length;
  for (size_t i = start; i < length; i++)
    if (name[i] == '.') last_dot = i;

  ShortBasis made = {};
  made.own_name = start == 0;
  Field basis = {made.basis, BASIS_LENGTH, 0}, extension = {made.extension, EXTENSION_LENGTH, 0};
  if (upper == nullptr) upper = page->upper;
  take_field(name + start, last_dot - start, page, upper, &basis, &made.own_name);
  if (last_dot < length) take_field(name + last_dot + 1, length - last_dot - 1, page, upper, &extension, &made.own_name);
  *out = made;
  return true;
}

bool short_name_tail_form_of(const char* short_name, const char* basis, const char* extension) {
  const char* dot = strchr(short_name, '.');
  const size_t stem = dot != nullptr ? static_cast<size_t>(dot - short_name) : strlen(short_name);
  const char* short_extension = dot != nullptr ? dot + 1 : "";
  const size_t basis_length = length_within(basis, BASIS_LENGTH);
  const size_t extension_length = length_within(extension, EXTENSION_LENGTH);
  if (stem > BASIS_LENGTH || basis_length == 0 || (dot != nullptr && *short_extension == 0)) return false;
  if (strlen(short_extension) != extension_length || memcmp(short_extension, extension, extension_length) != 0)
    return false;
  const size_t tilde = tail_at(short_name, stem);
  if (tilde == stem) return false;
  // BASIS~N: the basis cut so that the tail fits.
  const size_t kept = basis_length < BASIS_LENGTH - (stem - tilde) ? basis_length : BASIS_LENGTH - (stem - tilde);
  if (tilde == kept && memcmp(short_name, basis, kept) == 0) return true;
  // B1234~N or BA1234~N: one or two bytes of the basis and four hex digits.
  for (size_t prefix = 1; prefix <= 2 && prefix <= basis_length; prefix++)
    if (tilde == prefix + HEX_DIGITS && memcmp(short_name, basis, prefix) == 0 && hex_digits(short_name + prefix, HEX_DIGITS))
      return true;
  return false;
}

bool short_name_has_tail(const char* short_name) {
  const char* dot = strchr(short_name, '.');
  const size_t stem = dot != nullptr ? static_cast<size_t>(dot - short_name) : strlen(short_name);
  const size_t tilde = tail_at(short_name, stem);
  return tilde != stem && tilde > 0;
}

bool short_name_may_be(const char* short_name, const char* name, size_t length, const CodePage* page,
                       const unsigned char* upper) {
  ShortBasis made;
  if (!short_name_basis(name, length, page, upper, &made)) return false;
  if (!made.own_name) return short_name_tail_form_of(short_name, made.basis, made.extension);
  const size_t basis_length = strlen(made.basis);
  if (strncmp(short_name, made.basis, basis_length) != 0) return false;
  const char* rest = short_name + basis_length;
  return made.extension[0] == 0 ? *rest == 0 : *rest == '.' && strcmp(rest + 1, made.extension) == 0;
}
