// This PC's identity on Linux: the machine's own identity and the drive
// mapping, hashed together, so that a list saved by this very mapping on
// this very machine is told from one saved elsewhere.  The machine identity
// is meant to stay private: only its hash leaves this file, and the list
// stores no more than part of that.
#include <fcntl.h>

#include <cstdio>

#include "platform/services.h"
#include "platform/fnv.h"
#include "platform/posix/drives.h"
#include "platform/posix/host.h"

namespace {

// Appends `count` bytes to `out` at *length, as far as `size` lets them.
void append(char* out, size_t size, size_t* length, const char* bytes, size_t count) {
  for (size_t i = 0; i < count && *length < size; i++) out[(*length)++] = bytes[i];
}

// The machine's identity into `out`: the contents of /etc/machine-id up to
// its line's end, or, when it cannot be read or is empty, the host name,
// each behind a word that tells which it is.  Its length, 0 when neither is
// there.
size_t machine_identity(char* out, size_t size) {
  char text[128];
  size_t length = 0;
  int fd = host.open("/etc/machine-id", O_RDONLY | O_CLOEXEC, 0);
  if (fd >= 0) {
    ssize_t count = host.read(fd, text, sizeof text);
    host.close(fd);
    size_t end = 0;
    while (count > 0 && end < static_cast<size_t>(count) && text[end] != '\n') end++;
    if (end > 0) {
      append(out, size, &length, "machine-id:", 11);
      append(out, size, &length, text, end);
      return length;
    }
  }
  if (host.gethostname(text, sizeof text) != 0) return 0;
  size_t end = 0;
  while (end < sizeof text && text[end] != 0) end++;
  if (end == 0) return 0;
  append(out, size, &length, "host:", 5);
  append(out, size, &length, text, end);
  return length;
}

// The drive's letter and the real path of its folder, with a zero behind;
// the folder's device and inode where the path cannot be read.
uint64_t hash_drive(uint64_t h, int drive, int fd) {
  const char letter[2] = {dos_drive_letter(drive), ':'};
  h = fnv1a64(h, letter, sizeof letter);
  char link[32];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char path[4096];
  ssize_t length = host.readlink(link, path, sizeof path);
  if (length > 0 && static_cast<size_t>(length) < sizeof path) {
    h = fnv1a64(h, path, static_cast<size_t>(length));
  } else {
    struct stat st;
    uint64_t id[2] = {0, 0};
    if (host.fstat(fd, &st) == 0) id[0] = st.st_dev, id[1] = st.st_ino;
    h = fnv1a64(h, reinterpret_cast<const char*>(id), sizeof id);
  }
  return fnv1a64(h, "", 1);
}

}  // namespace

int dos_pc_identity(uint64_t* digest) {
  *digest = 0;
  char machine[256];
  size_t length = machine_identity(machine, sizeof machine);
  if (length == 0) return 1;
  uint64_t h = fnv1a64(fnv1a64(FNV64_OFFSET, machine, length), "", 1);
  for (int drive = 1; drive <= DRIVE_COUNT; drive++) {
    int fd = drive_root_fd(drive);
    if (fd >= 0) h = hash_drive(h, drive, fd);
  }
  *digest = h;
  return 0;
}
