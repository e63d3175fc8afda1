// The real host calls behind `host`, and host_reset.
#include "platform/posix/host.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/statvfs.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>

namespace {

// ---------------------------------------------------------------- calls that need a shape of their own

int real_open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

int real_openat(int dirfd, const char* path, int flags, mode_t mode) {
  return ::openat(dirfd, path, flags, mode);
}

// The system call's number where the C library's headers are older than it.
#ifndef SYS_fchmodat2
#define SYS_fchmodat2 452
#endif

int real_fchmod_path(int fd, mode_t mode) {
  return static_cast<int>(::syscall(SYS_fchmodat2, fd, "", mode, AT_EMPTY_PATH));
}

#ifndef SYS_getxattrat
#define SYS_getxattrat 464
#endif

// What getxattrat(2) takes for the value (Linux 6.13).
struct XattrArgs {
  uint64_t value;
  uint32_t size;
  uint32_t flags;
};

bool no_getxattrat = false;  // the kernel has no getxattrat: every read goes by a path

// getxattrat(2) where the kernel has it; else lgetxattr(2) of `path` as it
// stands (AT_FDCWD) or through the folder's descriptor in /proc.
ssize_t real_getxattrat(int dirfd, const char* path, const char* name, void* value, size_t size) {
  if (dirfd != AT_FDCWD && !no_getxattrat) {
    const uint32_t room = static_cast<uint32_t>(size > UINT32_MAX ? UINT32_MAX : size);
    XattrArgs args = {reinterpret_cast<uintptr_t>(value), room, 0};
    const long got = ::syscall(SYS_getxattrat, dirfd, path, AT_SYMLINK_NOFOLLOW, name, &args, sizeof args);
    if (got >= 0 || errno != ENOSYS) return got;
    no_getxattrat = true;
  }
  if (dirfd == AT_FDCWD) return ::lgetxattr(path, name, value, size);
  char through[PATH_MAX + 32];
  const int length = snprintf(through, sizeof through, "/proc/self/fd/%d/%s", dirfd, path);
  if (length <= 0 || static_cast<size_t>(length) >= sizeof through) return errno = ENAMETOOLONG, -1;
  return ::lgetxattr(through, name, value, size);
}

int real_fcntl_lock(int fd, int command, struct flock* lock) { return ::fcntl(fd, command, lock); }

int real_get_inode_flags(int fd, int* flags) { return ::ioctl(fd, FS_IOC_GETFLAGS, flags); }
int real_window_size(int fd, struct winsize* size) { return ::ioctl(fd, TIOCGWINSZ, size); }

// The layer never asks for more than one 16-bit block.
size_t real_largest_free() { return 65535; }

void real_exit(int code) { _exit(code); }

int real_atexit(void (*at_end)()) { return ::atexit(at_end); }

char** real_environment() { return environ; }

constexpr HostCalls real_calls() {
  HostCalls calls{};
  calls.open = real_open;
  calls.openat = real_openat;
  calls.read = ::read;
  calls.write = ::write;
  calls.lseek = ::lseek;
  calls.fsync = ::fsync;
  calls.close = ::close;
  calls.fstat = ::fstat;
  calls.fstatat = ::fstatat;
  calls.statx = ::statx;
  calls.unlinkat = ::unlinkat;
  calls.renameat = ::renameat;
  calls.renameat2 = ::renameat2;
  calls.mkdirat = ::mkdirat;
  calls.fchmod = ::fchmod;
  calls.fchmod_path = real_fchmod_path;
  calls.flock = ::flock;
  calls.fcntl_lock = real_fcntl_lock;
  calls.fstatvfs = ::fstatvfs;
  calls.fstatfs = ::fstatfs;
  calls.get_inode_flags = real_get_inode_flags;
  calls.geteuid = ::geteuid;
  calls.getdents64 = ::getdents64;
  calls.getxattrat = real_getxattrat;
  calls.fgetxattr = ::fgetxattr;
  calls.fsetxattr = ::fsetxattr;
  calls.fremovexattr = ::fremovexattr;
  calls.getcwd = ::getcwd;
  calls.readlink = ::readlink;
  calls.realpath = ::realpath;
  calls.poll = ::poll;
  calls.isatty = ::isatty;
  calls.tcgetattr = ::tcgetattr;
  calls.tcsetattr = ::tcsetattr;
  calls.tcgetpgrp = ::tcgetpgrp;
  calls.getpgrp = ::getpgrp;
  calls.window_size = real_window_size;
  calls.sigaction = ::sigaction;
  calls.sigprocmask = ::sigprocmask;
  calls.raise = ::raise;
  calls.malloc = ::malloc;
  calls.realloc = ::realloc;
  calls.free = ::free;
  calls.largest_free = real_largest_free;
  calls.exit = real_exit;
  calls.atexit = real_atexit;
  calls.getenv = ::getenv;
  calls.environment = real_environment;
  calls.gethostname = ::gethostname;
  calls.time = ::time;
  calls.localtime = ::localtime_r;
  return calls;
}

}  // namespace

// ---------------------------------------------------------------- the table

// Constant-initialised, so that it holds the real calls before any other
// file's static start-up code runs.
constinit HostCalls host = real_calls();

void host_reset() { host = real_calls(); }
