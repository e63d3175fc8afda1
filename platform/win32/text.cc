// The text conversions and host paths of the Windows host layer (text.h).
#include "platform/win32/text.h"

#include <cstring>

#include "platform/names.h"
#include "platform/services.h"
#include "platform/win32/host.h"

std::wstring widen(const char* text, size_t length) {
  if (length == 0) return std::wstring();
  int count = win32.multi_byte_to_wide_char(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0);
  std::wstring out(static_cast<size_t>(count > 0 ? count : 0), L'\0');
  if (count > 0) win32.multi_byte_to_wide_char(CP_UTF8, 0, text, static_cast<int>(length), out.data(), count);
  return out;
}

std::wstring widen(const std::string& text) { return widen(text.data(), text.size()); }

std::string narrow(const wchar_t* text, size_t length) {
  if (length == 0) return std::string();
  int count = win32.wide_char_to_multi_byte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(count > 0 ? count : 0), '\0');
  if (count > 0)
    win32.wide_char_to_multi_byte(CP_UTF8, 0, text, static_cast<int>(length), out.data(), count, nullptr, nullptr);
  return out;
}

std::string narrow(const std::wstring& text) { return narrow(text.data(), text.size()); }

bool is_host_path(const char* path) { return path[0] == '\\' && path[1] == '\\'; }

std::wstring long_host_path(const std::wstring& path) {
  if (path.rfind(L"\\\\?\\", 0) == 0) return path;
  DWORD size = win32.get_full_path_name(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return std::wstring();
  std::wstring full(size, L'\0');
  DWORD got = win32.get_full_path_name(path.c_str(), size, full.data(), nullptr);
  if (got == 0 || got >= size) return std::wstring();
  full.resize(got);
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

namespace {

constexpr char LONG_PREFIX[] = "\\\\?\\";        // "\\?\"
constexpr size_t LONG_PREFIX_LENGTH = sizeof LONG_PREFIX - 1;
constexpr char UNC_PART[] = "UNC\\";              // behind the prefix, in any case
constexpr size_t UNC_PART_LENGTH = sizeof UNC_PART - 1;

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The length of the long form's prefix at `p` (of the `left` bytes there)
// and in *instead the text that takes its place in the plain form: "\\?\"
// before "C:" gives way to nothing, "\\?\UNC\" to "\\"; 0 where no such
// prefix stands.
size_t long_prefix_at(const char* p, size_t left, const char** instead) {
  if (left < LONG_PREFIX_LENGTH + 2 || memcmp(p, LONG_PREFIX, LONG_PREFIX_LENGTH) != 0) return 0;
  const char* rest = p + LONG_PREFIX_LENGTH;
  *instead = "";
  if (is_letter(rest[0]) && rest[1] == ':') return LONG_PREFIX_LENGTH;
  *instead = "\\\\";
  if (left < LONG_PREFIX_LENGTH + UNC_PART_LENGTH) return 0;
  for (size_t i = 0; i < UNC_PART_LENGTH; i++)
    if (dos_upper(rest[i]) != UNC_PART[i]) return 0;
  return LONG_PREFIX_LENGTH + UNC_PART_LENGTH;
}

}  // namespace

std::string plain_paths(const char* text, size_t count) {
  std::string shown;
  shown.reserve(count);
  for (size_t i = 0; i < count;) {
    const char* instead = "";
    size_t prefix = long_prefix_at(text + i, count - i, &instead);
    if (prefix == 0) {
      shown += text[i++];
      continue;
    }
    shown += instead;
    i += prefix;
  }
  return shown;
}

std::wstring host_folder_of(const std::wstring& path) {
  size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

bool same_name_but_case(const std::wstring& a, const std::wstring& b) {
  return win32.compare_string_ordinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()),
                                      TRUE) == CSTR_EQUAL;
}

size_t nfc_utf8(const char* name, size_t length, char* out, size_t size) {
  std::wstring wide = widen(name, length);
  int room = win32.normalize_string(NormalizationC, wide.data(), static_cast<int>(wide.size()), nullptr, 0);
  if (room <= 0) return 0;
  std::wstring nfc(static_cast<size_t>(room), L'\0');
  int got = win32.normalize_string(NormalizationC, wide.data(), static_cast<int>(wide.size()), nfc.data(), room);
  if (got <= 0) return 0;
  nfc.resize(static_cast<size_t>(got));
  std::string utf8 = narrow(nfc);
  if (utf8.size() > size || (utf8.size() == length && memcmp(utf8.data(), name, length) == 0)) return 0;
  memcpy(out, utf8.data(), utf8.size());
  return utf8.size();
}

std::string nfc_of(const std::string& name) {
  char nfc[NAME_RULE_NFC_SIZE];
  size_t length = name_rule_non_ascii(name.data(), name.size()) ? nfc_utf8(name.data(), name.size(), nfc, sizeof nfc) : 0;
  return length > 0 ? std::string(nfc, length) : name;
}
