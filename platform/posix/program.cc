// The program file on Linux: its path (/proc/self/exe), its identity (device
// and inode, and its folder's), taken at start, which tells the program file,
// its temporary copy and its aside file among the entries of a listing, and
// the run's lock on it and on the files that share its temporary copy's name.
#include "platform/posix/program.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <limits.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/services.h"
#include "platform/posix/failure.h"
#include "platform/posix/host.h"
#include "platform/posix/listing.h"
#include "platform/posix/search.h"

// ---------------------------------------------------------------- the program path

namespace {
char program_path[PATH_MAX];  // the program file's resolved host path, "" if unknown
}  // namespace

void program_path_init() {
  ssize_t length = host.readlink("/proc/self/exe", program_path, sizeof program_path);
  if (length <= 0 || length >= static_cast<ssize_t>(sizeof program_path)) {
    note_failure(length < 0 ? errno : ENAMETOOLONG);
    program_path[0] = 0;  // unknown, or cut: no path at all is safer
    return;
  }
  program_path[length] = 0;
}

void program_path_forget() { program_path[0] = 0; }

const char* dos_program_path() { return program_path; }

// ---------------------------------------------------------------- the program file among the entries

namespace {

// A file the run carries the list in (the program file, the list file) as
// the host knows it, taken at start.
struct ProgramIdentity {
  bool known = false;      // the file could be looked at
  dev_t dev = 0;           // the file itself
  ino_t ino = 0;
  dev_t folder_dev = 0;    // the folder that holds it
  ino_t folder_ino = 0;
  std::string temporary;   // host name of its temporary copy (dos_set_temporary_paths), "" none
  std::string aside;       // host name of its aside file (dos_set_aside_paths), "" none
};

ProgramIdentity program;
ProgramIdentity list_file;  // the list file's, when dos_list_file names one

ProgramIdentity identity_of(const char* path) {
  ProgramIdentity identity;
  const char* slash = strrchr(path, '/');
  if (path[0] != '/' || slash == nullptr || slash[1] == 0) return identity;
  std::string folder(path, slash == path ? 1 : static_cast<size_t>(slash - path));
  struct stat st, folder_st;
  if (host.fstatat(AT_FDCWD, path, &st, 0) != 0 || host.fstatat(AT_FDCWD, folder.c_str(), &folder_st, 0) != 0) {
    note_failure(errno);
    return identity;
  }
  identity.dev = st.st_dev;
  identity.ino = st.st_ino;
  identity.folder_dev = folder_st.st_dev;
  identity.folder_ino = folder_st.st_ino;
  identity.known = true;
  return identity;
}

// True when the entry `host_name` (`st`) of `listing` is the file of
// `identity`, its temporary copy or its aside file (which a save on Windows
// may have left beside it).
bool is_identity(const ProgramIdentity& identity, const Listing& listing, const char* host_name,
                 const struct stat& st) {
  if (st.st_dev == identity.dev && st.st_ino == identity.ino) return true;
  return listing.dev == identity.folder_dev && listing.ino == identity.folder_ino &&
         (dos_same_name(host_name, identity.temporary.c_str()) || dos_same_name(host_name, identity.aside.c_str()));
}

// The host name of a copy (temporary or aside): its folder is its file's.
std::string name_of_copy(const char* temporary) {
  const char* slash = temporary != nullptr ? strrchr(temporary, '/') : nullptr;
  return slash != nullptr ? slash + 1 : "";
}

}  // namespace

// The list file, when there is one, must be known as well: an entry that
// might be it is never offered.
void program_identity_init() {
  program = identity_of(dos_program_path());
  list_file = ProgramIdentity{};
  if (dos_list_file()[0] != 0) {
    list_file = identity_of(dos_list_file());
    if (!list_file.known) program.known = false;
  }
}

void dos_set_temporary_paths(const char* program_temporary, const char* list_temporary) {
  program.temporary = name_of_copy(program_temporary);
  list_file.temporary = name_of_copy(list_temporary);
}

void dos_set_aside_paths(const char* program_aside, const char* list_aside) {
  program.aside = name_of_copy(program_aside);
  list_file.aside = name_of_copy(list_aside);
}

void program_identity_forget() {
  program = ProgramIdentity{};
  list_file = ProgramIdentity{};
}

int dos_program_known() { return program.known ? 0 : 1; }

namespace {

// True when entry `index` of the listing is the program file or the list
// file (by its file identity) or the temporary copy or aside file of either
// (by name, in its folder, in any letter case), or when the entry cannot be
// looked at.
bool listing_entry_is_program(const Listing& listing, uint32_t index) {
  const char* host_name = listing_host_name(listing, index);
  struct stat st;
  if (host.fstatat(listing.fd, host_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return true;
  return is_identity(program, listing, host_name, st) ||
         (list_file.known && is_identity(list_file, listing, host_name, st));
}

}  // namespace

int dos_is_program_file(const char* name) {
  if (!program.known) return 1;
  return shown_entry_that(name, listing_entry_is_program) != 0 ? 1 : 0;
}

// ---------------------------------------------------------------- the run's lock

namespace {

// The descriptor that holds the program file's lock for the run, -1 none.
int program_lock = -1;

// The descriptors that hold the locks of the files sharing the program
// file's temporary name, for the run.
std::vector<int> sibling_locks;

// Errors of flock and of record locks that say the file system keeps no
// locks (EINVAL too where the kernel has no open file description locks).
bool keeps_no_locks(int error) {
  return error == ENOLCK || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP;
}

// The byte the Windows program locks in each file it holds (LockFileEx, one
// byte at 0x7FFFFFFF00000000, far beyond any file's end), which Wine takes
// as a POSIX record lock, read or write as the file is open.  A run here
// holds an open file description lock on that byte of the same files,
// beside its flock, so that a Windows run under Wine and a run here keep
// off each other's files (a process-associated lock would go at the first
// close of any descriptor of the file).
constexpr off_t WINDOWS_LOCK_BYTE = static_cast<off_t>(0x7FFFFFFF00000000LL);
static_assert(sizeof(off_t) == 8, "the byte the Windows program locks lies beyond 32 bits");

// What taking a run's lock on a file came to.
enum LockResult {
  LOCK_TAKEN,         // held, the descriptor in *fd
  LOCK_NONE_KEPT,     // the file system keeps no locks
  LOCK_HELD_BY_ITS_RUN,     // a run of this very file holds it (or a Windows run holds its byte)
  LOCK_HELD_BY_OTHER_RUNS,  // only runs of other program files of its folder hold it (shared)
  LOCK_FAILED,        // *error tells why
};

// The record lock on the Windows program's byte of `fd`: a write lock
// where the file is open for writing (`writable`: Wine then refuses a lock
// of its own), else a read lock and a look for another's lock (a Windows
// run that came first).
LockResult lock_windows_byte(int fd, bool writable, int* error) {
  struct flock byte = {};
  byte.l_type = writable ? F_WRLCK : F_RDLCK;
  byte.l_whence = SEEK_SET;
  byte.l_start = WINDOWS_LOCK_BYTE;
  byte.l_len = 1;
  if (host.fcntl_lock(fd, F_OFD_SETLK, &byte) != 0) {
    if (errno == EAGAIN || errno == EACCES) return LOCK_HELD_BY_ITS_RUN;
    return keeps_no_locks(errno) ? LOCK_TAKEN : (*error = errno, LOCK_FAILED);
  }
  if (writable) return LOCK_TAKEN;
  byte.l_type = F_WRLCK;
  byte.l_pid = 0;
  if (host.fcntl_lock(fd, F_OFD_GETLK, &byte) == 0 && byte.l_type != F_UNLCK) return LOCK_HELD_BY_ITS_RUN;
  return LOCK_TAKEN;
}

// The flock `operation` (LOCK_EX for the run's own file, LOCK_SH for the
// files sharing its temporary name) on `fd`, without waiting.  An
// exclusive lock refused is told apart: a shared one taken in its place
// means that only runs of other program files hold the file.
LockResult flock_of_run(int fd, int operation, int* error) {
  int locked;
  while ((locked = host.flock(fd, operation | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (locked == 0) return LOCK_TAKEN;
  *error = errno;
  if (keeps_no_locks(*error)) return LOCK_NONE_KEPT;
  if (*error != EWOULDBLOCK) return LOCK_FAILED;
  if (operation == LOCK_SH) return LOCK_HELD_BY_ITS_RUN;
  return host.flock(fd, LOCK_SH | LOCK_NB) == 0 ? LOCK_HELD_BY_OTHER_RUNS : LOCK_HELD_BY_ITS_RUN;
}

// True when the file open as `fd` (at its start) is a DOS or Windows
// program ("MZ"), which a Windows run may hold as its program file.
bool windows_program(int fd) {
  char magic[2];
  return host.read(fd, magic, sizeof magic) == 2 && magic[0] == 'M' && magic[1] == 'Z';
}

// The file `path` names, opened for its locks: for reading, and a Windows
// program for writing too where this user may, so that its record lock can
// be a write lock.  Only such a file: a file open for writing cannot be
// run (ETXTBSY), and a Linux program beside it is run by name.
int open_for_lock(const char* path, bool* writable) {
  *writable = false;
  const int fd = host.open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
  if (fd < 0 || !windows_program(fd)) return fd;
  const int for_writing = host.open(path, O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
  struct stat read_st, write_st;
  const bool same = for_writing >= 0 && host.fstat(fd, &read_st) == 0 && host.fstat(for_writing, &write_st) == 0 &&
                    read_st.st_dev == write_st.st_dev && read_st.st_ino == write_st.st_ino;
  if (!same) {
    if (for_writing >= 0) host.close(for_writing);
    return fd;
  }
  host.close(fd);
  *writable = true;
  return for_writing;
}

// True when `fd` is the file `path` names now.
bool names_it(int fd, const char* path) {
  struct stat held, named;
  return host.fstat(fd, &held) == 0 && host.fstatat(AT_FDCWD, path, &named, 0) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// The run's lock (the flock `operation` and the record lock on the Windows
// program's byte) on the file `path` names at the moment the lock is
// taken: a file renamed over the name meanwhile (another run's save) is
// locked in its turn, as a lock on the file it replaced guards nothing.
LockResult lock_named_file(const char* path, int operation, int* fd, int* error) {
  constexpr int TRIES = 8;  // renames in a row that outrun the lock: give up
  *error = EBUSY;           // not EWOULDBLOCK (EAGAIN): no run was seen to hold it
  for (int tries = 0; tries < TRIES; tries++) {
    bool writable = false;
    *fd = open_for_lock(path, &writable);
    if (*fd < 0) return *error = errno, LOCK_FAILED;
    LockResult result = flock_of_run(*fd, operation, error);
    if (result == LOCK_TAKEN && !names_it(*fd, path)) {
      host.close(*fd);  // the name holds another file now, or none: once more
      continue;
    }
    if (result == LOCK_TAKEN) result = lock_windows_byte(*fd, writable, error);
    if (result != LOCK_TAKEN) host.close(*fd), *fd = -1;
    return result;
  }
  *fd = -1;
  return LOCK_FAILED;
}

// The DOS result of a lock that failed with `error`.
int lock_failure(int error) {
  note_failure(error);
  return error == ENOENT ? DOS_ERR_FILE_NOT_FOUND : DOS_ERR_ACCESS_DENIED;
}

// The DOS result of the run's own file's lock, held by another run.
int held_by(LockResult result) {
  note_failure(EWOULDBLOCK);
  return result == LOCK_HELD_BY_OTHER_RUNS ? DOS_TEMPORARY_IN_USE : DOS_IN_USE;
}

// The stem of a host name: up to its last dot, the whole name without one.
std::string stem_of(const std::string& name) { return name.substr(0, name.rfind('.')); }

// Host names of the regular files of `folder` (other than `own` and other
// names of the locked file `locked`) whose temporary copy's name would be
// `temporary`, the locked file's own (the same stem in any letter case, as
// a FAT medium sees it); its own copy is none of them.  0, or the errno of
// a failure.
int names_sharing_the_temporary(const std::string& folder, const std::string& own, const std::string& temporary,
                                int locked, std::vector<std::string>* names) {
  struct stat own_st;
  if (host.fstat(locked, &own_st) != 0) return errno;
  int fd = host.open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return errno;
  alignas(8) char buffer[8192];
  ssize_t got;
  while ((got = host.getdents64(fd, buffer, sizeof buffer)) > 0) {
    for (ssize_t at = 0; at < got;) {
      const struct dirent64* d = reinterpret_cast<const struct dirent64*>(buffer + at);
      at += d->d_reclen;
      const std::string name = d->d_name;
      if (name == own || !dos_same_name((stem_of(name) + ".TMP").c_str(), temporary.c_str()) ||
          dos_same_name(name.c_str(), temporary.c_str()))
        continue;
      struct stat st;
      if (host.fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
          (st.st_dev != own_st.st_dev || st.st_ino != own_st.st_ino))
        names->push_back(name);
    }
  }
  int error = got < 0 ? errno : 0;
  host.close(fd);
  return error;
}

void release_program_locks() {
  if (program_lock >= 0) host.close(program_lock);
  program_lock = -1;
  for (int fd : sibling_locks) host.close(fd);
  sibling_locks.clear();
}

}  // namespace

// The program file is locked first (exclusive), then every other file of
// its folder that shares its temporary copy's name (`twinlst` beside
// `twinlst.exe`, shared): a run of one of those holds its own first, so of
// two such runs at least the later one finds the other's lock, and a run
// refused its own file tells a run of that file from a run of another.
int dos_lock_program() {
  release_program_locks();  // taken afresh
  const bool of_list_file = dos_list_file()[0] != 0;
  const std::string path = of_list_file ? dos_list_file() : dos_program_path();
  const size_t slash = path.rfind('/');
  if (path.empty() || slash == std::string::npos) return lock_failure(ENOENT);
  int error = 0;
  const LockResult own = lock_named_file(path.c_str(), LOCK_EX, &program_lock, &error);
  if (own == LOCK_NONE_KEPT) return 0;  // a file system without locks lets every run go on
  if (own == LOCK_FAILED) return lock_failure(error);
  if (own != LOCK_TAKEN) return held_by(own);
  const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
  std::vector<std::string> names;
  const std::string& temporary = of_list_file ? list_file.temporary : program.temporary;
  error = names_sharing_the_temporary(folder, path.substr(slash + 1), temporary, program_lock, &names);
  if (error != 0) return release_program_locks(), lock_failure(error);
  for (const std::string& name : names) {
    int fd = -1;
    const LockResult sibling = lock_named_file((folder + "/" + name).c_str(), LOCK_SH, &fd, &error);
    if (sibling == LOCK_TAKEN) sibling_locks.push_back(fd);
    // A file gone meanwhile, or one this user may not open, is no run's.
    if (sibling == LOCK_FAILED && (error == ENOENT || error == EACCES)) continue;
    if (sibling == LOCK_FAILED) return release_program_locks(), lock_failure(error);
    if (sibling != LOCK_TAKEN && sibling != LOCK_NONE_KEPT)
      return release_program_locks(), note_failure(EWOULDBLOCK), DOS_TEMPORARY_IN_USE;
  }
  return 0;
}
