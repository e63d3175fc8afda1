// The host's system calls, all in one table.
//
// Every call the DOS layer makes to the host goes through `host`, so that a
// test can put its own function in a slot and make, say, the third write fail
// with ENOSPC or the rename fail with EXDEV, feed keys to the keyboard or
// catch the console's output.  host_reset() puts the real calls back.
// Nothing outside platform/ and the tests uses this table.
//
// Each slot has the signature and the results (value, errno) of the call it
// names; a replacement must keep them.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/vfs.h>
#include <sys/types.h>
#include <termios.h>
#include <time.h>

#include <cstddef>
#include <cstdint>

struct HostCalls {
  int (*open)(const char* path, int flags, mode_t mode);            // open(2)
  int (*openat)(int dirfd, const char* path, int flags, mode_t mode);  // openat(2)
  ssize_t (*read)(int fd, void* buf, size_t count);                 // read(2)
  ssize_t (*write)(int fd, const void* buf, size_t count);          // write(2)
  off_t (*lseek)(int fd, off_t offset, int whence);                 // lseek(2)
  int (*fsync)(int fd);                                             // fsync(2)
  int (*close)(int fd);                                             // close(2)
  int (*fstat)(int fd, struct stat* st);                            // fstat(2)
  int (*fstatat)(int dirfd, const char* path, struct stat* st, int flags);  // fstatat(2)
  int (*statx)(int dirfd, const char* path, int flags, unsigned mask,
               struct statx* st);                                  // statx(2)
  int (*unlinkat)(int dirfd, const char* path, int flags);          // unlinkat(2)
  int (*renameat)(int olddirfd, const char* oldpath, int newdirfd,
                  const char* newpath);                             // renameat(2)
  int (*renameat2)(int olddirfd, const char* oldpath, int newdirfd,
                   const char* newpath, unsigned flags);            // renameat2(2)
  int (*mkdirat)(int dirfd, const char* path, mode_t mode);         // mkdirat(2)
  int (*fchmod)(int fd, mode_t mode);                               // fchmod(2)
  // The mode of the entry an O_PATH descriptor holds, never through a
  // link: fchmodat2(fd, "", mode, AT_EMPTY_PATH) (Linux 6.6; ENOSYS before).
  int (*fchmod_path)(int fd, mode_t mode);
  int (*flock)(int fd, int operation);                              // flock(2)
  // Record locks: fcntl(fd, command, lock) for F_OFD_SETLK, F_OFD_GETLK,
  // F_SETLK and F_GETLK, fcntl(2).
  int (*fcntl_lock)(int fd, int command, struct flock* lock);
  int (*fstatvfs)(int fd, struct statvfs* st);                      // fstatvfs(3)
  int (*fstatfs)(int fd, struct statfs* st);                        // fstatfs(2): the file system's type
  // The inode flags of an open file or folder (FS_IMMUTABLE_FL and the
  // rest): ioctl(fd, FS_IOC_GETFLAGS, flags).
  int (*get_inode_flags)(int fd, int* flags);
  uid_t (*geteuid)();                                               // geteuid(2)
  // Directory listing: raw entries of an open directory fd, as getdents64(2);
  // 0 at the end of the folder.
  ssize_t (*getdents64)(int fd, void* buf, size_t count);
  // The extended attribute of the entry `path` names in the folder `dirfd`
  // (AT_FDCWD: `path` as it stands), the last component never followed:
  // getxattrat(2); where the kernel has no getxattrat, lgetxattr(2) of
  // "/proc/self/fd/<dirfd>/<path>", which reaches folders of any depth.
  ssize_t (*getxattrat)(int dirfd, const char* path, const char* name, void* value, size_t size);
  // Extended attributes of the open file or folder `fd`, as every change
  // of them goes: fgetxattr(2), fsetxattr(2), fremovexattr(2).
  ssize_t (*fgetxattr)(int fd, const char* name, void* value, size_t size);
  int (*fsetxattr)(int fd, const char* name, const void* value, size_t size, int flags);
  int (*fremovexattr)(int fd, const char* name);
  char* (*getcwd)(char* buf, size_t size);                          // getcwd(3)
  ssize_t (*readlink)(const char* path, char* buf, size_t size);    // readlink(2)
  char* (*realpath)(const char* path, char* resolved);              // realpath(3)
  int (*poll)(struct pollfd* fds, nfds_t nfds, int timeout);        // poll(2)
  // The terminal behind a descriptor.
  int (*isatty)(int fd);                                            // isatty(3)
  int (*tcgetattr)(int fd, struct termios* mode);                   // tcgetattr(3)
  int (*tcsetattr)(int fd, int when, const struct termios* mode);   // tcsetattr(3)
  pid_t (*tcgetpgrp)(int fd);                                       // tcgetpgrp(3)
  pid_t (*getpgrp)();                                               // getpgrp(2)
  // The terminal's size behind `fd`: ioctl(fd, TIOCGWINSZ, size), ioctl(2).
  int (*window_size)(int fd, struct winsize* size);
  // Signals.  A replacement of raise that returns lets the caller go on
  // as after a signal whose action returned.
  int (*sigaction)(int sig, const struct sigaction* action, struct sigaction* old);  // sigaction(2)
  int (*sigprocmask)(int how, const sigset_t* set, sigset_t* old);  // sigprocmask(2)
  int (*raise)(int sig);                                            // raise(3)
  void* (*malloc)(size_t size);                                     // malloc(3)
  void* (*realloc)(void* block, size_t size);                       // realloc(3)
  void (*free)(void* block);                                        // free(3)
  size_t (*largest_free)();          // what the heap can give at most (65535 here)
  // The way out: the end of the process, and what runs at a normal end.
  void (*exit)(int code);            // _exit-like end; a test may throw instead
  int (*atexit)(void (*at_end)());                                  // atexit(3)
  // What the process was started with, and the machine.
  char* (*getenv)(const char* name);                                // getenv(3)
  char** (*environment)();           // the environment's "NAME=value" entries: environ(7)
  int (*gethostname)(char* name, size_t size);                      // gethostname(2)
  time_t (*time)(time_t* when);                                     // time(2)
  // The local time of `when`, as the time zone of the machine has it.
  struct tm* (*localtime)(const time_t* when, struct tm* out);      // localtime_r(3)
};

extern HostCalls host;

// Puts every slot of `host` back to the real call.
void host_reset();
