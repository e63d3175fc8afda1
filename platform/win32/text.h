// The text of the Windows host layer: host names are UTF-16 on Windows and
// UTF-8 in the DOS view (the name rule hashes the UTF-8 bytes, as on
// Linux), and host paths are kept in the long form, "\\?\C:\..." or
// "\\?\UNC\server\share\...", so that no path limit of Windows applies and
// no name is reinterpreted; a folder's host path always ends in a
// backslash.
#pragma once

#include <cstddef>
#include <string>

// UTF-8 to UTF-16 and back; an invalid sequence becomes U+FFFD.  "" when
// Windows cannot convert the text.
std::wstring widen(const char* text, size_t length);
std::wstring widen(const std::string& text);
std::string narrow(const wchar_t* text, size_t length);
std::string narrow(const std::wstring& text);

// True when `path` (UTF-8) is a host path: it begins with two backslashes
// (the long form "\\?\..."), which no DOS path does.
bool is_host_path(const char* path);

// A host path in the long form: "C:\X" becomes "\\?\C:\X", "\\server\s"
// becomes "\\?\UNC\server\s"; a path in the long form stays.  The path is
// made full first.  "" when Windows cannot make it full.
std::wstring long_host_path(const std::wstring& path);

// `text` (UTF-8) as the user reads it: each host path in the long form
// shown as Windows shows it, "\\?\C:\X" as "C:\X" and "\\?\UNC\server\s"
// (the letters UNC in any case) as "\\server\s"; a long form with no
// other form ("\\?\Volume{...}") stays as it is.
std::string plain_paths(const char* text, size_t count);

// The folder part of a host file path, with its trailing backslash; ""
// when the path holds no backslash.
std::wstring host_folder_of(const std::wstring& path);

// True when the two UTF-16 names are equal but for the case of letters.
bool same_name_but_case(const std::wstring& a, const std::wstring& b);

// The NFC form of a UTF-8 host name as the name rule takes it (names.h,
// NameNfcForm), made by Windows (NormalizeString): its length in `out`, 0
// when the name is its own NFC form, does not fit `size` or Windows cannot
// make it.
size_t nfc_utf8(const char* name, size_t length, char* out, size_t size);

// The NFC form of a UTF-8 host name; the name itself when it is its own.
std::string nfc_of(const std::string& name);
