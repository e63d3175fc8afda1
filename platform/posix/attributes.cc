// The DOS facts of a host entry (attributes.h): its identity, its attribute
// byte with what user.DOSATTRIB stores, and its date and time.  The stored
// attributes are read here; dos_set_attributes (files.cc) writes them.
#include "platform/posix/attributes.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/xattr.h>
#include <time.h>

#include <cerrno>

#include "platform/posix/host.h"

namespace {

constexpr size_t SHORT_VALUE = 256;  // most values fit; a longer one is read in full

bool is_hex(char c, unsigned* digit) {
  if (c >= '0' && c <= '9') return *digit = static_cast<unsigned>(c - '0'), true;
  if (c >= 'a' && c <= 'f') return *digit = static_cast<unsigned>(c - 'a' + 10), true;
  if (c >= 'A' && c <= 'F') return *digit = static_cast<unsigned>(c - 'A' + 10), true;
  return false;
}

// The leading hexadecimal text of a value ("0x20", "0x2\0..."), up to its
// first zero byte or other character.  False when it holds no digit.
bool parse_stored(const char* value, size_t length, uint8_t* stored) {
  size_t at = 0;
  if (length >= 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X')) at = 2;
  uint32_t bits = 0;
  size_t digits = 0;
  unsigned digit;
  for (; at < length && is_hex(value[at], &digit); at++, digits++) bits = bits << 4 | digit;
  if (digits == 0) return false;
  *stored = static_cast<uint8_t>(bits & 0xFF);
  return true;
}

}  // namespace

namespace {

// Where user.DOSATTRIB is read from: a name in a folder, or a descriptor.
struct ValueAt {
  int dirfd;         // the folder of `path` (AT_FDCWD: `path` as it stands), when fd is -1
  const char* path;
  int fd;
};

ssize_t read_value(const ValueAt& at, void* value, size_t size) {
  if (at.fd >= 0) return host.fgetxattr(at.fd, DOSATTRIB, value, size);
  return host.getxattrat(at.dirfd, at.path, DOSATTRIB, value, size);
}

// Reads user.DOSATTRIB at `at`.  `denied_is_none`: a read refused with
// EACCES counts as none stored, as for the entries a search shows (a file
// this user may not read, whose attributes only its owner's rights
// reach); else it is a failed read.
StoredState read_stored_at(const ValueAt& at, bool denied_is_none, uint8_t* stored, std::string* raw) {
  char value[SHORT_VALUE];
  ssize_t length = read_value(at, value, sizeof value);
  std::string long_value;
  if (length < 0 && errno == ERANGE) {
    ssize_t size = read_value(at, nullptr, 0);
    if (size > 0 && size <= XATTR_SIZE_MAX) {
      long_value.resize(static_cast<size_t>(size));
      length = read_value(at, long_value.data(), long_value.size());
    }
  }
  if (length < 0) {
    if (errno == ENOENT) return STORED_VANISHED;
    // No such attribute, or a file system without them: none stored.
    const bool none = errno == ENODATA || errno == ENOTSUP || errno == EOPNOTSUPP || (denied_is_none && errno == EACCES);
    return none ? STORED_ABSENT : STORED_UNREAD;
  }
  const char* text = long_value.empty() ? value : long_value.data();
  if (raw != nullptr) raw->assign(text, static_cast<size_t>(length));
  size_t end = 0;
  while (end < static_cast<size_t>(length) && text[end] != 0) end++;
  return parse_stored(text, end, stored) ? STORED_PRESENT : STORED_ABSENT;
}

}  // namespace

StoredState read_stored_attributes(int dirfd, const char* host_name, uint8_t* stored) {
  return read_stored_at(ValueAt{dirfd < 0 ? AT_FDCWD : dirfd, host_name, -1}, true, stored, nullptr);
}

StoredState read_stored_attributes_of(int fd, uint8_t* stored, std::string* raw) {
  return read_stored_at(ValueAt{AT_FDCWD, nullptr, fd}, false, stored, raw);
}

EntryIdentity identity_of(const struct stat& st) {
  EntryIdentity id;
  id.type = static_cast<uint8_t>((st.st_mode & S_IFMT) >> 12);
  id.dev = st.st_dev;
  id.ino = st.st_ino;
  id.mtime = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return id;
}

bool read_only(const struct stat& st) { return !S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR); }

uint8_t attributes_from(const struct stat& st, const char* host_name, StoredState state,
                        uint8_t stored) {
  bool directory = S_ISDIR(st.st_mode);
  uint8_t attrib = directory ? DOS_DIRECTORY : 0;
  if (read_only(st)) attrib |= DOS_READ_ONLY;
  if (host_name[0] == '.') attrib |= DOS_HIDDEN;
  if (state == STORED_PRESENT)
    attrib |= stored & STORED_BITS;
  else if (!directory)
    attrib |= DOS_ARCHIVE;  // new or changed, as the other DOS layers report a file without it
  return attrib;
}

void pack_dos_time(const struct timespec& when, uint16_t* date, uint16_t* time) {
  struct tm local;
  time_t seconds = when.tv_sec;
  if (host.localtime(&seconds, &local) == nullptr || local.tm_year + 1900 < 1980) {
    *date = (1 << 5) | 1;  // 1 January 1980
    *time = 0;
    return;
  }
  int year = local.tm_year + 1900;
  if (year > 2107) {
    *date = static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
    *time = static_cast<uint16_t>((23 << 11) | (59 << 5) | 29);
    return;
  }
  int second = local.tm_sec > 59 ? 59 : local.tm_sec;
  *date = static_cast<uint16_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
  *time = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (second / 2));
}
