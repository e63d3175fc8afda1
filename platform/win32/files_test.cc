// Files through the Windows layer: delete, the move to the trash and rename
// of the entry the user was shown only, create through a DOS name, reading and writing, and the
// failures of the writes through the host table.
#include <string>

#include "platform/services_cases.h"
#include "tests/windows/layer_fixture.h"

namespace win32_test {
namespace {

TEST_F(Layer, AFileDeliveredInFullIsChangedOnlyWhileItIsTheSame) {
  make_file("a.txt", "a");
  make_file("b.txt", "b");
  start_on_c();
  std::vector<std::string> all = names("*.*", DOS_EVERY_ENTRY);
  ASSERT_EQ(all, (std::vector<std::string>{"A.TXT", "B.TXT"}));
  // Written to on the host since the search looked at it: it changed.
  HANDLE h = CreateFileW(at("a.txt").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  FILETIME later = {0x12345678, 0x01D00000};
  SetFileTime(h, nullptr, nullptr, &later);
  CloseHandle(h);
  EXPECT_EQ(dos_delete("A.TXT"), DOS_ENTRY_CHANGED);
  EXPECT_EQ(dos_trash("A.TXT"), DOS_ENTRY_CHANGED);
  EXPECT_TRUE(exists("a.txt"));
  ASSERT_EQ(dos_delete("B.TXT"), 0);
  EXPECT_FALSE(exists("b.txt"));
  EXPECT_EQ(names("*.*", DOS_EVERY_ENTRY), std::vector<std::string>{"A.TXT"}) << "the deleted entry leaves the listing";
  make_dir("sub");
  EXPECT_NE(dos_delete("SUB"), 0) << "a folder is no file to delete";
  EXPECT_NE(dos_trash("SUB"), 0) << "nor one to move to the trash";
  EXPECT_TRUE(exists("sub"));
}

TEST_F(Layer, CreateWritesReadsAndRenamesThroughDosNames) {
  make_file("My Letter.docx", "old");
  start_on_c();
  int handle = dos_create("NEW.TXT");
  ASSERT_GE(handle, 0);
  EXPECT_EQ(dos_write(handle, "hello", 5), 5);
  EXPECT_EQ(dos_commit(handle), 0);
  EXPECT_EQ(dos_close(handle), 0);
  EXPECT_EQ(read_file("NEW.TXT"), "hello") << "a new file gets its DOS name on the host";
  handle = dos_create("MU4JUKN0.DOC");
  ASSERT_GE(handle, 0) << "an alias reaches its host file";
  EXPECT_EQ(dos_close(handle), 0);
  EXPECT_EQ(read_file("My Letter.docx"), "") << "truncated";
  handle = dos_open_read("NEW.TXT");
  ASSERT_GE(handle, 0);
  EXPECT_EQ(dos_file_length(handle), 5);
  char buf[8] = {0};
  EXPECT_EQ(dos_eof(handle), 0);
  EXPECT_EQ(dos_read(handle, buf, sizeof buf), 5);
  EXPECT_EQ(dos_eof(handle), 1);
  EXPECT_EQ(dos_close(handle), 0);
  EXPECT_NE(dos_rename("NEW.TXT", "MU4JUKN0.DOC"), 0) << "rename goes onto no existing name";
  ASSERT_EQ(dos_rename("NEW.TXT", "OLD.TXT"), 0);
  EXPECT_EQ(read_file("OLD.TXT"), "hello");
  EXPECT_EQ(dos_open_read("NEW.TXT"), -1);
}

// The case the host's write plays: it stores some bytes, then fails.
services_cases::ShortWriteCase write_case;
BOOL WINAPI short_write(HANDLE, LPCVOID, DWORD, LPDWORD written, LPOVERLAPPED) {
  *written = write_case.stored;
  SetLastError(write_case.disk_full ? ERROR_DISK_FULL : ERROR_ACCESS_DENIED);
  return FALSE;
}
BOOL WINAPI failing_flush(HANDLE) {
  SetLastError(ERROR_WRITE_FAULT);
  return FALSE;
}
BOOL WINAPI disk_full_flush(HANDLE) {
  SetLastError(ERROR_DISK_FULL);
  return FALSE;
}

TEST_F(Layer, AFullDiskGivesAShortWriteAndOtherFailuresMinusOne) {
  start_on_c();
  int handle = dos_create("F.TXT");
  ASSERT_GE(handle, 0);
  win32.write_file = short_write;
  for (const services_cases::ShortWriteCase& c : services_cases::kShortWrites) {
    write_case = c;
    EXPECT_EQ(dos_write(handle, "abcdef", 6), c.result) << c.stored << (c.disk_full ? " and a full disk" : "");
  }
  win32.flush_file_buffers = failing_flush;
  EXPECT_NE(dos_commit(handle), 0);
  EXPECT_NE(dos_commit(handle), DOS_DISK_FULL);
  win32.flush_file_buffers = disk_full_flush;
  EXPECT_EQ(dos_commit(handle), DOS_DISK_FULL) << "a flush that finds the disk full says so";
  win32_reset();
  EXPECT_EQ(dos_close(handle), 0);
  EXPECT_NE(dos_close(handle), 0) << "a handle is closed once";
}

}  // namespace
}  // namespace win32_test

namespace win32_test {
namespace {

TEST_F(Layer, FoldersBeyondWindowsOwnPathLimitAreReached) {
  const std::string long_name(120, 'n');  // each shown under its alias
  std::string rel;
  for (int level = 0; level < 4; level++) {
    rel += (level ? "/" : "") + long_name + std::to_string(level);
    make_dir(rel);
  }
  make_file(rel + "/deep.txt", "deep");
  ASSERT_GT(at(rel).size(), 2u * MAX_PATH);
  start_on_c();
  DosFind f;
  for (int level = 0; level < 4; level++) {
    ASSERT_EQ(dos_find_first("N*", DOS_DIRECTORY, &f, FIND_SUBDIRS), 0);
    std::string shown = f.name;
    dos_find_close(&f);
    ASSERT_EQ(dos_change_directory(shown.c_str()), 0) << level;
  }
  int handle = dos_open_read("DEEP.TXT");
  ASSERT_GE(handle, 0) << current_directory();
  char buf[8] = {0};
  EXPECT_EQ(dos_read(handle, buf, sizeof buf), 4);
  EXPECT_EQ(dos_close(handle), 0);
  EXPECT_EQ(dos_trash("DEEP.TXT"), DOS_NO_TRASH) << "the shell takes no path this long to the Recycle Bin";
  EXPECT_EQ(read_file(rel + "/deep.txt"), "deep");
  EXPECT_EQ(dos_delete("DEEP.TXT"), 0);
  EXPECT_FALSE(exists(rel + "/deep.txt"));
}

}  // namespace
}  // namespace win32_test

namespace win32_test {
namespace {

// Unix links to files, made from the Linux side: Wine shows each as the file
// it leads to (its attributes, no reparse point) and would change that file
// through it.  Each is shown, and never changed: not deleted, made writable,
// marked nor truncated, and the files they lead to, outside the drive and
// beside the link, keep their bytes and their read-only bit.
TEST_F(Layer, AUnixLinkToAFileIsShownAndNeverChanged) {
  make_dir("pc");
  make_dir("outside");
  make_file("outside/target.txt", "outside");
  ASSERT_TRUE(SetFileAttributesW(at("outside/target.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  make_file("pc/near.txt", "near");
  if (!make_unix_link("pc/far.txt", "../outside/target.txt")) GTEST_SKIP() << "no Unix links here";
  ASSERT_TRUE(make_unix_link("pc/near.lnk", "near.txt"));
  map('C', "pc");
  work_in("pc");
  ASSERT_EQ(dos_init(), 0);
  ASSERT_EQ(names("*.*", DOS_EVERY_ENTRY), (std::vector<std::string>{"FAR.TXT", "NEAR.LNK", "NEAR.TXT"}));
  struct Change {
    const char* what;
    int (*change)(const char* name);
  };
  const Change changes[] = {
      {"made writable", dos_make_writable},
      {"marked", [](const char* name) { return dos_set_attributes(name, DOS_ARCHIVE); }},
      {"deleted", dos_delete},
      {"moved to the trash", dos_trash},
      {"truncated", [](const char* name) { return dos_create(name) >= 0 ? 0 : DOS_ENTRY_IS_LINK; }},
  };
  for (const char* link : {"FAR.TXT", "NEAR.LNK"})
    for (const Change& c : changes) EXPECT_EQ(c.change(link), DOS_ENTRY_IS_LINK) << link << " " << c.what;
  EXPECT_EQ(read_file("outside/target.txt"), "outside");
  EXPECT_EQ(attributes("outside/target.txt") & FILE_ATTRIBUTE_READONLY, DWORD{FILE_ATTRIBUTE_READONLY});
  EXPECT_EQ(read_file("pc/near.txt"), "near");
  EXPECT_EQ(names("*.*", DOS_EVERY_ENTRY), (std::vector<std::string>{"FAR.TXT", "NEAR.LNK", "NEAR.TXT"}));
  EXPECT_EQ(dos_delete("NEAR.TXT"), 0) << "the file itself goes";
  EXPECT_FALSE(exists("pc/near.txt"));
  SetFileAttributesW(at("outside/target.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
}  // namespace win32_test
