// The Windows layer's DOS view of folders: host names shown as the same DOS
// names as on Linux (the shared table), the real attribute bits and the
// search mask, last-write times as DOS words, names shared by several
// entries, and the host name behind a DOS name.
#include <algorithm>
#include <string>
#include <cstring>

#include "platform/names_cases.h"
#include "platform/services_cases.h"
#include "tests/windows/layer_fixture.h"

namespace win32_test {
namespace {

TEST_F(Layer, HostNamesAreShownAsOnLinux) {
  for (const name_cases::NameCase& c : name_cases::kNames) make_file(c.host, c.host);
  start_on_c();
  std::vector<std::string> expected;
  for (const name_cases::NameCase& c : name_cases::kNames) expected.push_back(c.dos);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names("*.*", DOS_EVERY_ENTRY), expected) << "sorted by DOS name, byte order";
  for (const name_cases::NameCase& c : name_cases::kNames) {
    // A name in NFC and NFD shares its DOS name with the other form: the
    // first of them is read through it.
    if (std::count(expected.begin(), expected.end(), std::string(c.dos)) > 1) continue;
    int handle = dos_open_read(c.dos);
    ASSERT_GE(handle, 0) << c.dos;
    char buf[64] = {0};
    EXPECT_EQ(dos_read(handle, buf, sizeof buf - 1), static_cast<int>(strlen(c.host)));
    EXPECT_STREQ(buf, c.host) << c.dos << " reaches its own host file";
    EXPECT_EQ(dos_close(handle), 0);
  }
}

TEST_F(Layer, AttributesAreTheRealBitsAndTheMaskChoosesAsDosDoes) {
  struct Case {
    DWORD host;       // bits set on the host file
    uint8_t dos;      // the attribute byte shown
    bool plain_mask;  // delivered to a search with mask 0
  };
  const Case cases[] = {
      {FILE_ATTRIBUTE_NORMAL, 0, true},
      {FILE_ATTRIBUTE_ARCHIVE, DOS_ARCHIVE, true},
      {FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE, DOS_READ_ONLY | DOS_ARCHIVE, true},
      {FILE_ATTRIBUTE_HIDDEN, DOS_HIDDEN, false},
      {FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE, DOS_SYSTEM | DOS_ARCHIVE, false},
  };
  make_dir("sub");
  start_on_c();
  for (const Case& c : cases) {
    make_file("f.txt");
    ASSERT_TRUE(SetFileAttributesW(at("f.txt").c_str(), c.host));
    // Wine keeps the archive bit on every file; Windows keeps what was set.
    uint8_t expected = c.dos | (attributes("f.txt") & FILE_ATTRIBUTE_ARCHIVE ? DOS_ARCHIVE : 0);
    uint8_t attrib = 0xFF;
    ASSERT_EQ(dos_get_attributes("F.TXT", &attrib), 0);
    EXPECT_EQ(attrib, expected) << c.host;
    DosFind f;
    ASSERT_EQ(dos_find_first("F.TXT", DOS_EVERY_ENTRY, &f), 0);
    EXPECT_EQ(f.attrib, expected) << c.host;
    EXPECT_EQ(names("*.*", 0).size(), c.plain_mask ? 1u : 0u) << c.host;
    SetFileAttributesW(at("f.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(at("f.txt").c_str());
  }
  EXPECT_EQ(names("*.*", 0), std::vector<std::string>{}) << "subdirectories only with 0x10";
  EXPECT_EQ(names("*.*", DOS_DIRECTORY), std::vector<std::string>{"SUB"});
}

TEST_F(Layer, SettingAttributesWritesTheRealBits) {
  make_file("f.txt");
  start_on_c();
  // The archive bit is left out where Wine keeps it on every file.
  ASSERT_EQ(dos_set_attributes("F.TXT", DOS_HIDDEN | DOS_SYSTEM | DOS_READ_ONLY), 0);
  EXPECT_EQ(attributes("f.txt") & 0x07, DWORD{FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY});
  EXPECT_NE(dos_delete("F.TXT"), 0) << "a read-only file is not deleted";
  ASSERT_EQ(dos_make_writable("F.TXT"), 0);
  EXPECT_EQ(attributes("f.txt") & 0x07, DWORD{FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM});
  ASSERT_EQ(dos_set_attributes("F.TXT", DOS_ARCHIVE), 0);
  EXPECT_EQ(attributes("f.txt") & 0x27, DWORD{FILE_ATTRIBUTE_ARCHIVE});
  // The dialogue's yes for a read-only file it was shown: a change through
  // the layer leaves it the entry shown, so the delete follows.
  ASSERT_EQ(dos_set_attributes("F.TXT", DOS_READ_ONLY), 0);
  ASSERT_EQ(names("F.TXT", DOS_EVERY_ENTRY), std::vector<std::string>{"F.TXT"});
  ASSERT_EQ(dos_make_writable("F.TXT"), 0);
  EXPECT_EQ(dos_delete("F.TXT"), 0);
  EXPECT_FALSE(exists("f.txt"));
}

// Sets the last-write time of `path` to the local time of `c`.
void set_written(const std::wstring& path, const services_cases::DateCase& c) {
  const SYSTEMTIME local = {c.year, c.month, 0, c.day, c.hour, c.minute, c.second, 0};
  SYSTEMTIME utc;
  FILETIME when;
  ASSERT_TRUE(TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc));
  ASSERT_TRUE(SystemTimeToFileTime(&utc, &when));
  HANDLE h = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &when));
  CloseHandle(h);
}

// The times every layer packs alike.
TEST_F(Layer, LastWriteTimesAreLocalDosWords) {
  for (const services_cases::DateCase& c : services_cases::kDates) {
    make_file(c.name);
    set_written(at(c.name), c);
  }
  start_on_c();
  for (const services_cases::DateCase& c : services_cases::kDates) {
    std::string dos = c.name;
    for (char& ch : dos) ch = static_cast<char>(toupper(ch));
    DosFind f;
    ASSERT_EQ(dos_find_first(dos.c_str(), DOS_EVERY_ENTRY, &f), 0) << c.name;
    EXPECT_EQ(f.date, c.date) << c.name;
    EXPECT_EQ(f.time, c.time) << c.name;
  }
}

// A last-write time that Windows cannot turn into local time reads as the
// first moment of 1980.
BOOL WINAPI no_local_time(const FILETIME*, LPFILETIME) {
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

TEST_F(Layer, ALastWriteTimeWithoutLocalTimeReadsAs1980) {
  make_file("f.txt");  // written now
  win32.file_time_to_local_file_time = no_local_time;
  start_on_c();
  DosFind f;
  ASSERT_EQ(dos_find_first("F.TXT", DOS_EVERY_ENTRY, &f), 0);
  EXPECT_EQ(f.date, (1 << 5) | 1);
  EXPECT_EQ(f.time, 0);
}

TEST_F(Layer, ANameSharedByTwoEntriesIsListedTwiceAndChangesNothing) {
  // The two host names' aliases agree in all 35 bits.
  make_file("collide-19537.txt", "one");
  make_file("collide-307648.txt", "two");
  start_on_c();
  EXPECT_EQ(names("*.*", DOS_EVERY_ENTRY), (std::vector<std::string>{"CJ01PTI1.TXT", "CJ01PTI1.TXT"}));
  EXPECT_NE(dos_delete("CJ01PTI1.TXT"), 0);
  EXPECT_NE(dos_set_attributes("CJ01PTI1.TXT", 0), 0);
  EXPECT_TRUE(exists("collide-19537.txt") && exists("collide-307648.txt"));
  char host[DOS_HOST_NAME_SIZE];
  EXPECT_EQ(dos_host_name("CJ01PTI1.TXT", host, sizeof host), DOS_HOST_NAME_SHARED) << "the dialogue names the host file";
  EXPECT_STREQ(host, "collide-19537.txt");
  EXPECT_EQ(dos_host_name("CJ01PTI1.TXT", host, sizeof host, "collide-307648.txt"), DOS_HOST_NAME_SHARED);
  EXPECT_STREQ(host, "collide-307648.txt") << "each entry of a shared name shows its own host name";
}

// The NFC form comes from Windows: without it, a name written in NFD gets
// the alias of its bytes as they stand.
int WINAPI no_normal_form(NORM_FORM, LPCWSTR, int, LPWSTR, int) {
  SetLastError(ERROR_INVALID_PARAMETER);
  return 0;
}

TEST_F(Layer, TheAliasOfANameInNfdIsMadeFromTheNfcFormWindowsGives) {
  make_file("cafe\xCC\x81.txt");
  start_on_c();
  EXPECT_EQ(names("*.*", DOS_EVERY_ENTRY), std::vector<std::string>{"CR96DD45.TXT"});
  layer_forget();
  win32.normalize_string = no_normal_form;
  start_on_c();
  EXPECT_EQ(names("*.*", DOS_EVERY_ENTRY), std::vector<std::string>{"C69E4CS5.TXT"});
}

// What the selection matches: host names in NFC, whatever form the folder
// holds them in, and the current directory with the host names of its
// aliased folders; the Host name line gives the Windows path from the
// drive below such a folder, and of the two forms of one name the one
// asked for as it stands.
TEST_F(Layer, HostNamesForTheSelectionComeInNfcAndHostPathsNameAliasedFolders) {
  make_dir("Downloads/Old");
  make_file("Downloads/caf\xC3\xA9.txt", "nfc");
  make_file("Downloads/cafe\xCC\x81.txt", "nfd");
  make_file("Downloads/README.TXT");
  make_file("Downloads/Old/Long Name.text");
  start_on_c();
  char root[DOS_HOST_NAME_SIZE];
  EXPECT_EQ(dos_host_name("", root, sizeof root), 0) << "no alias on the way to the root";
  EXPECT_STREQ(root, "");
  EXPECT_STREQ(dos_host_path("C:\\"), "C:\\");
  ASSERT_EQ(dos_change_directory("DDO41G7R"), 0);
  EXPECT_STREQ(dos_host_path("C:\\DDO41G7R\\"), "C:\\Downloads\\");
  DosFind f;
  std::vector<std::string> found;
  for (int status = dos_find_first("*.*", DOS_EVERY_ENTRY, &f); status == 0; status = dos_find_next(&f))
    if (f.name[0] != '.') found.push_back(std::string(f.name) + "=" + dos_found_host_name(&f));
  EXPECT_EQ(found, (std::vector<std::string>{"CR96DD45.TXT=caf\xC3\xA9.txt", "CR96DD45.TXT=caf\xC3\xA9.txt",
                                             "OLD=OLD", "README.TXT=README.TXT"}));
  char host[DOS_HOST_NAME_SIZE];
  EXPECT_EQ(dos_host_name("README.TXT", host, sizeof host), 1) << "an aliased folder on the way";
  EXPECT_STREQ(host, "C:\\Downloads\\README.TXT");
  EXPECT_EQ(dos_host_name("CR96DD45.TXT", host, sizeof host, "caf\xC3\xA9.txt"), DOS_HOST_NAME_SHARED);
  EXPECT_STREQ(host, "C:\\Downloads\\caf\xC3\xA9.txt") << "the name as it stands before the one whose NFC form it is";
  ASSERT_EQ(dos_change_directory("OLD"), 0);
  EXPECT_EQ(dos_host_name("", host, sizeof host), 1) << "the current directory itself, below an aliased folder";
  EXPECT_STREQ(host, "C:\\Downloads\\Old\\");
  const std::pair<int, const char*> rooms[] = {
      {DOS_HOST_NAME_SIZE, "C:\\Downloads\\Old\\Long Name.text"},  // every folder by its host name
      {24, "C:\\...\\Long Name.text"},                               // the leading folders give way
      {19, "Long Name.text"},                                        // no room for a path: the name alone
  };
  for (const auto& [room, shown] : rooms) {
    EXPECT_EQ(dos_host_name("LO0DMHNQ.TEX", host, room), 1);
    EXPECT_STREQ(host, shown) << room;
  }
}

// The names every layer tells alike.
TEST_F(Layer, TheHostNameBehindADosName) {
  for (const services_cases::HostNameCase& c : services_cases::kHostNames) make_file(c.host);
  start_on_c();
  for (const services_cases::HostNameCase& c : services_cases::kHostNames) {
    char host[DOS_HOST_NAME_SIZE];
    EXPECT_EQ(dos_host_name(c.dos, host, sizeof host), c.result) << c.host;
    EXPECT_STREQ(host, c.host);
  }
  char host[DOS_HOST_NAME_SIZE];
  EXPECT_EQ(dos_host_name("NONE.TXT", host, sizeof host), -1);
}

}  // namespace
}  // namespace win32_test
