// The Windows layer tests' fixture (layer_fixture.h).
#include "tests/windows/layer_fixture.h"

#include <cstdio>

#include "namelist/namelist.h"

namespace win32_test {

namespace {

void remove_tree(const std::wstring& path) {
  DWORD a = GetFileAttributesW(path.c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return;
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL | (a & FILE_ATTRIBUTE_DIRECTORY));
  if (!(a & FILE_ATTRIBUTE_DIRECTORY) || (a & FILE_ATTRIBUTE_REPARSE_POINT)) {
    if (!DeleteFileW(path.c_str())) RemoveDirectoryW(path.c_str());
    return;
  }
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = data.cFileName;
      if (name != L"." && name != L"..") remove_tree(path + L"\\" + name);
    } while (FindNextFileW(find, &data));
    FindClose(find);
  }
  RemoveDirectoryW(path.c_str());
}

// True when the folder of `path` lists an entry of its name (a link too,
// which Windows' other calls take for what it leads to).
bool listed(const std::wstring& path) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(path.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  FindClose(find);
  return true;
}

// Starts the Unix program `program` with the command line `command` in the
// folder `folder`, as Wine starts one (in that folder's Unix folder);
// false where none can be started (Windows itself).  Wine hands back no
// process to wait for.
bool start_unix(const wchar_t* program, const std::string& command, const std::wstring& folder) {
  std::wstring line = widen(command);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program, line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.substr(4).c_str(), &startup,
                      &process))
    return false;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

// Waits until `done` holds, five seconds at most; whether it does.
template <typename Done>
bool wait_for(Done done) {
  for (int tries = 0; tries < 500; tries++, Sleep(10))
    if (done()) return true;
  return false;
}

}  // namespace

void unset_drive_variables() {
  for (char letter = 'A'; letter <= 'Z'; letter++) {
    std::wstring name = L"TWINLST_DRIVE_";
    name += static_cast<wchar_t>(letter);
    SetEnvironmentVariableW(name.c_str(), nullptr);
  }
}

void Layer::SetUp() {
  win32_reset();
  attach_list_area();
  layer_forget();
  unset_drive_variables();
  SetEnvironmentVariableW(L"TWINLST_LIST_FILE", nullptr);
  wchar_t temp[MAX_PATH + 1];
  DWORD length = GetTempPathW(MAX_PATH + 1, temp);
  ASSERT_GT(length, 0u);
  static unsigned counter = 0;
  wchar_t name[64];
  std::swprintf(name, 64, L"twinlst-w32-%lu-%u", GetCurrentProcessId(), ++counter);
  root_ = long_host_path(std::wstring(temp) + name);
  ASSERT_FALSE(root_.empty());
  ASSERT_TRUE(CreateDirectoryW(root_.c_str(), nullptr)) << narrow(root_);
  DWORD size = GetCurrentDirectoryW(0, nullptr);
  old_cwd_.assign(size, L'\0');
  old_cwd_.resize(GetCurrentDirectoryW(size, old_cwd_.data()));
}

void Layer::TearDown() {
  win32_reset();
  attach_list_area();  // memory a test grew the list into given back
  layer_forget();
  unset_drive_variables();
  SetCurrentDirectoryW(old_cwd_.c_str());
  // Windows cannot remove a Unix link under Wine (its delete follows it):
  // the Unix side removes the folder then.
  const std::wstring parent = host_folder_of(root_);
  if (made_unix_links_ && start_unix(L"Z:\\bin\\rm", "rm -rf " + narrow(root_.substr(parent.size())), parent))
    wait_for([&] { return !listed(root_); });
  remove_tree(root_);
}

std::wstring Layer::at(const std::string& rel) const {
  std::wstring path = root_;
  if (!rel.empty()) path += L"\\" + widen(rel);
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  return path;
}

void Layer::make_dir(const std::string& rel) {
  for (size_t slash = rel.find('/'); slash != std::string::npos; slash = rel.find('/', slash + 1))
    if (!exists(rel.substr(0, slash))) make_dir(rel.substr(0, slash));
  ASSERT_TRUE(CreateDirectoryW(at(rel).c_str(), nullptr)) << rel;
}

void Layer::make_file(const std::string& rel, const std::string& bytes) {
  HANDLE h = CreateFileW(at(rel).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << rel;
  DWORD written = 0;
  WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(h);
  ASSERT_EQ(written, bytes.size()) << rel;
}

std::string Layer::read_file(const std::string& rel) const {
  HANDLE h = CreateFileW(at(rel).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "(none)";
  std::string bytes;
  char buf[4096];
  DWORD got = 0;
  while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0) bytes.append(buf, got);
  CloseHandle(h);
  return bytes;
}

bool Layer::make_unix_link(const std::string& rel, const std::string& target) {
  const size_t slash = rel.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : rel.substr(0, slash);
  const std::string name = slash == std::string::npos ? rel : rel.substr(slash + 1);
  if (!start_unix(L"Z:\\bin\\ln", "ln -s " + target + " " + name, at(folder))) return false;
  made_unix_links_ = true;
  return wait_for([&] { return listed(at(rel)); });
}

bool Layer::exists(const std::string& rel) const { return attributes(rel) != INVALID_FILE_ATTRIBUTES; }

DWORD Layer::attributes(const std::string& rel) const { return GetFileAttributesW(at(rel).c_str()); }

void Layer::map(char letter, const std::string& rel) {
  std::wstring name = L"TWINLST_DRIVE_";
  name += static_cast<wchar_t>(letter);
  std::wstring path = at(rel).substr(4);  // as a user writes it: without the long form's prefix
  SetEnvironmentVariableW(name.c_str(), path.c_str());
}

void Layer::work_in(const std::string& rel) { ASSERT_TRUE(SetCurrentDirectoryW(at(rel).substr(4).c_str())) << rel; }

void Layer::start_on_c() {
  map('C', "");
  work_in("");
  ASSERT_EQ(dos_init(), 0);
  tell_temporary_path();
}

void Layer::tell_temporary_path() {
  tell_temporary_paths();
}

std::vector<std::string> Layer::names(const char* pattern, uint16_t mask, unsigned need) {
  std::vector<std::string> out;
  DosFind f;
  for (int r = dos_find_first(pattern, mask, &f, need); r == 0; r = dos_find_next(&f)) out.push_back(f.name);
  return out;
}

std::string Layer::current_directory() {
  char buf[DOS_PATH_SIZE];
  return dos_current_directory(buf) == 0 ? buf : "(failed)";
}

}  // namespace win32_test
