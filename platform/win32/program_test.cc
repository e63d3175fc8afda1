// The program file on Windows: the save's replace with each of its steps
// failing (Windows refuses to remove a running program file; Wine does not,
// so the refusals are injected through the host table), the aside file
// removed at the next start, the program file and its copies told apart
// from other entries, and the run's lock.
#include <set>
#include <string>

#include "platform/win32/layer_fixture.h"

namespace win32_test {
namespace {

struct Stubs {
  std::wstring module;        // the program file's path as Windows gives it
  std::set<int> failing_moves;  // MoveFileExW calls (1, 2, ...) that fail
  int moves = 0;
  bool refuse_aside_delete = false;
  std::string output;         // what was written to standard output
};
Stubs stubs;

DWORD WINAPI stub_module(HMODULE, LPWSTR buf, DWORD size) {
  if (stubs.module.size() >= size) return size;
  wcscpy(buf, stubs.module.c_str());
  return static_cast<DWORD>(stubs.module.size());
}
BOOL WINAPI stub_move(LPCWSTR from, LPCWSTR to, DWORD flags) {
  if (stubs.failing_moves.count(++stubs.moves) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return MoveFileExW(from, to, flags);
}
BOOL WINAPI stub_delete(LPCWSTR path) {
  std::wstring p = path;
  if (stubs.refuse_aside_delete && p.size() > 4 && p.substr(p.size() - 4) == L".OLD") {
    SetLastError(ERROR_ACCESS_DENIED);  // as Windows for the program that runs
    return FALSE;
  }
  return DeleteFileW(path);
}
BOOL WINAPI stub_write(HANDLE h, LPCVOID buf, DWORD count, LPDWORD written, LPOVERLAPPED o) {
  if (h == GetStdHandle(STD_OUTPUT_HANDLE)) {
    stubs.output.append(static_cast<const char*>(buf), count);
    *written = count;
    return TRUE;
  }
  return WriteFile(h, buf, count, written, o);
}
BOOL WINAPI no_console(HANDLE, LPDWORD) { return FALSE; }

class Program : public Layer {
 protected:
  void SetUp() override {
    Layer::SetUp();
    make_dir("prog");
    make_file("prog/TWINLST.EXE", "MZ old program");
    stubs = Stubs{};
    stubs.module = at("prog/TWINLST.EXE");
    start();
  }

  // A start of the program in its folder.
  void start() {
    win32_reset();
    win32.get_module_file_name = stub_module;
    win32.move_file = stub_move;
    win32.delete_file = stub_delete;
    win32.write_file = stub_write;
    win32.get_console_mode = no_console;
    map('C', "prog");
    work_in("prog");
    ASSERT_EQ(dos_init(), 0);
    ASSERT_EQ(dos_program_path(), narrow(stubs.module));
  }

  int replace() {
    return dos_replace(at_utf8("prog/TWINLST.TMP").c_str(), at_utf8("prog/TWINLST.EXE").c_str());
  }
};

TEST_F(Program, TheReplaceLeavesACompleteProgramFileAtItsNameOrSaysWhichFileToRename) {
  struct Case {
    const char* what;
    std::set<int> failing_moves;  // 1: aside, 2: the copy into place, 3: the aside back
    bool refuse_aside_delete;
    int ok;
    const char* program;  // what stands at the program file's name afterwards
    const char* copy;     // at the temporary copy's name
    const char* aside;    // at the aside file's name
  };
  const Case cases[] = {
      {"every step works", {}, false, 1, "MZ new program", "(none)", "(none)"},
      {"the running file cannot be removed", {}, true, 1, "MZ new program", "(none)", "MZ old program"},
      {"the rename aside fails", {1}, false, 0, "MZ old program", "MZ new program", "(none)"},
      {"the move into place fails", {2}, false, 0, "MZ old program", "MZ new program", "(none)"},
      {"the move back fails too", {2, 3}, false, 0, "(none)", "MZ new program", "MZ old program"},
  };
  for (const Case& c : cases) {
    make_file("prog/TWINLST.EXE", "MZ old program");
    make_file("prog/TWINLST.TMP", "MZ new program");
    DeleteFileW(at("prog/TWINLST.EXE.OLD").c_str());
    stubs.failing_moves = c.failing_moves;
    stubs.moves = 0;
    stubs.refuse_aside_delete = c.refuse_aside_delete;
    stubs.output.clear();
    EXPECT_EQ(replace() == 0, c.ok == 1) << c.what;
    EXPECT_EQ(read_file("prog/TWINLST.EXE"), c.program) << c.what;
    EXPECT_EQ(read_file("prog/TWINLST.TMP"), c.copy) << c.what;
    EXPECT_EQ(read_file("prog/TWINLST.EXE.OLD"), c.aside) << c.what;
    if (std::string(c.program) == "(none)") {
      EXPECT_NE(stubs.output.find("No program file stands at " + at_utf8("prog/TWINLST.EXE") + " now: rename " +
                                  at_utf8("prog/TWINLST.TMP") + " (with the new list) or " +
                                  at_utf8("prog/TWINLST.EXE.OLD") + " (the old one) to it."),
                std::string::npos)
          << stubs.output;
    } else {
      EXPECT_EQ(stubs.output, "") << c.what;
    }
  }
}

TEST_F(Program, TheNextStartRemovesTheAsideFileOfAnEarlierSave) {
  make_file("prog/TWINLST.EXE.OLD", "MZ old program");
  start();
  EXPECT_FALSE(exists("prog/TWINLST.EXE.OLD"));
  make_file("prog/TWINLST.EXE.OLD", "my notes");
  start();
  EXPECT_EQ(read_file("prog/TWINLST.EXE.OLD"), "my notes") << "a file that is no program is left alone";
}

TEST_F(Program, TheProgramFileAndItsCopiesAreToldApartFromOtherFiles) {
  make_file("prog/twinlst.tmp");
  make_file("prog/TWINLST.EXE.OLD", "notes");
  make_file("prog/OTHER.EXE");
  ASSERT_TRUE(CreateHardLinkW(at("prog/LINK.EXE").c_str(), at("prog/TWINLST.EXE").c_str(), nullptr));
  start();
  struct Case {
    const char* name;
    int is_program;
  };
  const Case cases[] = {{"TWINLST.EXE", 1}, {"TWINLST.TMP", 1}, {"T57JVO1T.OLD", 1},
                        {"LINK.EXE", 1},    {"OTHER.EXE", 0},   {"NONE.EXE", 1}};
  ASSERT_EQ(names("T*.OLD", DOS_EVERY_ENTRY), std::vector<std::string>{"T57JVO1T.OLD"});
  for (const Case& c : cases) EXPECT_EQ(dos_is_program_file(c.name) != 0, c.is_program == 1) << c.name;
}

BOOL WINAPI held_elsewhere(HANDLE, DWORD, DWORD, DWORD, DWORD, LPOVERLAPPED) {
  SetLastError(ERROR_LOCK_VIOLATION);
  return FALSE;
}

TEST_F(Program, TheRunLocksItsProgramFile) {
  ASSERT_EQ(dos_lock_program(), 0);
  HANDLE other = CreateFileW(at("prog/TWINLST.EXE").c_str(), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  OVERLAPPED o{};
  o.OffsetHigh = 0x7FFFFFFF;
  EXPECT_FALSE(LockFileEx(other, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &o))
      << "a second run cannot take the lock";
  char head[2];
  DWORD got = 0;
  EXPECT_TRUE(ReadFile(other, head, 2, &got, nullptr) && got == 2) << "the lock keeps no reader out";
  CloseHandle(other);
  start();
  win32.lock_file = held_elsewhere;
  EXPECT_NE(dos_lock_program(), 0);
}

}  // namespace
}  // namespace win32_test

namespace win32_test {
namespace {

TEST_F(Program, TheChecksBeforePassOneSeeAReadOnlyProgramFileAndTheFreeSpace) {
  const std::string program = at_utf8("prog/TWINLST.EXE");
  EXPECT_EQ(dos_replaceable(program.c_str()), 0);
  uint32_t free_bytes = 0;
  EXPECT_EQ(dos_free_space(program.c_str(), &free_bytes), 0);
  EXPECT_GT(free_bytes, 0u);
  ASSERT_TRUE(SetFileAttributesW(at("prog/TWINLST.EXE").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_NE(dos_replaceable(program.c_str()), 0) << "a read-only program file cannot be replaced";
  make_file("prog/TWINLST.TMP", "MZ new program");
  EXPECT_NE(replace(), 0);
  EXPECT_EQ(read_file("prog/TWINLST.EXE"), "MZ old program");
  SetFileAttributesW(at("prog/TWINLST.EXE").c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_NE(dos_replaceable(at_utf8("prog").c_str()), 0) << "a folder is no program file";
  EXPECT_NE(dos_replaceable(at_utf8("prog/NONE.EXE").c_str()), 0);
}

}  // namespace
}  // namespace win32_test
