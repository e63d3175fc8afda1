// Host names for the console, as the dialogue's Host name line shows them;
// shared by the host layers that have names besides the DOS names.
#include "platform/host_names.h"

#if !defined(TWINLST_DOS)

#include <cstdio>
#include <cstring>

#include "platform/services.h"

namespace {

// Bytes of the printable UTF-8 character at `p`, 0 when the bytes there are
// a control character, a backslash or not valid UTF-8 (overlong forms,
// surrogates and C1 controls included).
size_t printable_length(const unsigned char* p) {
  unsigned char c = p[0];
  if (c < 0x80) return c >= 0x20 && c != 0x7F && c != '\\' ? 1 : 0;
  size_t length = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
  if (length == 0) return 0;
  for (size_t i = 1; i < length; i++)
    if (p[i] < 0x80 || p[i] > 0xBF) return 0;  // also stops at the ending zero
  if (c == 0xC2 && p[1] <= 0x9F) return 0;     // U+0080..U+009F: C1 controls
  if (c == 0xE0 && p[1] < 0xA0) return 0;      // overlong
  if (c == 0xED && p[1] > 0x9F) return 0;      // surrogates
  if (c == 0xF0 && p[1] < 0x90) return 0;      // overlong
  if (c == 0xF4 && p[1] > 0x8F) return 0;      // beyond U+10FFFF
  return length;
}

}  // namespace

// `text` made safe for the console into out (`size` bytes with its zero):
// printable UTF-8 as it stands, a backslash as "\\", every other byte as
// "\xNN".  Cut before the first piece that does not fit whole.
void console_safe(const char* text, char* out, size_t size) {
  size_t at = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0;) {
    char piece[8];
    size_t length = printable_length(p), taken = length;
    if (length > 0) {
      memcpy(piece, p, length);
    } else {
      taken = 1;
      length = static_cast<size_t>(*p == '\\' ? snprintf(piece, sizeof piece, "\\\\")
                                              : snprintf(piece, sizeof piece, "\\x%02X", *p));
    }
    if (at + length >= size) break;
    memcpy(out + at, piece, length);
    at += length;
    p += taken;
  }
  out[at] = 0;
}

// The host path of `host_name` below the folders named `folders` (host
// names, from the drive's root down), each name made safe for the
// console and joined by '/', into out (`size` bytes with its zero).  When it
// does not fit, its leading folders give way to ".../"; a name that does not
// fit alone is cut as console_safe cuts it.
void host_path_safe(const std::vector<std::string>& folders, const char* host_name, char* out, size_t size) {
  char piece[DOS_HOST_NAME_SIZE];
  std::vector<std::string> pieces;
  for (const std::string& folder : folders) {
    console_safe(folder.c_str(), piece, sizeof piece);
    pieces.emplace_back(piece);
  }
  console_safe(host_name, piece, sizeof piece);
  std::string tail = piece;
  size_t first = pieces.size();  // pieces from here on are in `tail`
  while (first > 0 && pieces[first - 1].size() + 1 + tail.size() + (first > 1 ? 4 : 0) < size)
    tail = pieces[--first] + "/" + tail;
  if (first > 0) tail = ".../" + tail;
  if (tail.size() < size) {
    memcpy(out, tail.c_str(), tail.size() + 1);
    return;
  }
  console_safe(host_name, out, size);
}

#endif
