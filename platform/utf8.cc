// UTF-8 decoding and encoding (utf8.h).
#include "platform/utf8.h"

#include <cstring>

namespace {

// The byte count a lead byte announces and the lowest code point that count
// may carry (lower is an overlong form); 0 for a byte that leads nothing.
struct Lead {
  size_t count;
  uint32_t lowest;
};

Lead lead_of(unsigned char c) {
  if (c < 0x80) return {1, 0};
  if (c >= 0xC0 && c <= 0xDF) return {2, 0x80};
  if (c >= 0xE0 && c <= 0xEF) return {3, 0x800};
  if (c >= 0xF0 && c <= 0xF7) return {4, 0x10000};
  return {0, 0};
}

bool surrogate(uint32_t code_point) { return code_point >= 0xD800 && code_point <= 0xDFFF; }

}  // namespace

size_t utf8_decode(const char* text, size_t length, uint32_t* code_point) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  const Lead lead = lead_of(p[0]);
  if (lead.count == 0 || lead.count > length) return 0;
  uint32_t value = lead.count == 1 ? p[0] : p[0] & (0x7F >> lead.count);
  for (size_t i = 1; i < lead.count; i++) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    value = value << 6 | (p[i] & 0x3F);
  }
  if (value < lead.lowest || value > UTF8_LAST_CODE_POINT || surrogate(value)) return 0;
  *code_point = value;
  return lead.count;
}

size_t utf8_encode(uint32_t code_point, char* out) {
  if (code_point > UTF8_LAST_CODE_POINT || surrogate(code_point)) return 0;
  if (code_point < 0x80) {
    out[0] = static_cast<char>(code_point);
    return 1;
  }
  const size_t count = code_point < 0x800 ? 2 : code_point < 0x10000 ? 3 : 4;
  static const unsigned char kLeadBits[] = {0, 0, 0xC0, 0xE0, 0xF0};
  for (size_t i = count - 1; i > 0; i--) {
    out[i] = static_cast<char>(0x80 | (code_point & 0x3F));
    code_point >>= 6;
  }
  out[0] = static_cast<char>(kLeadBits[count] | code_point);
  return count;
}

bool utf8_append(char* out, size_t size, size_t* at, const char* bytes, size_t count) {
  if (*at > size || count > size - *at) return false;
  memcpy(out + *at, bytes, count);
  *at += count;
  return true;
}
