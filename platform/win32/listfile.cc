// The list file on Windows: the program file of this program, of any build,
// that TWINLST_LIST_FILE names, whose list area the run uses in place of the
// one in its own program file.  Its lock and its place among the program
// files are program.cc's.
#include "platform/win32/listfile.h"

#include <string>

#include "platform/services.h"
#include "platform/win32/host.h"
#include "platform/win32/text.h"

namespace {
std::string list_path;  // UTF-8 host path, "" when the list is in the program file itself

// The value of TWINLST_LIST_FILE, "" when it is unset or empty.
std::wstring list_variable() {
  const wchar_t* name = L"TWINLST_LIST_FILE";
  DWORD size = win32.get_environment_variable(name, nullptr, 0);
  if (size == 0) return L"";
  std::wstring value(size, L'\0');
  DWORD got = win32.get_environment_variable(name, value.data(), size);
  value.resize(got < size ? got : 0);
  return value;
}

// The path of the file `path` names as the file system resolves it (links
// followed), in the long form; "" when it cannot be opened.
std::wstring final_path(const std::wstring& path) {
  HANDLE h = win32.create_file(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return L"";
  std::wstring final(32768, L'\0');
  DWORD length = win32.get_final_path_name(h, final.data(), static_cast<DWORD>(final.size()), VOLUME_NAME_DOS);
  win32.close_handle(h);
  if (length == 0 || length >= final.size()) return L"";
  final.resize(length);
  return long_host_path(final);
}
}  // namespace

// A path that does not resolve (no such file) is kept as given, made full,
// for the core to refuse with its reason; one Windows cannot make full is
// kept as "\\?\", which names no file the core can read.  The Windows
// program inside the file of the DOS program (TWINLST_AREA_IN_FILE) uses
// the DOS program's list area, which lies in its own program file: without
// the variable, that file is its list file.
void list_file_init([[maybe_unused]] const char* program_path) {
  list_path.clear();
  const std::wstring value = list_variable();
#if defined(TWINLST_AREA_IN_FILE)
  if (value.empty()) list_path = program_path;
#endif
  if (value.empty()) return;
  const std::wstring full = long_host_path(value);
  const std::wstring final = full.empty() ? L"" : final_path(full);
  list_path = narrow(!final.empty() ? final : !full.empty() ? full : L"\\\\?\\");
}

void list_file_forget() { list_path.clear(); }

const char* dos_list_file() { return list_path.c_str(); }
