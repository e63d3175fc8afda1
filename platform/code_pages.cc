// DOS code pages (code_pages.h): lookups over the generated table.
#include "platform/code_pages.h"

#include "platform/utf8.h"

const CodePage* code_page_find(int number) {
  for (int i = 0; i < CODE_PAGE_COUNT; i++)
    if (CODE_PAGES[i].number == number) return &CODE_PAGES[i];
  return nullptr;
}

int code_page_byte(const CodePage* page, uint32_t code_point) {
  if (page == nullptr) return -1;
  if (code_point < CODE_PAGE_FIRST_HIGH) return static_cast<int>(code_point);  // 0 too, which marks no byte
  for (int i = 0; i < CODE_PAGE_HIGH_BYTES; i++)
    if (page->characters[i] == code_point) return CODE_PAGE_FIRST_HIGH + i;
  return -1;
}

bool code_page_from_utf8(const CodePage* page, const char* name, size_t length, char* out, size_t size,
                         size_t* written) {
  if (page == nullptr) return false;
  size_t at = 0;
  for (size_t i = 0; i < length;) {
    uint32_t code_point = 0;
    const size_t taken = utf8_decode(name + i, length - i, &code_point);
    const int byte = taken > 0 ? code_page_byte(page, code_point) : -1;
    const char c = static_cast<char>(byte);
    if (byte < 0 || !utf8_append(out, size, &at, &c, 1)) return false;
    i += taken;
  }
  *written = at;
  return true;
}

bool code_page_to_utf8(const CodePage* page, const char* bytes, size_t length, char* out, size_t size,
                       size_t* written) {
  if (page == nullptr) return false;
  size_t at = 0;
  for (size_t i = 0; i < length; i++) {
    const unsigned char byte = static_cast<unsigned char>(bytes[i]);
    const uint32_t code_point = byte < CODE_PAGE_FIRST_HIGH ? byte : page->characters[byte - CODE_PAGE_FIRST_HIGH];
    char encoded[UTF8_MAX_BYTES];
    if (byte >= CODE_PAGE_FIRST_HIGH && code_point == 0) return false;
    if (!utf8_append(out, size, &at, encoded, utf8_encode(code_point, encoded))) return false;
  }
  *written = at;
  return true;
}

unsigned char code_page_upper(unsigned char byte, const unsigned char* upper) {
  if (byte >= 'a' && byte <= 'z') return static_cast<unsigned char>(byte - 'a' + 'A');
  if (byte >= CODE_PAGE_FIRST_HIGH && upper != nullptr) return upper[byte - CODE_PAGE_FIRST_HIGH];
  return byte;
}
