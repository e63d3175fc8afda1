// The program file on Linux: its path (/proc/self/exe), its identity (device
// and inode, and its folder's), taken at start, which tells the program file,
// its temporary copy and its aside file among the entries of a listing, and
// the run's lock on it and on the files that share its temporary copy's name.
#include "platform/posix/program.h"

#include <dirent.h>
#include <fcntl.h>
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

// Errors of flock that say the file system keeps no locks.
bool keeps_no_locks(int error) {
  return error == ENOLCK || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP;
}

// An exclusive lock on the file `path` names at the moment the lock is
// taken: a file renamed over the name meanwhile (another run's save) is
// locked in its turn, as a lock on the file it replaced guards nothing.
// The descriptor holding the lock; -1 when the file system keeps no locks;
// else -2 with *error (EWOULDBLOCK: another run holds it).
int lock_named_file(const char* path, int* error) {
  constexpr int TRIES = 8;  // renames in a row that outrun the lock: give up
  *error = EBUSY;           // not EWOULDBLOCK (EAGAIN): no run was seen to hold it
  for (int tries = 0; tries < TRIES; tries++) {
    int fd = host.open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
    if (fd < 0) return *error = errno, -2;
    int locked;
    while ((locked = host.flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    struct stat held, named;
    if (locked != 0 || host.fstat(fd, &held) != 0) {
      *error = errno;
      host.close(fd);
      return locked != 0 && keeps_no_locks(*error) ? -1 : -2;
    }
    if (host.fstatat(AT_FDCWD, path, &named, 0) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino)
      return fd;
    host.close(fd);  // the name holds another file now, or none: once more
  }
  return -2;
}

// The DOS result of a lock that failed with `error`.
int lock_failure(int error) {
  note_failure(error);
  return error == EWOULDBLOCK ? DOS_IN_USE : error == ENOENT ? DOS_ERR_FILE_NOT_FOUND : DOS_ERR_ACCESS_DENIED;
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

// The program file is locked first, then every other file of its folder
// that shares its temporary copy's name (`twinlst` beside `twinlst.exe`):
// a run of one of those holds its own first, so of two such runs at least
// the later one finds the other's lock.
int dos_lock_program() {
  release_program_locks();  // taken afresh
  const bool of_list_file = dos_list_file()[0] != 0;
  const std::string path = of_list_file ? dos_list_file() : dos_program_path();
  const size_t slash = path.rfind('/');
  if (path.empty() || slash == std::string::npos) return lock_failure(ENOENT);
  int error = 0;
  program_lock = lock_named_file(path.c_str(), &error);
  if (program_lock == -1) return 0;  // a file system without locks lets every run go on
  if (program_lock < 0) return lock_failure(error);
  const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
  std::vector<std::string> names;
  const std::string& temporary = of_list_file ? list_file.temporary : program.temporary;
  error = names_sharing_the_temporary(folder, path.substr(slash + 1), temporary, program_lock, &names);
  if (error != 0) return release_program_locks(), lock_failure(error);
  for (const std::string& name : names) {
    int fd = lock_named_file((folder + "/" + name).c_str(), &error);
    if (fd >= 0) sibling_locks.push_back(fd);
    // A file gone meanwhile, or one this user may not open, is no run's.
    if (fd == -2 && error != ENOENT && error != EACCES) {
      release_program_locks();
      return error == EWOULDBLOCK ? (note_failure(error), DOS_TEMPORARY_IN_USE) : lock_failure(error);
    }
  }
  return 0;
}
