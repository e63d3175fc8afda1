// This PC's identity on Linux: the machine's own identity, and the folder
// behind each drive, hashed, so that a list saved on this very machine
// under this very mapping of the drives it selected is told from one saved
// elsewhere; and the one digest of the machine and the whole mapping that
// builds without per-drive identities compare.  The machine identity is
// meant to stay private: only its hash leaves this file, and the list
// stores no more than that.
#include <fcntl.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/services.h"
#include "platform/fnv.h"
#include "platform/posix/drives.h"
#include "platform/posix/failure.h"
#include "platform/posix/host.h"

namespace {

// Appends `count` bytes to `out` at *length, as far as `size` lets them.
void append(char* out, size_t size, size_t* length, const char* bytes, size_t count) {
  for (size_t i = 0; i < count && *length < size; i++) out[(*length)++] = bytes[i];
}

// The first line of /etc/machine-id into `text` (`size` bytes): its length;
// 0 when the file is not there or its line is empty; -1 when it is there
// but cannot be read (the reason noted).
ssize_t machine_id_line(char* text, size_t size) {
  int fd = host.open("/etc/machine-id", O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) {
    if (errno == ENOENT) return 0;
    note_failure(errno);
    return -1;
  }
  ssize_t count = host.read(fd, text, size);
  const int error = errno;
  host.close(fd);
  if (count < 0) {
    note_failure(error);
    return -1;
  }
  ssize_t end = 0;
  while (end < count && text[end] != '\n') end++;
  return end;
}

// The host name behind its word into `out` at *length; false when there is
// none.
bool host_name_identity(char* out, size_t size, size_t* length) {
  char text[128];
  if (host.gethostname(text, sizeof text) != 0) return false;
  size_t end = 0;
  while (end < sizeof text && text[end] != 0) end++;
  if (end == 0) return false;
  append(out, size, length, "host:", 5);
  append(out, size, length, text, end);
  return true;
}

// The machine's identity into `out`, behind a word that tells which it is:
// the machine-id's line, or the host name where the file tells nothing.
// Its length; 0 when neither is there; -1 when the file cannot be read
// and `strict` (else the host name stands in for it too).
ssize_t machine_identity(char* out, size_t size, bool strict) {
  char text[128];
  size_t length = 0;
  const ssize_t line = machine_id_line(text, sizeof text);
  if (line < 0 && strict) return -1;
  // A machine-id that systemd has yet to make is the same on every copy
  // of the system image: it tells nothing.
  const bool telling = line > 0 && !(strict && line == 13 && std::memcmp(text, "uninitialized", 13) == 0);
  if (telling) {
    append(out, size, &length, "machine-id:", 11);
    append(out, size, &length, text, static_cast<size_t>(line));
    return static_cast<ssize_t>(length);
  }
  return host_name_identity(out, size, &length) ? static_cast<ssize_t>(length) : 0;
}

// The real path of the folder open as `fd` into `path` (`size` bytes): its
// length, or -1 (the reason noted).
ssize_t folder_path(int fd, char* path, size_t size) {
  char link[32];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t length = host.readlink(link, path, size);
  if (length < 0) note_failure(errno);
  if (length <= 0 || static_cast<size_t>(length) >= size) return -1;
  return length;
}

// The drive's letter and the real path of its folder, with a zero behind;
// the folder's device and inode where the path cannot be read.
uint64_t hash_drive(uint64_t h, int drive, int fd) {
  const char letter[2] = {dos_drive_letter(drive), ':'};
  h = fnv1a64(h, letter, sizeof letter);
  char path[4096];
  ssize_t length = folder_path(fd, path, sizeof path);
  if (length > 0) {
    h = fnv1a64(h, path, static_cast<size_t>(length));
  } else {
    struct stat st;
    uint64_t id[2] = {0, 0};
    if (host.fstat(fd, &st) == 0) id[0] = st.st_dev, id[1] = st.st_ino;
    h = fnv1a64(h, reinterpret_cast<const char*>(id), sizeof id);
  }
  return fnv1a64(h, "", 1);
}

// File systems whose folders lie on another machine.
constexpr unsigned long NETWORK_FILE_SYSTEMS[] = {
    0x6969,      // NFS
    0x517B,      // SMB
    0xFF534D42,  // CIFS
    0xFE534D42,  // SMB2
    0x564C,      // NCP
    0x5346414F,  // AFS
    0x73757245,  // CODA
    0x00C36400,  // Ceph
};

bool network_file_system(const struct statfs& fs) {
  const unsigned long type = static_cast<unsigned long>(fs.f_type) & 0xFFFFFFFFul;
  for (unsigned long network : NETWORK_FILE_SYSTEMS)
    if (type == network) return true;
  return false;
}

// The first byte of the small file `path`, 0 when it cannot be read.
char first_byte(const char* path) {
  int fd = host.open(path, O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) return 0;
  char byte = 0;
  if (host.read(fd, &byte, 1) != 1) byte = 0;
  host.close(fd);
  return byte;
}

// True when the block device `dev` is a removable disk or lies on USB, as
// sysfs tells (a partition's disk holds the "removable" flag).  A file
// system of no block device (tmpfs, btrfs subvolumes), or a system without
// sysfs, counts as fixed.
bool removable_device(dev_t dev) {
  if (major(dev) == 0) return false;
  char device[64];
  std::snprintf(device, sizeof device, "/sys/dev/block/%u:%u", major(dev), minor(dev));
  char link[1024];
  const ssize_t length = host.readlink(device, link, sizeof link - 1);
  if (length > 0) {
    link[length] = 0;
    if (std::strstr(link, "/usb") != nullptr) return true;
  }
  for (const char* flag : {"/removable", "/../removable"}) {
    char path[96];
    std::snprintf(path, sizeof path, "%s%s", device, flag);
    const char byte = first_byte(path);
    if (byte != 0) return byte == '1';
  }
  return false;
}

}  // namespace

int dos_machine_identity(uint64_t* digest) {
  *digest = 0;
  char machine[256];
  const ssize_t length = machine_identity(machine, sizeof machine, true);
  if (length < 0) return DOS_IDENTITY_UNREADABLE;
  if (length == 0) return DOS_NO_IDENTITY;
  *digest = fnv1a64(FNV64_OFFSET, machine, static_cast<size_t>(length));
  return 0;
}

int dos_drive_identity(int drive, uint64_t* digest) {
  *digest = 0;
  const int fd = drive_root_fd(drive);
  if (fd < 0) return DOS_NO_IDENTITY;
  struct statfs fs;
  struct stat st;
  if (host.fstatfs(fd, &fs) != 0 || host.fstat(fd, &st) != 0) {
    note_failure(errno);
    return DOS_IDENTITY_UNREADABLE;
  }
  if (network_file_system(fs) || removable_device(st.st_dev)) return DOS_NO_IDENTITY;
  char path[4096];
  const ssize_t length = folder_path(fd, path, sizeof path);
  if (length < 0) return DOS_IDENTITY_UNREADABLE;
  *digest = fnv1a64(FNV64_OFFSET, path, static_cast<size_t>(length));
  return 0;
}

int dos_pc_identity(uint64_t* digest) {
  *digest = 0;
  char machine[256];
  const ssize_t length = machine_identity(machine, sizeof machine, false);
  if (length <= 0) return 1;
  uint64_t h = fnv1a64(fnv1a64(FNV64_OFFSET, machine, static_cast<size_t>(length)), "", 1);
  for (int drive = 1; drive <= DRIVE_COUNT; drive++) {
    int fd = drive_root_fd(drive);
    if (fd >= 0) h = hash_drive(h, drive, fd);
  }
  *digest = h;
  return 0;
}
