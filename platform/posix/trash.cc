// dos_trash on Linux: the desktop's trash, laid out as freedesktop.org's
// trash standard (version 1.0) has it, so that file managers, `gio trash`
// and trash-cli list the files moved there and put them back.
//
// A file on the home trash's file system (that of the nearest entry on the
// home trash's path that exists, trash_folders.h) goes to the home trash,
// whose folders are made (mode 0700) when missing; any other file to the
// trash of its own file system's top directory: .Trash/<uid> when .Trash is
// a folder with the sticky bit and no link, else .Trash-<uid>, made when
// missing and used only when it is a folder of this user's.  A trash holds
// files/ and info/.  The move is one rename, never a copy: a file that no
// such trash can take (none can be made, or the rename would cross file
// systems) stays where it is, and the caller asks what to do.
//
// The move acts on the entry a search showed, held from the check to the
// rename as the delete holds it (files.h).  First info/NAME.trashinfo is
// made (O_EXCL; NAME, NAME.2, NAME.3 ... for the first name free in files/
// and info/ both) with the file's original path, percent-encoded (absolute
// for the home trash, from the top directory for a top trash), and the
// local time of the move; it is flushed; then the file is renamed to
// files/NAME, its mode and stored attributes going with it.  When the
// rename fails, the .trashinfo is removed again.  A file whose folder has
// no full host path the layer can tell (deeper than PATH_MAX) is taken by
// no trash.
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "platform/services.h"
#include "platform/posix/drives.h"
#include "platform/posix/files.h"
#include "platform/posix/host.h"
#include "platform/posix/listing.h"
#include "platform/posix/trash_folders.h"

namespace {

constexpr mode_t TRASH_MODE = 0700;  // every folder of a trash made here
constexpr int MOST_NAMES = 10000;    // NAME.2 ... NAME.9999 tried before the trash counts as full

// ---------------------------------------------------------------- the trash's folders

// A descriptor closed with its holder.
struct Fd {
  int fd = -1;
  Fd() = default;
  explicit Fd(int value) : fd(value) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd& operator=(Fd&& other) noexcept {
    std::swap(fd, other.fd);
    return *this;
  }
  ~Fd() {
    if (fd >= 0) host.close(fd);
  }
};

// A trash ready to take a file.
struct Trash {
  Fd files;          // its files/ folder
  Fd info;           // its info/ folder
  std::string base;  // the top directory the paths are written from; "" for the home trash
};

// The folder `name` of the folder `dirfd`, opened; made first (mode 0700)
// when it is missing, the listings of `dirfd` told.  Never through a link
// unless `follow`.  A descriptor, or -1.
int open_folder(int dirfd, const char* name, bool follow) {
  const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW);
  int fd = host.openat(dirfd, name, flags, 0);
  if (fd >= 0 || errno != ENOENT) return fd;
  if (host.mkdirat(dirfd, name, TRASH_MODE) != 0 && errno != EEXIST) return -1;
  struct stat st;
  if (host.fstat(dirfd, &st) == 0) listings_changed(st.st_dev, st.st_ino);
  return host.openat(dirfd, name, flags, 0);
}

// files/ and info/ of the trash folder `trash` into *t.  False when either
// cannot be opened or made.
bool open_parts(int trash, Trash* t) {
  t->files = Fd(open_folder(trash, "files", false));
  t->info = Fd(open_folder(trash, "info", false));
  return t->files.fd >= 0 && t->info.fd >= 0;
}

// The folder `name` of `dirfd`, opened or made, when it is a folder of this
// user's (and no link); else -1.
int open_own_folder(int dirfd, const char* name) {
  Fd fd(open_folder(dirfd, name, false));
  struct stat st;
  if (fd.fd < 0 || host.fstat(fd.fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != host.geteuid()) return -1;
  const int ours = fd.fd;
  fd.fd = -1;
  return ours;
}

// The device of the nearest entry on `path` that exists.  False when none
// can be looked at.
bool nearest_device(std::string path, dev_t* dev) {
  for (;;) {
    struct stat st;
    if (host.fstatat(AT_FDCWD, path.c_str(), &st, 0) == 0) return *dev = st.st_dev, true;
    if ((errno != ENOENT && errno != ENOTDIR) || path == "/") return false;
    const size_t slash = path.rfind('/');
    path = slash == 0 ? "/" : path.substr(0, slash);
  }
}

// The home trash into *t, its folders made as needed, when it lies on the
// device `dev`.  False when it cannot be made or opened.
bool open_home_trash(const std::string& path, dev_t dev, Trash* t) {
  Fd at(host.open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
  for (size_t begin = 1; at.fd >= 0 && begin < path.size();) {
    size_t end = path.find('/', begin);
    if (end == std::string::npos) end = path.size();
    const std::string name = path.substr(begin, end - begin);
    if (!name.empty()) at = Fd(open_folder(at.fd, name.c_str(), true));
    begin = end + 1;
  }
  struct stat st;
  if (at.fd < 0 || host.fstat(at.fd, &st) != 0 || st.st_dev != dev) return false;
  return open_parts(at.fd, t);
}

// The top directory of the folder `folder` (a full path with no link on
// it, on the device `dev`): the last folder up from it on that device.
// "" when a folder on the way cannot be looked at.
std::string top_directory(std::string folder, dev_t dev) {
  while (folder != "/") {
    const size_t slash = folder.rfind('/');
    const std::string parent = slash == 0 ? "/" : folder.substr(0, slash);
    struct stat st;
    if (host.fstatat(AT_FDCWD, parent.c_str(), &st, 0) != 0) return "";
    if (st.st_dev != dev) break;
    folder = parent;
  }
  return folder;
}

// The trash of the top directory `top` into *t: .Trash/<uid> when .Trash
// is a folder, no link, with the sticky bit, and that folder is ours or
// can be made; else .Trash-<uid>.  False when neither can be used.
bool open_top_trash(const std::string& top, dev_t dev, Trash* t) {
  Fd top_fd(host.open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
  struct stat st;
  if (top_fd.fd < 0 || host.fstat(top_fd.fd, &st) != 0 || st.st_dev != dev) return false;
  const std::string uid = std::to_string(host.geteuid());
  t->base = top;
  if (host.fstatat(top_fd.fd, ".Trash", &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) &&
      (st.st_mode & S_ISVTX)) {
    Fd shared(host.openat(top_fd.fd, ".Trash", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0));
    Fd mine(shared.fd >= 0 ? open_own_folder(shared.fd, uid.c_str()) : -1);
    if (mine.fd >= 0 && open_parts(mine.fd, t)) return true;
  }
  Fd mine(open_own_folder(top_fd.fd, (".Trash-" + uid).c_str()));
  return mine.fd >= 0 && open_parts(mine.fd, t);
}

// ---------------------------------------------------------------- where the file is

// The full path of the folder that holds `e`, with no link on it, checked
// to be that folder.  "" when it cannot be told.
std::string canonical_folder(const char* path, const Entry& e) {
  std::string folder;
  if (path[0] == '/') {
    const size_t slash = strrchr(path, '/') - path;
    folder = slash == 0 ? "/" : std::string(path, slash);
  } else {
    folder = folder_host_path(e.folder);
  }
  char canonical[PATH_MAX];
  struct stat st;
  if (folder.empty() || host.realpath(folder.c_str(), canonical) == nullptr ||
      host.fstatat(AT_FDCWD, canonical, &st, 0) != 0 || st.st_dev != e.dev || st.st_ino != e.ino)
    return "";
  return canonical;
}

// `path` percent-encoded as a URL path: every byte but letters, digits,
// "-._~" and "/" as %XX.
std::string percent_encoded(const std::string& path) {
  std::string out;
  for (const unsigned char c : path) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (plain || (c != 0 && strchr("-._~/", c) != nullptr)) {
      out += static_cast<char>(c);
    } else {
      char hex[4];
      snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

// ---------------------------------------------------------------- the .trashinfo

// The text of the .trashinfo for the file at `original` moved now.  ""
// when the local time cannot be told.
std::string trash_info(const std::string& original) {
  const time_t now = host.time(nullptr);
  struct tm local;
  if (now == static_cast<time_t>(-1) || host.localtime(&now, &local) == nullptr) return "";
  char date[64];
  snprintf(date, sizeof date, "%04d-%02d-%02dT%02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
           local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return "[Trash Info]\nPath=" + percent_encoded(original) + "\nDeletionDate=" + date + "\n";
}

// Writes all of `text` to `fd` and flushes it.  False on any failure.
bool write_flushed(int fd, const std::string& text) {
  for (size_t done = 0; done < text.size();) {
    const ssize_t put = host.write(fd, text.data() + done, text.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += static_cast<size_t>(put);
  }
  return host.fsync(fd) == 0;
}

// Makes info/<name>.trashinfo holding `text` for the first name, of `host_name`,
// `host_name`.2, ..., that is free in files/ and info/ both: *name gets it.
// False when none can be made.
bool write_info(const Trash& t, const std::string& host_name, const std::string& text, std::string* name) {
  for (int n = 1; n < MOST_NAMES; n++) {
    *name = n == 1 ? host_name : host_name + "." + std::to_string(n);
    const std::string info = *name + ".trashinfo";
    Fd fd(host.openat(t.info.fd, info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.fd < 0 && errno == EEXIST) continue;
    if (fd.fd < 0) return false;
    struct stat st;
    const bool taken = host.fstatat(t.files.fd, name->c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (!taken && errno == ENOENT && write_flushed(fd.fd, text)) return true;
    host.unlinkat(t.info.fd, info.c_str(), 0);
    if (!taken) return false;
  }
  return false;
}

// ---------------------------------------------------------------- the move

// Renames the entry `e` names to `name` in files/, where no entry of that
// name may stand.  0, or the errno.
int rename_into(const Entry& e, const Trash& t, const std::string& name) {
  if (host.renameat2(e.dirfd, e.host_name.c_str(), t.files.fd, name.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // A file system that cannot rename without replacing: the name was
  // found free a moment ago.
  if (errno == EINVAL && host.renameat(e.dirfd, e.host_name.c_str(), t.files.fd, name.c_str()) == 0) return 0;
  return errno;
}

// The DOS result of a failed rename into the trash.
int rename_failure(int error) {
  if (error == EXDEV || error == EEXIST) return DOS_NO_TRASH;
  return error == ENOENT ? DOS_ENTRY_CHANGED : DOS_ERR_ACCESS_DENIED;
}

// After the rename: when what went to files/<name> is not the entry held
// (the name was turned to another entry in the moment between), it goes
// back to its name, its .trashinfo removed, and the result is
// DOS_ENTRY_CHANGED; else 0.
int check_moved(const Entry& e, const Held& h, const Trash& t, const std::string& name) {
  struct stat moved;
  if (host.fstatat(t.files.fd, name.c_str(), &moved, AT_SYMLINK_NOFOLLOW) == 0 && moved.st_dev == h.st.st_dev &&
      moved.st_ino == h.st.st_ino)
    return 0;
  if (host.renameat2(t.files.fd, name.c_str(), e.dirfd, e.host_name.c_str(), RENAME_NOREPLACE) == 0)
    host.unlinkat(t.info.fd, (name + ".trashinfo").c_str(), 0);
  return DOS_ENTRY_CHANGED;
}

// The trash that takes the entry held, whose folder is `folder` (a full
// path with no link), into *t.  False when there is none.
bool find_trash(const std::string& folder, const Held& h, Trash* t) {
  const dev_t dev = h.st.st_dev;
  const std::string home = home_trash_path();
  dev_t home_dev = 0;
  if (!home.empty() && nearest_device(home, &home_dev) && home_dev == dev) return open_home_trash(home, dev, t);
  const std::string top = top_directory(folder, dev);
  return !top.empty() && open_top_trash(top, dev, t);
}

// The path the .trashinfo names for `host_name` in `folder`: full for the
// home trash, from the top directory for a top trash.
std::string original_path(const Trash& t, const std::string& folder, const std::string& host_name) {
  const std::string full = (folder == "/" ? "" : folder) + "/" + host_name;
  if (t.base.empty()) return full;
  return full.substr(t.base == "/" ? 1 : t.base.size() + 1);
}

// Moves the entry held to the trash.  0, or the DOS result.
int trash_held(const char* path, const Entry& e, const Held& h) {
  const std::string folder = canonical_folder(path, e);
  Trash t;
  if (folder.empty() || !find_trash(folder, h, &t)) return DOS_NO_TRASH;
  const std::string text = trash_info(original_path(t, folder, e.host_name));
  std::string name;
  if (text.empty() || !write_info(t, e.host_name, text, &name)) return DOS_NO_TRASH;
  struct stat named;
  int status = held_still_named(e, h, &named);
  bool renamed = false;
  if (status == 0) {
    const int error = rename_into(e, t, name);
    renamed = error == 0;
    status = renamed ? check_moved(e, h, t, name) : rename_failure(error);
  }
  if (!renamed) host.unlinkat(t.info.fd, (name + ".trashinfo").c_str(), 0);
  return status;
}

}  // namespace

int dos_trash(const char* path) {
  Entry e;
  Held h;
  int status = resolve(path, false, &e);
  if (status == 0) status = hold(e, &h);
  if (status == 0 && (S_ISDIR(h.st.st_mode) || e.folder_link)) status = DOS_ERR_ACCESS_DENIED;
  if (status == 0) status = trash_held(path, e, h);
  if (status == 0) listings_entry_gone(e.dev, e.ino, e.host_name.c_str());
  entry_release(&e);
  return status;
}
