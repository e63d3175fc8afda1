// The program file on Linux: told among the entries by its identity, and the
// run's lock on it and on the files that share its temporary copy's name.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <map>

#include "platform/posix/program.h"
#include "tests/posix/layer_fixture.h"

namespace layer_test {
namespace {

// ---------------------------------------------------------------- the program path

TEST_F(Layer, ProgramPathIsTheResolvedProgramFile) {
  program_path_init();
  const char* path = dos_program_path();
  ASSERT_EQ(path[0], '/');
  char expected[4096];
  ssize_t n = readlink("/proc/self/exe", expected, sizeof expected - 1);
  ASSERT_GT(n, 0);
  expected[n] = 0;
  EXPECT_STREQ(path, expected);
}

// ---------------------------------------------------------------- the program file among the entries

// The program file is told by its file identity: the test makes a folder
// of its own stand for the program file's, since the program file of a
// unit test is the test binary.
std::string program_stand_in;   // host path the program file's identity is taken from
std::string program_folder_stand_in;  // and its folder's
int stand_in_fstatat(int dirfd, const char* path, struct stat* st, int flags) {
  if (dirfd == AT_FDCWD && path == std::string(dos_program_path()))
    return fstatat(AT_FDCWD, program_stand_in.c_str(), st, flags);
  if (dirfd == AT_FDCWD && path == fs::path(dos_program_path()).parent_path().string())
    return fstatat(AT_FDCWD, program_folder_stand_in.c_str(), st, flags);
  if (std::string(path) == "unreadable") return errno = EACCES, -1;
  return fstatat(dirfd, path, st, flags);
}

TEST_F(Layer, TheProgramFileIsToldByItsIdentity) {
  program_path_init();
  const std::string base = fs::path(dos_program_path()).filename().string();
  const std::string stem = fs::path(base).stem().string();
  make_dir("stick");
  make_file("stick/" + base, "program");
  program_stand_in = at("stick/" + base);
  program_folder_stand_in = at("stick");
  ASSERT_EQ(link(at("stick/" + base).c_str(), at("stick/hard link.exe").c_str()), 0);
  ASSERT_EQ(symlink(base.c_str(), at("stick/symlink.exe").c_str()), 0);
  make_file("stick/copy.exe", "program");
  make_file("stick/" + stem + ".tmp", "temporary");
  make_file("stick/" + stem + ".OLD", "put aside by a save on Windows");
  make_file("stick/unreadable");
  make_dir("other");
  make_file("other/" + stem + ".TMP", "not beside the program file");
  host.fstatat = stand_in_fstatat;
  start_on_c();
  // Host name -> whether it counts as the program file.
  const std::map<std::string, int> expected = {
      {base, 1}, {"hard link.exe", 1}, {stem + ".tmp", 1}, {stem + ".OLD", 1}, {"unreadable", 1},
      {"symlink.exe", 0}, {"copy.exe", 0}};
  ASSERT_EQ(dos_change_directory("STICK"), 0);
  std::map<std::string, int> told;
  for (const std::string& name : names("*.*", 0, FIND_NAMES)) {
    char host_name[64];
    ASSERT_GE(dos_host_name(name.c_str(), host_name, sizeof host_name), 0) << name;
    told[host_name] = dos_is_program_file(name.c_str()) != 0;
  }
  EXPECT_EQ(told, expected);
  EXPECT_NE(dos_is_program_file("NONE.TXT"), 0) << "no entry: cannot tell";
  ASSERT_EQ(dos_change_directory("\\OTHER"), 0);
  const std::vector<std::string> there = names("*.*", 0);
  ASSERT_EQ(there.size(), 1u);
  EXPECT_EQ(dos_is_program_file(there[0].c_str()), 0) << "a temporary name in another folder";
}

// The list file TWINLST_LIST_FILE names, and its temporary copy and aside
// file beside it, count as the program file does; a list file that cannot be looked at
// makes every entry count.
TEST_F(Layer, TheListFileAndItsCopyAreToldAsWell) {
  make_dir("stick");
  make_file("stick/TWINLST.EXE", "list file");
  make_file("stick/twinlst.tmp", "its copy");
  make_file("stick/TWINLST.OLD", "put aside by a save on Windows");
  make_file("stick/OTHER.EXE", "program");
  setenv("TWINLST_LIST_FILE", at("stick/TWINLST.EXE").c_str(), 1);
  start_on_c();
  EXPECT_EQ(dos_program_known(), 0);
  ASSERT_EQ(dos_change_directory("STICK"), 0);
  EXPECT_NE(dos_is_program_file("TWINLST.EXE"), 0);
  EXPECT_NE(dos_is_program_file("TWINLST.TMP"), 0);
  EXPECT_NE(dos_is_program_file("TWINLST.OLD"), 0);
  EXPECT_EQ(dos_is_program_file("OTHER.EXE"), 0);

  setenv("TWINLST_LIST_FILE", at("stick/GONE.EXE").c_str(), 1);
  start_on_c();
  EXPECT_NE(dos_program_known(), 0);
  ASSERT_EQ(dos_change_directory("STICK"), 0);
  EXPECT_NE(dos_is_program_file("OTHER.EXE"), 0);
}

// The temporary copy is the file the run names, not one the layer works out.
TEST_F(Layer, TheTemporaryCopyIsTheFileTheRunNames) {
  program_path_init();
  const std::string base = fs::path(dos_program_path()).filename().string();
  const std::string stem = fs::path(base).stem().string();
  make_dir("stick");
  make_file("stick/" + base, "program");
  make_file("stick/" + stem + ".TMP", "no copy of this run");
  make_file("stick/ELSE.TMP", "the copy");
  program_stand_in = at("stick/" + base);
  program_folder_stand_in = at("stick");
  host.fstatat = stand_in_fstatat;
  start_on_c();
  dos_set_temporary_paths((fs::path(dos_program_path()).parent_path() / "ELSE.TMP").c_str(), "");
  ASSERT_EQ(dos_change_directory("STICK"), 0);
  // Host name -> whether it counts as the program file.
  auto told = [&] {
    std::map<std::string, int> out;
    for (const std::string& name : names("*.TMP", 0, FIND_NAMES)) {
      char host_name[64];
      EXPECT_GE(dos_host_name(name.c_str(), host_name, sizeof host_name), 0) << name;
      out[host_name] = dos_is_program_file(name.c_str()) != 0;
    }
    return out;
  };
  EXPECT_EQ(told(), (std::map<std::string, int>{{stem + ".TMP", 0}, {"ELSE.TMP", 1}}));
  dos_set_temporary_paths("", "");
  EXPECT_EQ(told(), (std::map<std::string, int>{{stem + ".TMP", 0}, {"ELSE.TMP", 0}})) << "no copy told: none hidden";
}

// ---------------------------------------------------------------- the program file's lock

int flock_error;      // errno of the fake flock, 0 for success
int flock_operation;  // what it was asked for first
int fake_flock(int, int operation) {
  if (flock_operation == 0) flock_operation = operation;
  return flock_error == 0 ? 0 : (errno = flock_error, -1);
}
// Test processes side by side share the test program as their program file.
int unlocked_fcntl_lock(int, int command, struct flock* lock) {
  if (command == F_OFD_GETLK) lock->l_type = F_UNLCK;
  return 0;
}

// The lock is taken without waiting; another run's lock refuses the run,
// a file system that keeps no locks does not, and any other failure of the
// lock refuses it too, as a run without the lock would go on unguarded.
TEST_F(Layer, TheProgramLockFailsOnlyWhileAnotherRunHoldsIt) {
  start_on_c();
  host.flock = fake_flock;
  host.fcntl_lock = unlocked_fcntl_lock;
  constexpr int OTHER = -1;  // a failure of its own
  const struct {
    int error;
    int result;
  } rows[] = {{0, 0}, {EWOULDBLOCK, DOS_IN_USE}, {ENOLCK, 0}, {EINVAL, 0}, {EIO, OTHER}, {EBADF, OTHER}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.error);
    flock_operation = 0;
    flock_error = row.error;
    const int result = dos_lock_program();
    if (row.result == OTHER) {
      EXPECT_NE(result, 0);
      EXPECT_NE(result, DOS_IN_USE);
    } else {
      EXPECT_EQ(result, row.result);
    }
    EXPECT_EQ(flock_operation, LOCK_EX | LOCK_NB);
  }
}

// ----- the program file at a path of the test's own

std::string program_file;  // what the lookup of the program's own path gives
ssize_t program_readlink(const char* path, char* buf, size_t size) {
  if (strcmp(path, "/proc/self/exe") != 0) return readlink(path, buf, size);
  size_t length = std::min(program_file.size(), size);
  memcpy(buf, program_file.data(), length);
  return static_cast<ssize_t>(length);
}

// True while a run (a lock through a descriptor of its own) could take
// the file `path` names.
bool lockable(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY);
  bool free = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
  if (fd >= 0) close(fd);
  return free;
}

class ProgramLock : public Layer {
 protected:
  // Starts the layer with the program file at `rel`.
  void start_as(const std::string& rel) {
    program_file = at(rel);
    host.readlink = program_readlink;
    start_on_c();
    host_reset();
  }
};

// Another run's save renames its new program file over the name between
// this run's open and its lock: the lock follows to the file the name holds.
int renamed_over_after_open = 0;  // opens of the program file left to do so
int rename_after_open(const char* path, int flags, mode_t mode) {
  int fd = open(path, flags, mode);
  if (program_file == path && renamed_over_after_open > 0 && renamed_over_after_open--)
    rename((program_file + ".new").c_str(), path);
  return fd;
}

TEST_F(ProgramLock, TheLockIsOnTheFileThePathNamesOnceItIsTaken) {
  make_file("twinlst", "old");
  make_file("twinlst.new", "new");
  start_as("twinlst");
  renamed_over_after_open = 1;
  host.open = rename_after_open;
  EXPECT_EQ(dos_lock_program(), 0);
  host_reset();
  EXPECT_EQ(read_file("twinlst"), "new");
  EXPECT_FALSE(lockable(at("twinlst"))) << "the file the name holds now is not locked";
}

// `twinlst` and `twinlst.exe` of one folder have one temporary copy's name:
// while a run of the one holds its program file, a run of the other is
// refused, and a run holds the other's lock as well as its own.
TEST_F(ProgramLock, ProgramFilesSharingTheTemporaryNameDoNotRunSideBySide) {
  for (const char* name : {"twinlst", "twinlst.exe", "twinlst.TMP", "twinlst2.exe"}) make_file(name);
  start_as("twinlst.exe");
  int other_run = open(at("twinlst").c_str(), O_RDONLY);
  ASSERT_EQ(flock(other_run, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(dos_lock_program(), DOS_TEMPORARY_IN_USE);
  EXPECT_TRUE(lockable(at("twinlst.exe"))) << "a refused run holds nothing";
  close(other_run);

  ASSERT_EQ(link(at("twinlst.exe").c_str(), at("TwinLst.Exe").c_str()), 0);  // its own second name
  EXPECT_EQ(dos_lock_program(), 0);
  EXPECT_FALSE(lockable(at("twinlst.exe")));
  EXPECT_FALSE(lockable(at("twinlst")));
  EXPECT_TRUE(lockable(at("twinlst2.exe")));
  EXPECT_TRUE(lockable(at("twinlst.TMP")));
}

// ----- the Windows program's lock

// The byte the Windows program locks (LockFileEx), as Wine holds it: a
// POSIX record lock of the process wineserver, a read lock where it opened
// the file for reading.
constexpr off_t kWindowsByte = static_cast<off_t>(0x7FFFFFFF00000000LL);

// A record lock on that byte of `path`, of `type`, through a new open file
// description: the command F_OFD_SETLK in this process, or F_SETLK in a
// child process that holds it until `release` (its pipe) is closed.
struct RecordLock {
  bool held = false;
  int fd = -1;       // the descriptor in this process
  pid_t child = -1;  // the child process
  int release = -1;  // the write end the child waits on
};
bool try_record_lock(int fd, int command, short type) {
  struct flock byte = {};
  byte.l_type = type;
  byte.l_whence = SEEK_SET;
  byte.l_start = kWindowsByte;
  byte.l_len = 1;
  return fcntl(fd, command, &byte) == 0;
}
RecordLock hold_record_lock(const std::string& path, bool in_child, short type = F_RDLCK) {
  RecordLock held;
  const int flags = type == F_RDLCK ? O_RDONLY : O_RDWR;
  if (!in_child) {
    held.fd = open(path.c_str(), flags);
    held.held = held.fd >= 0 && try_record_lock(held.fd, F_OFD_SETLK, type);
    return held;
  }
  int ready[2], release[2];
  if (pipe(ready) != 0 || pipe(release) != 0) return held;
  held.child = fork();
  if (held.child == 0) {
    close(ready[0]);
    close(release[1]);
    int fd = open(path.c_str(), flags);
    char ok = fd >= 0 && try_record_lock(fd, F_SETLK, type) ? 'y' : 'n';
    if (write(ready[1], &ok, 1) != 1) _exit(1);
    while (read(release[0], &ok, 1) > 0) {
    }
    _exit(0);
  }
  close(ready[1]);
  close(release[0]);
  held.release = release[1];
  char ok = 'n';
  held.held = read(ready[0], &ok, 1) == 1 && ok == 'y';
  close(ready[0]);
  return held;
}
void let_go(RecordLock* held) {
  if (held->fd >= 0) close(held->fd);
  if (held->release >= 0) close(held->release);
  if (held->child > 0) waitpid(held->child, nullptr, 0);
  *held = RecordLock{};
}

// A Windows run under Wine that holds the program file, or a file sharing
// its temporary name, keeps a run here off it; and a run here holds the
// byte of a Windows program (a file beginning with MZ) so that a Windows
// run started later is refused, whether the run here is one of that file
// or of the Linux program beside it.  The Windows run's lock both in
// another process, as wineserver holds it, and through another open file
// description of this one.
TEST_F(ProgramLock, TheWindowsProgramsLockAndOursKeepOffEachOther) {
  make_file("TWINLST.EXE", "MZ the Windows program");
  make_file("twinlst", "\x7f" "ELF the Linux program");
  const struct {
    const char* run;   // the program file of the run here
    const char* held;  // the file a Windows run holds
    int result;
  } cases[] = {{"TWINLST.EXE", "TWINLST.EXE", DOS_IN_USE},
               {"TWINLST.EXE", "twinlst", DOS_TEMPORARY_IN_USE},
               {"twinlst", "twinlst", DOS_IN_USE},
               {"twinlst", "TWINLST.EXE", DOS_TEMPORARY_IN_USE}};
  for (bool in_child : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.run) + ", " + c.held + (in_child ? " held in another process" : " held here"));
      start_as(c.run);
      RecordLock windows_run = hold_record_lock(at(c.held), in_child);
      ASSERT_TRUE(windows_run.held);
      EXPECT_EQ(dos_lock_program(), c.result);
      let_go(&windows_run);
      EXPECT_TRUE(lockable(at(c.run))) << "a refused run holds nothing";
    }
  }
  for (const char* run : {"TWINLST.EXE", "twinlst"}) {
    start_as(run);
    ASSERT_EQ(dos_lock_program(), 0);
    for (bool in_child : {false, true}) {
      SCOPED_TRACE(std::string(run) + (in_child ? ", from another process" : ", from this one"));
      RecordLock windows_run = hold_record_lock(at("TWINLST.EXE"), in_child);
      EXPECT_FALSE(windows_run.held) << "a Windows run started now would run beside this one";
      let_go(&windows_run);
    }
  }
}

}  // namespace
}  // namespace layer_test
