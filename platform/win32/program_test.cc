// The program file on Windows: the save's replace with each of its steps
// failing (Windows refuses to remove a running program file; the files of
// these tests do not run, so the refusals are injected through the host
// table), the check before pass 1 finding what would stop the replace, the
// aside file removed at the next start, the program file and its copies
// told apart from other entries, the run's lock and the files that share
// the temporary copy's name, and the replace as one step for Ctrl-C.
#include <set>
#include <string>
#include <vector>

#include "namelist/namelist.h"
#include "tests/windows/layer_fixture.h"

namespace win32_test {
namespace {

// The end of the run by dos_exit, or by a kill in a call, caught.
struct RunEnded {
  unsigned code;
};

// How the replace in one step (FileRenameInfoEx) is answered.
enum class OneStep { AS_WINE_DOES, DONE, REFUSED };

struct Stubs {
  std::wstring module;        // the program file's path as Windows gives it
  std::set<int> failing_moves;  // MoveFileExW calls (1, 2, ...) that fail
  int moves = 0;
  int ending_move = 0;        // the MoveFileExW call during which the run ends (a kill), 0 none
  bool refuse_aside_delete = false;
  OneStep one_step = OneStep::AS_WINE_DOES;
  int one_steps = 0;          // replaces in one step tried, where a stub answers them
  std::string output;         // what was written to standard output
};
Stubs stubs;

DWORD WINAPI stub_module(HMODULE, LPWSTR buf, DWORD size) {
  if (stubs.module.size() >= size) return size;
  wcscpy(buf, stubs.module.c_str());
  return static_cast<DWORD>(stubs.module.size());
}
BOOL WINAPI stub_move(LPCWSTR from, LPCWSTR to, DWORD flags) {
  if (++stubs.moves == stubs.ending_move) throw RunEnded{1};
  if (stubs.failing_moves.count(stubs.moves) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return MoveFileExW(from, to, flags);
}
bool is_aside(const std::wstring& p) { return p.size() > 4 && p.substr(p.size() - 4) == L".OLD"; }
BOOL WINAPI stub_delete(LPCWSTR path) {
  if (stubs.refuse_aside_delete && is_aside(path)) {
    SetLastError(ERROR_ACCESS_DENIED);  // as Windows for the program that runs
    return FALSE;
  }
  return DeleteFileW(path);
}
// The delete through a handle, as Windows refuses it for the program that
// runs; the replace in one step as Wine answers it, or as NTFS does it.
BOOL WINAPI stub_set_information(HANDLE h, FILE_INFO_BY_HANDLE_CLASS what, LPVOID info, DWORD size) {
  wchar_t path[MAX_PATH];
  DWORD length = GetFinalPathNameByHandleW(h, path, MAX_PATH, VOLUME_NAME_DOS);
  if (what == FileDispositionInfo && stubs.refuse_aside_delete && length > 0 && length < MAX_PATH && is_aside(path)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (what != static_cast<FILE_INFO_BY_HANDLE_CLASS>(22) || stubs.one_step == OneStep::AS_WINE_DOES)  // FileRenameInfoEx
    return SetFileInformationByHandle(h, what, info, size);
  stubs.one_steps++;
  if (stubs.one_step == OneStep::REFUSED) {
    SetLastError(ERROR_INVALID_PARAMETER);  // as FAT answers it
    return FALSE;
  }
  *static_cast<DWORD*>(info) = TRUE;  // a rename over the program file through the handle, as NTFS makes it
  return SetFileInformationByHandle(h, FileRenameInfo, info, size);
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
BOOL WINAPI held_elsewhere(HANDLE, DWORD, DWORD, DWORD, DWORD, LPOVERLAPPED) {
  SetLastError(ERROR_LOCK_VIOLATION);  // another run holds the lock
  return FALSE;
}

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
    win32.set_file_information = stub_set_information;
    win32.write_file = stub_write;
    win32.get_console_mode = no_console;
    map('C', "prog");
    work_in("prog");
    ASSERT_EQ(dos_init(), 0);
    ASSERT_EQ(dos_program_path(), narrow(stubs.module));
    tell_temporary_path();
  }

  int replace() {
    return dos_replace(at_utf8("prog/TWINLST.TMP").c_str(), at_utf8("prog/TWINLST.EXE").c_str());
  }
};

TEST_F(Program, TheReplaceLeavesACompleteProgramFileAtItsNameOrSaysWhichFileToRename) {
  struct Case {
    const char* what;
    const char* stale;            // what stands at the aside file's name before, nullptr nothing
    std::set<int> failing_moves;  // 1: aside, 2: the copy into place, 3: the aside back
    bool refuse_aside_delete;
    int ok;
    const char* program;  // what stands at the program file's name afterwards
    const char* copy;     // at the temporary copy's name
    const char* aside;    // at the aside file's name
  };
  const Case cases[] = {
      {"every step works", nullptr, {}, false, 1, "MZ new program", "(none)", "(none)"},
      {"the aside file of an earlier save goes first", "MZ older program", {}, false, 1, "MZ new program", "(none)",
       "(none)"},
      {"a file that is no program is in the way", "my notes", {}, false, 0, "MZ old program", "MZ new program",
       "my notes"},
      {"the running file cannot be removed", nullptr, {}, true, 1, "MZ new program", "(none)", "MZ old program"},
      {"the rename aside fails", nullptr, {1}, false, 0, "MZ old program", "MZ new program", "(none)"},
      {"the move into place fails", nullptr, {2}, false, 0, "MZ old program", "MZ new program", "(none)"},
      {"the move back fails too", nullptr, {2, 3}, false, 0, "(none)", "MZ new program", "MZ old program"},
  };
  for (const Case& c : cases) {
    make_file("prog/TWINLST.EXE", "MZ old program");
    make_file("prog/TWINLST.TMP", "MZ new program");
    DeleteFileW(at("prog/TWINLST.OLD").c_str());
    if (c.stale != nullptr) make_file("prog/TWINLST.OLD", c.stale);
    stubs.failing_moves = c.failing_moves;
    stubs.moves = 0;
    stubs.refuse_aside_delete = c.refuse_aside_delete;
    stubs.output.clear();
    EXPECT_EQ(replace() == 0, c.ok == 1) << c.what;
    EXPECT_EQ(read_file("prog/TWINLST.EXE"), c.program) << c.what;
    EXPECT_EQ(read_file("prog/TWINLST.TMP"), c.copy) << c.what;
    EXPECT_EQ(read_file("prog/TWINLST.OLD"), c.aside) << c.what;
    if (std::string(c.program) == "(none)") {
      EXPECT_NE(stubs.output.find("No program file stands at " + shown("prog/TWINLST.EXE") + " now: rename " +
                                  shown("prog/TWINLST.TMP") + " (with the new list) or " +
                                  shown("prog/TWINLST.OLD") + " (the old one) to it."),
                std::string::npos)
          << stubs.output;
    } else {
      EXPECT_EQ(stubs.output, "") << c.what;
    }
  }
}

// The aside file that Windows would not let go while the old program ran
// goes once the next run holds the lock, never while another run holds it.
TEST_F(Program, TheNextStartRemovesTheAsideFileOfAnEarlierSave) {
  make_file("prog/TWINLST.OLD", "MZ old program");
  start();
  win32.lock_file = held_elsewhere;
  EXPECT_EQ(dos_lock_program(), DOS_IN_USE);
  EXPECT_TRUE(exists("prog/TWINLST.OLD")) << "another run's save may be using it";
  start();
  ASSERT_EQ(dos_lock_program(), 0);
  EXPECT_FALSE(exists("prog/TWINLST.OLD"));
  make_file("prog/TWINLST.OLD", "my notes");
  start();
  ASSERT_EQ(dos_lock_program(), 0);
  EXPECT_EQ(read_file("prog/TWINLST.OLD"), "my notes") << "a file that is no program is left alone";
}

TEST_F(Program, TheProgramFileAndItsCopiesAreToldApartFromOtherFiles) {
  make_file("prog/twinlst.tmp");
  make_file("prog/TWINLST.OLD", "notes");
  make_file("prog/OTHER.EXE");
  ASSERT_TRUE(CreateHardLinkW(at("prog/LINK.EXE").c_str(), at("prog/TWINLST.EXE").c_str(), nullptr));
  start();
  struct Case {
    const char* name;
    int is_program;
  };
  const Case cases[] = {{"TWINLST.EXE", 1}, {"TWINLST.TMP", 1}, {"TWINLST.OLD", 1},
                        {"LINK.EXE", 1},    {"OTHER.EXE", 0},   {"NONE.EXE", 1}};
  ASSERT_EQ(names("T*.OLD", DOS_EVERY_ENTRY), std::vector<std::string>{"TWINLST.OLD"});
  for (const Case& c : cases) EXPECT_EQ(dos_is_program_file(c.name) != 0, c.is_program == 1) << c.name;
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

void end_by_throwing(unsigned code) { throw RunEnded{code}; }

// A program file of ours: the list area behind a few bytes of code, and the
// check value the seal step writes; the test program's own check is set to
// it, as for the program file it was built as.
std::string sealed_program() {
  const std::string code = "MZ code and texts", texts = "more texts";
  std::string area = "*NAMES";
  area.resize(LIST_AREA_SIZE, 0);
  uint16_t check = 0;
  for (unsigned char byte : code + area.substr(0, LIST_MARKER_LENGTH) + texts) check = check_add(check, byte);
  list_area.check = check;
  return code + area + std::string{static_cast<char>(check & 0xFF), static_cast<char>(check >> 8)} + texts;
}

// The check before pass 1 tries the replace's first step, the rename aside:
// a program file held open without delete sharing, or a file at the aside
// name that is not the aside file of an earlier save or cannot be removed,
// ends the run with exit code 2 and the file in the way named, nothing
// touched; the aside file of an earlier save goes, and the check passes.
TEST_F(Program, TheCheckBeforePassOneFindsTheFileInTheWayOfTheRenameAside) {
  const std::string in_the_way = "\r\nCannot save the list: the file " + shown("prog/TWINLST.OLD") +
                                 " is in the way of the save (it is read-only, in use, or no program):"
                                 " rename or remove it. Cancelled.\r\n";
  const std::string held = "\r\nCannot save the list: the program file " + shown("prog/TWINLST.EXE") +
                           " is held open by another program and cannot be replaced. Cancelled.\r\n";
  struct Case {
    const char* what;
    const char* aside;     // what stands at the aside file's name, nullptr nothing
    const char* held;      // a file another program holds open without delete sharing, nullptr none
    bool read_only;        // the aside file is read-only
    bool running;          // Windows refuses to remove the aside file, as for a program that runs
    std::string message;   // "" when the check passes
  };
  const Case cases[] = {
      {"no aside file", nullptr, nullptr, false, false, ""},
      {"the aside file of an earlier save", "MZ older program", nullptr, false, false, ""},
      {"a read-only aside file", "MZ older program", nullptr, true, false, in_the_way},
      {"a held aside file", "MZ older program", "prog/TWINLST.OLD", false, false, in_the_way},
      {"an aside file that still runs", "MZ older program", nullptr, false, true, in_the_way},
      {"an aside file that is no program", "my notes", nullptr, false, false, in_the_way},
      {"a held program file", nullptr, "prog/TWINLST.EXE", false, false, held},
  };
  const uint16_t own_check = list_area.check;
  const std::string program = sealed_program();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start();
    win32.exit = end_by_throwing;
    make_file("prog/TWINLST.EXE", program);
    SetFileAttributesW(at("prog/TWINLST.OLD").c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(at("prog/TWINLST.OLD").c_str());
    if (c.aside != nullptr) make_file("prog/TWINLST.OLD", c.aside);
    if (c.read_only) SetFileAttributesW(at("prog/TWINLST.OLD").c_str(), FILE_ATTRIBUTE_READONLY);
    HANDLE other = c.held == nullptr ? INVALID_HANDLE_VALUE
                                     : CreateFileW(at(c.held).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                   nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_EQ(other == INVALID_HANDLE_VALUE, c.held == nullptr);
    stubs.refuse_aside_delete = c.running;
    stubs.output.clear();
    int code = -1;
    try {
      check_save(carrier_path());
    } catch (const RunEnded& end) {
      code = static_cast<int>(end.code);
    }
    if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
    EXPECT_EQ(code, c.message.empty() ? -1 : 2);
    EXPECT_EQ(stubs.output, c.message);
    EXPECT_EQ(read_file("prog/TWINLST.EXE"), program);
    EXPECT_EQ(read_file("prog/TWINLST.OLD"), c.message == in_the_way ? c.aside : "(none)");
    EXPECT_FALSE(exists("prog/TWINLST.TMP"));
  }
  SetFileAttributesW(at("prog/TWINLST.OLD").c_str(), FILE_ATTRIBUTE_NORMAL);
  list_area.check = own_check;
}

// The run's lock: another run's is told from a failure and from a file
// system that keeps none, and the files of the folder that share the
// temporary copy's name (`twinlst` beside `TWINLST.EXE`) are locked too.
DWORD lock_error = 0;
BOOL WINAPI lock_fails(HANDLE, DWORD, DWORD, DWORD, DWORD, LPOVERLAPPED) {
  SetLastError(lock_error);
  return FALSE;
}

// Locks `h` as a run does; true when it could.
bool lock_as_a_run(HANDLE h) {
  OVERLAPPED o{};
  o.OffsetHigh = 0x7FFFFFFF;
  return LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &o);
}

TEST_F(Program, TheLockTellsAnotherRunFromAFailureAndCoversTheFilesSharingTheTemporaryName) {
  struct Case {
    DWORD error;
    int status;  // -1: a failure of its own, neither 0 nor another run's
  };
  const Case cases[] = {{ERROR_LOCK_VIOLATION, DOS_IN_USE}, {ERROR_NOT_SUPPORTED, 0}, {ERROR_INVALID_FUNCTION, 0},
                        {ERROR_INVALID_PARAMETER, -1}};
  for (const Case& c : cases) {
    start();
    lock_error = c.error;
    win32.lock_file = lock_fails;
    int status = dos_lock_program();
    if (c.status >= 0) {
      EXPECT_EQ(status, c.status) << c.error;
    } else {
      EXPECT_TRUE(status != 0 && status != DOS_IN_USE && status != DOS_TEMPORARY_IN_USE) << status;
      char reason[128];
      dos_failure_reason(reason, sizeof reason);
      EXPECT_STRNE(reason, "reason unknown");
    }
  }
  start();
  make_file("prog/twinlst", "MZ a program too");
  make_file("prog/twinlst.com", "MZ and another");
  make_file("prog/TWINLST.TMP", "a copy");
  make_file("prog/TWINLST.OLD", "no program: it stays");
  HANDLE other = CreateFileW(at("prog/twinlst").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_TRUE(lock_as_a_run(other));
  EXPECT_EQ(dos_lock_program(), DOS_TEMPORARY_IN_USE) << "another run holds a file with the same temporary name";
  CloseHandle(other);
  ASSERT_EQ(dos_lock_program(), 0);
  for (const char* name : {"twinlst", "twinlst.com", "TWINLST.TMP", "TWINLST.OLD"}) {
    HANDLE h = CreateFileW(at(std::string("prog/") + name).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    const bool own = std::string(name).starts_with("TWINLST.");
    EXPECT_EQ(lock_as_a_run(h), own) << name << ": the run's own copies are no other run's";
    CloseHandle(h);
  }
}

DWORD WINAPI no_module(HMODULE, LPWSTR, DWORD) {
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return 0;
}

TEST_F(Program, AProgramFileThatCannotBeFoundIsNoLockAndNotKnown) {
  EXPECT_EQ(dos_program_known(), 0);
  stubs.module = at("prog/NONE.EXE");
  start();
  EXPECT_NE(dos_program_known(), 0) << "every entry then counts as the program file";
  EXPECT_NE(dos_lock_program(), 0);
  EXPECT_NE(dos_lock_program(), DOS_IN_USE);
  layer_forget();
  win32.get_module_file_name = no_module;
  ASSERT_EQ(dos_init(), 0);
  EXPECT_STREQ(dos_program_path(), "") << "no path at all";
  char reason[128];
  dos_failure_reason(reason, sizeof reason);
  EXPECT_STRNE(reason, "reason unknown") << "the reason Windows gave";
}

// The renames of the replace are one step that the end of a run by Ctrl-C
// waits for, so that it never leaves the program file's name empty.
bool in_step = false;
std::vector<bool> moves_in_step;
void step_in() { in_step = true; }
void step_out() { in_step = false; }
BOOL WINAPI move_in_step(LPCWSTR from, LPCWSTR to, DWORD flags) {
  moves_in_step.push_back(in_step);
  return stub_move(from, to, flags);
}

TEST_F(Program, TheRenamesOfTheReplaceAreOneStepForCtrlC) {
  for (int failing : {0, 2}) {
    start();
    stubs.failing_moves = {failing};
    stubs.moves = 0;
    moves_in_step.clear();
    win32.enter_save_step = step_in;
    win32.leave_save_step = step_out;
    win32.move_file = move_in_step;
    make_file("prog/TWINLST.TMP", "MZ new program");
    EXPECT_EQ(replace() == 0, failing == 0);
    EXPECT_EQ(moves_in_step, std::vector<bool>(failing == 0 ? 2 : 3, true));
    EXPECT_FALSE(in_step);
  }
}

// Where Windows allows it (NTFS), the copy goes over the running program
// file in one step, and nothing is put aside; where it refuses (FAT and
// Wine answer ERROR_INVALID_PARAMETER), the two renames follow.
TEST_F(Program, TheReplaceIsOneStepWhereWindowsAllowsIt) {
  struct Case {
    OneStep answer;
    int moves;  // MoveFileExW calls made
  };
  const Case cases[] = {{OneStep::DONE, 0}, {OneStep::REFUSED, 2}};
  for (const Case& c : cases) {
    make_file("prog/TWINLST.EXE", "MZ old program");
    make_file("prog/TWINLST.TMP", "MZ new program");
    stubs.one_step = c.answer;
    stubs.one_steps = stubs.moves = 0;
    EXPECT_EQ(replace(), 0);
    EXPECT_EQ(stubs.one_steps, 1);
    EXPECT_EQ(stubs.moves, c.moves);
    EXPECT_EQ(read_file("prog/TWINLST.EXE"), "MZ new program");
    EXPECT_FALSE(exists("prog/TWINLST.TMP"));
    EXPECT_FALSE(exists("prog/TWINLST.OLD"));
  }
}

void no_step() {}

// A run that ends between the two renames (a kill or a power loss, which
// no handler sees) leaves no program file at its name, but the old one
// aside and the new one as the copy, both whole.  The copy renamed to the
// program file's name, as README says, is the program file with the new
// list, and its first start removes the aside file.
TEST_F(Program, ARunEndedBetweenTheRenamesLeavesBothProgramFilesWhole) {
  make_file("prog/TWINLST.TMP", "MZ new program");
  stubs.ending_move = 2;  // the copy into place
  win32.enter_save_step = no_step;
  win32.leave_save_step = no_step;
  EXPECT_THROW(replace(), RunEnded);
  EXPECT_FALSE(exists("prog/TWINLST.EXE"));
  EXPECT_EQ(read_file("prog/TWINLST.OLD"), "MZ old program");
  EXPECT_EQ(read_file("prog/TWINLST.TMP"), "MZ new program");
  ASSERT_TRUE(MoveFileW(at("prog/TWINLST.TMP").c_str(), at("prog/TWINLST.EXE").c_str()));
  stubs.ending_move = 0;
  start();
  ASSERT_EQ(dos_lock_program(), 0);
  EXPECT_EQ(read_file("prog/TWINLST.EXE"), "MZ new program");
  EXPECT_FALSE(exists("prog/TWINLST.OLD"));
  EXPECT_EQ(stubs.output, "");
}

// The temporary copy of a save that a kill cut short (no handler sees a
// kill; under Wine SIGTERM is one) goes once the next run holds the lock,
// when it is a copy of a program file: it holds the list area's marker.  A
// file of the user's under its name stays, and so does every copy while
// another run holds the lock (its save may be writing it).
TEST_F(Program, TheNextStartRemovesTheCopyOfASaveCutShort) {
  const std::string marker = "*NAMES";
  struct Case {
    const char* what;
    std::string copy;
    bool other_run;
    bool removed;
  };
  const Case cases[] = {
      {"a copy cut short", "MZ code" + marker + "part of the list", false, true},
      {"a copy whose marker two reads meet in", std::string(64 * 1024 - 3, 'x') + marker, false, true},
      {"a file of the user's", "MZ my own program, with NAMES", false, false},
      {"a copy while another run holds the lock", "MZ code" + marker, true, false},
  };
  for (const Case& c : cases) {
    make_file("prog/TWINLST.TMP", c.copy);
    start();
    if (c.other_run) win32.lock_file = held_elsewhere;
    EXPECT_EQ(dos_lock_program() == 0, !c.other_run) << c.what;
    EXPECT_EQ(exists("prog/TWINLST.TMP"), !c.removed) << c.what;
    EXPECT_EQ(read_file("prog/TWINLST.EXE"), "MZ old program") << c.what;
  }
}
}  // namespace
}  // namespace win32_test

namespace win32_test {
namespace {

// The list file that TWINLST_LIST_FILE names takes the program file's place
// as the carrier of the list: its full path, its lock, and it, its copy and
// its aside file never offered (the program file's own are not offered
// either).
class ListFile : public Program {
 protected:
  void SetUp() override {
    Layer::SetUp();
    make_dir("prog");
    make_dir("prog/STICK");
    make_file("prog/TWINLST.EXE", "MZ old program");
    make_file("prog/STICK/CARRY.EXE", "MZ the carrier");
    stubs = Stubs{};
    stubs.module = at("prog/TWINLST.EXE");
  }
  void TearDown() override {
    SetEnvironmentVariableW(L"TWINLST_LIST_FILE", nullptr);
    Program::TearDown();
  }
  void start_with(const wchar_t* value) {
    SetEnvironmentVariableW(L"TWINLST_LIST_FILE", value);
    start();
  }
};

TEST_F(ListFile, ItsPathIsTakenInFullAndAMissingOneIsKeptForTheCoreToRefuse) {
  start_with(L"STICK\\CARRY.EXE");
  EXPECT_STRCASEEQ(dos_list_file(), at_utf8("prog/STICK/CARRY.EXE").c_str());
  EXPECT_EQ(dos_program_known(), 0);
  start_with(L"STICK\\NONE.EXE");
  EXPECT_STRCASEEQ(dos_list_file(), at_utf8("prog/STICK/NONE.EXE").c_str());
  EXPECT_NE(dos_program_known(), 0) << "a list file that cannot be looked at: every entry might be it";
  start_with(L"");
  EXPECT_STREQ(dos_list_file(), "");
  layer_forget();
  EXPECT_STREQ(dos_list_file(), "");
}

TEST_F(ListFile, ItAndItsCopiesAreNeverOffered) {
  make_file("prog/STICK/carry.tmp");
  make_file("prog/STICK/CARRY.OLD", "notes");
  make_file("prog/STICK/OTHER.EXE");
  make_file("prog/STICK/TWINLST.TMP");
  start_with(L"STICK\\CARRY.EXE");
  ASSERT_EQ(dos_change_directory("STICK"), 0);
  ASSERT_EQ(names("C*.OLD", DOS_EVERY_ENTRY), std::vector<std::string>{"CARRY.OLD"});
  struct Case {
    const char* name;
    int is_program;
  };
  const Case cases[] = {{"CARRY.EXE", 1}, {"CARRY.TMP", 1}, {"CARRY.OLD", 1}, {"OTHER.EXE", 0},
                        {"TWINLST.TMP", 0}};
  for (const Case& c : cases) EXPECT_EQ(dos_is_program_file(c.name) != 0, c.is_program == 1) << c.name;
  ASSERT_EQ(dos_change_directory("\\"), 0);
  EXPECT_NE(dos_is_program_file("TWINLST.EXE"), 0) << "the program file itself stays out too";
}

TEST_F(ListFile, TheRunLocksItInPlaceOfTheProgramFileWithTheFilesSharingItsTemporaryName) {
  make_file("prog/STICK/carry", "MZ a program too");
  start_with(L"STICK\\CARRY.EXE");
  HANDLE other = CreateFileW(at("prog/STICK/carry").c_str(), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_TRUE(lock_as_a_run(other));
  EXPECT_EQ(dos_lock_program(), DOS_TEMPORARY_IN_USE);
  CloseHandle(other);
  ASSERT_EQ(dos_lock_program(), 0);
  for (const char* name : {"prog/STICK/CARRY.EXE", "prog/STICK/carry", "prog/TWINLST.EXE"}) {
    HANDLE h = CreateFileW(at(name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(lock_as_a_run(h), std::string(name) == "prog/TWINLST.EXE") << name;
    CloseHandle(h);
  }
}

}  // namespace
}  // namespace win32_test

namespace win32_test {
namespace {

// A list file keeps no program running, so its next start can come after
// a run that ended between the replace's two renames: it finds no list
// file, but its aside file and its copy, says which to rename to its name,
// and touches neither (the copy holds the new list).
TEST_F(ListFile, ItsNextStartAfterARunEndedBetweenTheRenamesSaysWhichFileToRename) {
  const std::string copy = "MZ the carrier with *NAMES and the new list";
  start_with(L"STICK\\CARRY.EXE");
  make_file("prog/STICK/CARRY.TMP", copy);
  stubs.ending_move = 2;  // the copy into place
  win32.enter_save_step = no_step;
  win32.leave_save_step = no_step;
  EXPECT_THROW(dos_replace(at_utf8("prog/STICK/CARRY.TMP").c_str(), at_utf8("prog/STICK/CARRY.EXE").c_str()), RunEnded);
  stubs.ending_move = 0;
  start_with(L"STICK\\CARRY.EXE");
  EXPECT_NE(dos_lock_program(), 0);
  EXPECT_EQ(stubs.output, "\r\nNo program file stands at " + shown("prog/STICK/CARRY.EXE") + " now: rename " +
                              shown("prog/STICK/CARRY.TMP") + " (with the new list) or " +
                              shown("prog/STICK/CARRY.OLD") + " (the old one) to it.\r\n");
  EXPECT_EQ(read_file("prog/STICK/CARRY.TMP"), copy);
  EXPECT_EQ(read_file("prog/STICK/CARRY.OLD"), "MZ the carrier");
}

}  // namespace
}  // namespace win32_test
