// Drives of the Windows layer: exactly the mapped drives when a variable is
// set, else the real ones (a drive without its medium passed over, and no
// system dialogue), the start position from the working folder, and the
// change of directory.
#include <cstring>
#include <string>

#include "namelist/namelist.h"
#include "platform/services_cases.h"
#include "run/state.h"
#include "tests/support/list_bytes.h"
#include "tests/windows/layer_fixture.h"

namespace win32_test {
namespace {

// What the stubs of a test see and say.
struct Stubs {
  DWORD drives = 0;
  wchar_t no_medium = 0;  // the letter of a drive without its medium
  UINT error_mode = 0;
  std::string errors;     // what was written to standard error
};
Stubs stubs;

DWORD WINAPI stub_drives() { return stubs.drives; }
UINT WINAPI stub_error_mode(UINT mode) {
  stubs.error_mode = mode;
  return 0;
}
DWORD WINAPI stub_attributes(LPCWSTR path) {
  std::wstring p = path;
  if (p.size() == 7 && p[4] == stubs.no_medium && p.substr(5) == L":\\") {
    SetLastError(ERROR_NOT_READY);
    return INVALID_FILE_ATTRIBUTES;
  }
  if (p.size() == 7 && p.substr(5) == L":\\") return FILE_ATTRIBUTE_DIRECTORY;
  return GetFileAttributesW(path);
}
BOOL WINAPI stub_write(HANDLE h, LPCVOID buf, DWORD count, LPDWORD written, LPOVERLAPPED o) {
  if (h == GetStdHandle(STD_ERROR_HANDLE)) {
    stubs.errors.append(static_cast<const char*>(buf), count);
    *written = count;
    return TRUE;
  }
  return WriteFile(h, buf, count, written, o);
}
BOOL WINAPI no_console(HANDLE, LPDWORD) { return FALSE; }

TEST_F(Layer, WhenOneVariableIsSetExactlyTheMappedDrivesExist) {
  make_dir("c");
  make_dir("d");
  make_file("file");
  map('C', "c");
  map('D', "d");
  map('E', "missing");
  map('F', "file");
  stubs = Stubs{};
  win32.write_file = stub_write;
  win32.get_console_mode = no_console;
  work_in("");
  ASSERT_EQ(dos_init(), 0);
  EXPECT_EQ(dos_current_drive(), 3) << "no drive holds the working folder: the lowest letter";
  for (int drive = 1; drive <= 26; drive++)
    EXPECT_EQ(dos_select_drive(drive) == 0, drive == 3 || drive == 4) << static_cast<char>('@' + drive);
  EXPECT_NE(stubs.errors.find("twinlst: drive E: is mapped to a missing folder: "), std::string::npos) << stubs.errors;
  EXPECT_NE(stubs.errors.find("twinlst: drive F: is mapped to something that is not a folder: "), std::string::npos)
      << stubs.errors;
}

// For the listing, a mapped drive tells its folder as Windows users write
// it (no long form), a real drive none; at start, a TWINLST_ variable that
// is none of the program's is named, but not one of its own in other
// letters: Windows' variables are one in any letter case.
TEST_F(Layer, MappedDrivesTellTheirFolderAndUnknownVariablesAreNamed) {
  make_dir("c");
  make_dir("d");
  map('C', "c");
  ASSERT_TRUE(SetEnvironmentVariableW(L"twinlst_drive_d", at("d").c_str()));
  ASSERT_TRUE(SetEnvironmentVariableW(L"TWINLST_DRIVES", L"x"));
  stubs = Stubs{};
  win32.write_file = stub_write;
  win32.get_console_mode = no_console;
  ASSERT_EQ(dos_init(), 0);
  SetEnvironmentVariableW(L"TWINLST_DRIVES", nullptr);
  EXPECT_EQ(stubs.errors.find("twinlst: TWINLST_DRIVES is ignored: the variables are TWINLST_DRIVE_A to "
                              "TWINLST_DRIVE_Z and TWINLST_LIST_FILE"),
            0u)
      << stubs.errors;
  EXPECT_EQ(stubs.errors.find("twinlst:", 1), std::string::npos) << "one line: " << stubs.errors;
  char folder[DOS_DRIVE_FOLDER_SIZE];
  for (char letter : {'C', 'D'}) {
    const std::string rel(1, static_cast<char>(letter - 'A' + 'a'));
    EXPECT_EQ(dos_drive_folder(dos_drive_number(letter), folder, sizeof folder), DRIVE_MAPPED) << letter;
    EXPECT_EQ(std::string(folder), at_utf8(rel).substr(4)) << "without \\\\?\\";
  }
  EXPECT_EQ(dos_drive_folder(5, folder, sizeof folder), DRIVE_NO_FOLDER);
  EXPECT_STREQ(folder, "");

  unset_drive_variables();
  stubs.drives = 1u << 2;
  win32.get_logical_drives = stub_drives;
  win32.get_file_attributes = stub_attributes;
  ASSERT_EQ(dos_init(), 0);
  EXPECT_EQ(dos_drive_folder(3, folder, sizeof folder), DRIVE_NO_FOLDER) << "a real drive is the system's own";
}

TEST_F(Layer, WithoutVariablesTheRealDrivesExistAndOneWithoutMediumIsPassedOver) {
  stubs = Stubs{};
  stubs.drives = (1u << 2) | (1u << 4);  // C: and E:
  stubs.no_medium = L'E';
  win32.get_logical_drives = stub_drives;
  win32.set_error_mode = stub_error_mode;
  win32.get_file_attributes = stub_attributes;
  ASSERT_EQ(dos_init(), 0);
  EXPECT_NE(stubs.error_mode & SEM_FAILCRITICALERRORS, 0u) << "never a system dialogue";
  EXPECT_EQ(dos_select_drive(3), 0);
  EXPECT_NE(dos_select_drive(5), 0) << "no medium: passed over";
  EXPECT_NE(dos_select_drive(4), 0) << "no drive behind D:";
  EXPECT_EQ(dos_current_drive(), 3);
}

TEST_F(Layer, TheRunStartsInTheWorkingFolderInDosNames) {
  make_dir("Long Folder Name");
  make_dir("Long Folder Name/sub");
  map('C', "");
  work_in("Long Folder Name/sub");
  ASSERT_EQ(dos_init(), 0);
  EXPECT_EQ(current_directory(), "C:\\L0LU453K\\SUB");
  std::wstring before(MAX_PATH, L'\0');
  before.resize(GetCurrentDirectoryW(MAX_PATH, before.data()));
  ASSERT_EQ(dos_change_directory("\\"), 0);
  std::wstring after(MAX_PATH, L'\0');
  after.resize(GetCurrentDirectoryW(MAX_PATH, after.data()));
  EXPECT_EQ(narrow(after), narrow(before)) << "the process's own working folder is never changed";
}

// The forms every layer takes alike; another drive's path leaves that drive
// unselected.
TEST_F(Layer, ChangeDirectoryTakesNamesDotDotRootsAndOtherDrives) {
  for (const char* folder : services_cases::kChdirFolders) make_dir(folder);
  make_file(services_cases::kChdirFile);
  map('C', "c");
  map('D', "d");
  work_in("c");
  ASSERT_EQ(dos_init(), 0);
  for (const services_cases::ChdirCase& c : services_cases::kChdirCases) {
    ASSERT_EQ(dos_change_directory(c.before), 0) << c.before;
    EXPECT_EQ(dos_change_directory(c.path) == 0, c.after != nullptr) << c.path;
    EXPECT_EQ(current_directory(), c.after != nullptr ? c.after : std::string("C:") + c.before) << c.path;
  }
  ASSERT_EQ(dos_select_drive(4), 0);
  EXPECT_EQ(current_directory(), "D:\\DATA");
}

// A folder whose DOS path would pass 258 characters is refused as too deep,
// so that the walk names it; one that Windows will not list is a read
// fault, with Windows' words (or its number) as the reason.
HANDLE WINAPI refuse_locked(LPCWSTR path, LPWIN32_FIND_DATAW data) {
  if (std::wstring(path).find(L"\\LOCKED\\") != std::wstring::npos) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  return FindFirstFileW(path, data);
}
DWORD WINAPI no_words(DWORD, LPCVOID, DWORD, DWORD, LPWSTR, DWORD, va_list*) { return 0; }

TEST_F(Layer, FoldersTooDeepForDosAndFoldersWindowsWillNotListAreToldApart) {
  std::string rel;
  for (int level = 0; level < 29; level++) {  // "C:\" and 29 names of 8 and their backslashes: 263
    rel += (level ? "/" : "") + std::string("ABCDEFGH");
    make_dir(rel);
  }
  make_dir("LOCKED");
  start_on_c();
  for (int level = 0; level < 28; level++) ASSERT_EQ(dos_change_directory("ABCDEFGH"), 0) << level;
  EXPECT_EQ(current_directory().size(), 254u);
  EXPECT_EQ(dos_change_directory("ABCDEFGH"), DOS_TOO_DEEP);
  EXPECT_EQ(current_directory().size(), 254u) << "the current directory stays";
  ASSERT_EQ(dos_change_directory("\\"), 0);
  win32.find_first_file = refuse_locked;
  EXPECT_EQ(dos_change_directory("LOCKED"), DOS_READ_FAULT);
  EXPECT_EQ(current_directory(), "C:\\");
  char reason[128];
  dos_failure_reason(reason, sizeof reason);
  EXPECT_NE(std::string(reason).find("ccess"), std::string::npos) << reason;
  win32.format_message = no_words;
  dos_failure_reason(reason, sizeof reason);
  EXPECT_STREQ(reason, "Windows error 5");
  DosFind f;
  EXPECT_EQ(dos_find_first("LOCKED\\*.*", DOS_EVERY_ENTRY, &f), DOS_READ_FAULT);
}

// A folder that Windows stops listing part-way (the layer reads a folder
// whole, so it cannot be read at all) is stored by a walk of pass 2 as left
// out, and nothing of it as a record; the folders beside it as before.
BOOL WINAPI fail_in_locked(HANDLE find, LPWIN32_FIND_DATAW data) {
  if (!FindNextFileW(find, data)) return FALSE;
  if (std::wstring(data->cFileName) != L"B.TXT") return TRUE;
  SetLastError(ERROR_FILE_CORRUPT);
  return FALSE;
}

TEST_F(Layer, AFolderWindowsStopsListingIsStoredAsLeftOut) {
  make_dir("LOCKED");
  make_dir("ZZ");
  for (const char* file : {"README.TXT", "LOCKED/A.TXT", "LOCKED/B.TXT", "LOCKED/C.TXT", "ZZ/Z.TXT"}) make_file(file);
  start_on_c();
  std::memset(&state, 0, sizeof state);
  std::strcpy(state.selection.include.dirs[0], "?:*\\");
  std::strcpy(state.selection.include.files[0], "*.*");
  state.pass_index = 1;
  win32.find_next_file = fail_in_locked;
  begin_list();
  walk_drives(store_record);
  win32.find_next_file = FindNextFileW;
  store_selection();
  const std::string stored = list_text(LIST_MARKER_LENGTH, state.save_length - LIST_MARKER_LENGTH);
  const std::string stream = "dC:\\fREADME.TXTdC:\\ZZ\\fZ.TXT";
  const std::string system("SYS\x01WINDOWS\0" "3\0\0", 15);  // every save names its system
  EXPECT_EQ(stored,
            stream + '\0' + system + std::string("OUT\x01", 4) + "C:\\LOCKED\\" + '\0' + "unreadable" + '\0' + '\0');
  std::memset(&state, 0, sizeof state);
  fill_list(LIST_MARKER_LENGTH, LIST_AREA_SIZE - LIST_MARKER_LENGTH, 0);
  dos_list_put(LIST_MARKER_LENGTH, '*');
}

// A drive can be read when its root can be listed: not one whose root
// Windows will not list (a drive without its medium), nor a letter without
// a drive.
HANDLE WINAPI not_ready_in_d(LPCWSTR path, LPWIN32_FIND_DATAW data) {
  const std::wstring p = path;
  if (p.size() >= 4 && p.substr(p.size() - 4) == L"\\d\\*") {
    SetLastError(ERROR_NOT_READY);
    return INVALID_HANDLE_VALUE;
  }
  return FindFirstFileW(path, data);
}

TEST_F(Layer, ADriveIsReadableWhenItsRootCanBeListed) {
  make_dir("c");
  make_dir("d");
  map('C', "c");
  map('D', "d");
  work_in("c");
  ASSERT_EQ(dos_init(), 0);
  EXPECT_EQ(dos_drive_readable(3), 0);
  EXPECT_EQ(dos_drive_readable(4), 0);
  EXPECT_NE(dos_drive_readable(5), 0) << "no drive behind E:";
  win32.find_first_file = not_ready_in_d;
  EXPECT_NE(dos_drive_readable(4), 0);
  EXPECT_EQ(dos_drive_readable(3), 0);
}

}  // namespace
}  // namespace win32_test
