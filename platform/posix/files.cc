// Files of the host layer: attributes (the owner's write bit, a leading dot
// and user.DOSATTRIB, as attributes.cc reads them), delete, rename,
// replace, open, create, read, write, commit, close, length, end-of-file
// test, whether a file can be replaced, and free space.
//
// A DOS path names an entry through the DOS view of its folder, so that a
// name the search showed reaches exactly the host entry it was shown for; a
// host path ("/...") names the entry as it stands.  The last component is
// never followed when it is a symbolic link: a link to a file is a file of
// its own; one to a folder is a folder, which delete refuses.
// Every change made here tells the listings of its folder, so that later
// searches see it.
#include <fcntl.h>
#include <limits.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/services.h"
#include "platform/posix/attributes.h"
#include "platform/posix/drives.h"
#include "platform/posix/failure.h"
#include "platform/posix/files.h"
#include "platform/posix/host.h"
#include "platform/posix/listing.h"

// ---------------------------------------------------------------- entries named by a path

void entry_release(Entry* e) {
  folder_release(&e->folder);
  if (e->host_dirfd >= 0) host.close(e->host_dirfd);
  e->host_dirfd = e->dirfd = -1;
}

// The DOS result of a failed look at an entry or its folder (`error`, an
// errno): not there, not this user's to look at, or a failure of the host,
// whose reason is noted.
int look_failure(int error) {
  if (error == ENOENT || error == ENOTDIR) return DOS_ERR_FILE_NOT_FOUND;
  if (error == EACCES) return DOS_ERR_ACCESS_DENIED;
  note_failure(error);
  return DOS_READ_FAULT;
}

// The same for the folder that holds the entry.
static int folder_failure(int error) {
  const int status = look_failure(error);
  return status == DOS_ERR_FILE_NOT_FOUND ? DOS_ERR_PATH_NOT_FOUND : status;
}

// A host path: its folder opened, its last component kept as it stands.
static int resolve_host_path(const char* path, Entry* e) {
  const char* slash = strrchr(path, '/');
  std::string folder(path, slash == path ? 1 : static_cast<size_t>(slash - path));
  e->host_name = slash + 1;
  if (e->host_name.empty() || e->host_name == "." || e->host_name == "..")
    return DOS_ERR_FILE_NOT_FOUND;
  e->host_dirfd = host.open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  struct stat st;
  if (e->host_dirfd < 0 || host.fstat(e->host_dirfd, &st) != 0) return folder_failure(errno);
  e->dirfd = e->host_dirfd;
  e->dev = st.st_dev;
  e->ino = st.st_ino;
  return 0;
}

// A DOS path: the folder walked to, the name looked up in its DOS view.  A
// name it does not show may be made (when `may_be_new`) under its DOS form.
static int resolve_dos_path(const char* path, bool may_be_new, Entry* e) {
  std::string name;
  int status = folder_of_path(path, &e->folder, &name);
  if (status != 0) return status;
  e->dirfd = e->folder.fd;
  folder_identity(e->folder, &e->dev, &e->ino);
  if (name.empty() || name == "." || name == ".." || name.find_first_of("*?") != std::string::npos)
    return DOS_ERR_FILE_NOT_FOUND;
  std::shared_ptr<Listing> listing = listing_of(e->folder);
  if (!listing) return DOS_ERR_PATH_NOT_FOUND;
  int count = 0;
  int index = listing_find(*listing, name.c_str(), &count);
  if (index >= 0) {
    e->host_name = listing_host_name(*listing, static_cast<uint32_t>(index));
    e->seen = listing->entries[index].seen;
    e->folder_link = listing->entries[index].folder_link;
    e->listed = true;
    e->shared = count > 1;
    return 0;
  }
  if (!may_be_new || !is_valid_83(name.c_str())) return DOS_ERR_FILE_NOT_FOUND;
  // A host entry of that very name that the listing does not show (made
  // since the folder was read) is not taken over.
  struct stat st;
  if (host.fstatat(e->dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return DOS_ERR_ACCESS_DENIED;
  e->host_name = name;
  return 0;
}

// Resolves `path` into *e for reading (release it in every case): a name
// that several entries share gives the first of them.  0 on success.
static int resolve_to_read(const char* path, bool may_be_new, Entry* e) {
  if (path == nullptr || path[0] == 0) return DOS_ERR_FILE_NOT_FOUND;
  if (path[0] == '/') return resolve_host_path(path, e);
  return resolve_dos_path(path, may_be_new, e);
}

// Resolves `path` into *e for a change (release it in every case).  A name
// that stands for several entries is refused: nothing is ever done to an
// entry other than the one the user was shown.  0 on success.
int resolve(const char* path, bool may_be_new, Entry* e) {
  int status = resolve_to_read(path, may_be_new, e);
  return status == 0 && e->shared ? DOS_ERR_ACCESS_DENIED : status;
}

// True when `st` (an lstat) is the entry a search last showed under the
// name, by its type, device, inode and modification time; any entry when
// no search looked at it.
static bool is_shown_entry(const Entry& e, const struct stat& st) {
  if (e.seen.type == 0) return true;
  const EntryIdentity now = identity_of(st);
  return now.type == e.seen.type && now.dev == e.seen.dev && now.ino == e.seen.ino && now.mtime == e.seen.mtime;
}

// The same for the entry `e` names: one a search showed that is no longer
// there has changed since.
static int entry_failure(const Entry& e, int error) {
  if (e.seen.type != 0 && (error == ENOENT || error == ENOTDIR)) return DOS_ENTRY_CHANGED;
  return look_failure(error);
}

// lstat of the entry.  0, or a DOS error when it is not there or cannot be
// looked at.  An entry that a search looked at is DOS_ENTRY_CHANGED once
// it is gone, its host name holds another entry (a link or another file
// put in its place) or it was written to since: nothing is done to an
// entry other than the one the user was shown.
static int entry_stat(const Entry& e, struct stat* st) {
  if (host.fstatat(e.dirfd, e.host_name.c_str(), st, AT_SYMLINK_NOFOLLOW) != 0) return entry_failure(e, errno);
  if (!shown_type(st->st_mode)) return e.seen.type != 0 ? DOS_ENTRY_CHANGED : DOS_ERR_FILE_NOT_FOUND;
  return is_shown_entry(e, *st) ? 0 : DOS_ENTRY_CHANGED;
}

// ---------------------------------------------------------------- the entry itself, held

// Opens the file or folder held as O_PATH for reading, through its name
// again: the descriptor it gives must be the entry held.  0 also when this
// user may not read it (it stays held as O_PATH).
static int open_held(const Entry& e, Held* h) {
  const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (S_ISDIR(h->st.st_mode) ? O_DIRECTORY : 0);
  const int fd = host.openat(e.dirfd, e.host_name.c_str(), flags, 0);
  if (fd < 0 && errno == EACCES) return 0;
  // A link, another type or nothing under the name now: it is no longer the entry held.
  if (fd < 0) return errno == ELOOP || errno == ENOENT || errno == ENOTDIR || errno == ENXIO ? DOS_ENTRY_CHANGED
                                                                                             : look_failure(errno);
  struct stat st;
  const bool same = host.fstat(fd, &st) == 0 && st.st_dev == h->st.st_dev && st.st_ino == h->st.st_ino;
  if (!same) return host.close(fd), DOS_ENTRY_CHANGED;
  host.close(h->fd);
  h->fd = fd;
  h->opened = true;
  return 0;
}

// Holds the entry `e` names in *h: itself, never what a link leads to,
// checked to be the entry a search showed.  0; DOS_ENTRY_CHANGED when the
// name holds another entry now, or none; another DOS error when it is not
// there (and no search showed it) or cannot be looked at.
int hold(const Entry& e, Held* h) {
  h->fd = host.openat(e.dirfd, e.host_name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC, 0);
  if (h->fd < 0) return entry_failure(e, errno);
  if (host.fstat(h->fd, &h->st) != 0) return look_failure(errno);
  if (!shown_type(h->st.st_mode)) return e.seen.type != 0 ? DOS_ENTRY_CHANGED : DOS_ERR_FILE_NOT_FOUND;
  if (!is_shown_entry(e, h->st)) return DOS_ENTRY_CHANGED;
  return S_ISLNK(h->st.st_mode) ? 0 : open_held(e, h);
}

// The mode of the entry held, through its descriptor.  A link has none of
// its own to change.
static int change_mode(const Held& h, mode_t mode) {
  if (S_ISLNK(h.st.st_mode)) return errno = EOPNOTSUPP, -1;
  return h.opened ? host.fchmod(h.fd, mode) : host.fchmod_path(h.fd, mode);
}

int held_still_named(const Entry& e, const Held& h, struct stat* named) {
  if (host.fstatat(e.dirfd, e.host_name.c_str(), named, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? DOS_ENTRY_CHANGED : look_failure(errno);
  return named->st_dev != h.st.st_dev || named->st_ino != h.st.st_ino ? DOS_ENTRY_CHANGED : 0;
}

// Removes the name of the entry held, right after the check that the name
// still holds it.  DOS_ENTRY_CHANGED when it holds another entry, or when
// what the unlink took was not the entry held (it still has its links):
// the name was turned to another entry in the moment between.
static int unlink_held(const Entry& e, const Held& h) {
  struct stat named, after;
  const int status = held_still_named(e, h, &named);
  if (status != 0) return status;
  if (host.unlinkat(e.dirfd, e.host_name.c_str(), 0) != 0)
    return errno == ENOENT ? DOS_ENTRY_CHANGED : DOS_ERR_ACCESS_DENIED;
  if (host.fstat(h.fd, &after) == 0 && after.st_nlink >= named.st_nlink) {
    listings_changed(e.dev, e.ino);
    return DOS_ENTRY_CHANGED;
  }
  return 0;
}

namespace {

// ---------------------------------------------------------------- the write bit lent for a delete

// The read-only file that dos_make_writable made writable last, held for
// the delete that follows: a delete refused puts the mode back through this
// descriptor, which reaches the file wherever its name went meanwhile.
struct Lent {
  int fd = -1;
  bool opened = false;  // as Held
  mode_t mode = 0;      // the mode before
  dev_t dev = 0;
  ino_t ino = 0;
};
Lent lent;

void lend_for_delete(Held* h) {
  if (lent.fd >= 0) host.close(lent.fd);
  lent = Lent{h->fd, h->opened, h->st.st_mode & 07777, h->st.st_dev, h->st.st_ino};
  h->fd = -1;  // the record owns it now
}

// After the delete of the entry `e` names (held as `h` when the hold went
// that far): a file made writable for it that is still there (the delete
// refused) gets its mode back.  The entry is the one a search showed, else
// the one held.
void end_lend(const Entry& e, const Held& h, bool deleted) {
  if (lent.fd < 0) return;
  const dev_t dev = e.seen.type != 0 ? e.seen.dev : h.st.st_dev;
  const ino_t ino = e.seen.type != 0 ? e.seen.ino : h.st.st_ino;
  if (!deleted && lent.dev == dev && lent.ino == ino) {
    if (lent.opened)
      host.fchmod(lent.fd, lent.mode);
    else
      host.fchmod_path(lent.fd, lent.mode);
  }
  host.close(lent.fd);
  lent = Lent{};
}

// ---------------------------------------------------------------- setting attributes

// Runs `write` with every signal held back that the run would end on, so
// that none ends it in the moment the write bit is lent.  SIGKILL cannot be
// held back: a kill then leaves the file writable.
template <typename Write>
int with_signals_held(Write write) {
  sigset_t all, before;
  sigfillset(&all);
  const bool held = host.sigprocmask(SIG_BLOCK, &all, &before) == 0;
  const int result = write();
  const int saved = errno;
  if (held) host.sigprocmask(SIG_SETMASK, &before, nullptr);
  errno = saved;
  return result;
}

// Writes `value` as user.DOSATTRIB of the entry held; where the owner may
// not write the attribute of a read-only file, the write bit is lent for
// the one call and taken back at once.  0, or -1.
int write_stored(const Held& h, const std::string& value) {
  if (host.fsetxattr(h.fd, DOSATTRIB, value.data(), value.size(), 0) == 0) return 0;
  const mode_t mode = h.st.st_mode & 07777;
  if (errno != EACCES || (mode & S_IWUSR)) return -1;
  return with_signals_held([&] {
    if (change_mode(h, mode | S_IWUSR) != 0) return -1;
    const int written = host.fsetxattr(h.fd, DOSATTRIB, value.data(), value.size(), 0);
    const int saved = errno;
    change_mode(h, mode);
    errno = saved;
    return written;
  });
}

// Puts the stored attributes back as they were before a failed change.
void restore_stored(const Held& h, StoredState state, const std::string& raw) {
  if (state == STORED_PRESENT)
    host.fsetxattr(h.fd, DOSATTRIB, raw.data(), raw.size(), 0);
  else
    host.fremovexattr(h.fd, DOSATTRIB);
}

// What user.DOSATTRIB of the entry held holds, for a change: a link holds
// none (the host keeps no user attributes on links), and an entry held as
// O_PATH cannot be read.
StoredState stored_of(const Held& h, uint8_t* stored, std::string* raw) {
  if (S_ISLNK(h.st.st_mode)) return STORED_ABSENT;
  return h.opened ? read_stored_attributes_of(h.fd, stored, raw) : STORED_UNREAD;
}

int set_attributes(const Entry& e, uint8_t attrib) {
  Held h;
  int status = hold(e, &h);
  if (status != 0) return status;
  const struct stat& st = h.st;
  uint8_t stored = 0;
  std::string raw;
  StoredState state = stored_of(h, &stored, &raw);
  if (state == STORED_VANISHED) return DOS_ENTRY_CHANGED;
  if (state == STORED_UNREAD) return DOS_ERR_ACCESS_DENIED;  // nothing known to change from
  uint8_t now = attributes_from(st, e.host_name.c_str(), state, stored);
  uint8_t wanted = attrib & STORED_BITS;
  if (e.host_name[0] == '.') wanted |= DOS_HIDDEN;  // the name keeps it hidden
  mode_t mode = st.st_mode & 07777;
  mode_t final_mode = (attrib & DOS_READ_ONLY) ? mode & ~S_IWUSR : mode | S_IWUSR;
  if (S_ISLNK(st.st_mode)) final_mode = mode;  // a link has no write bit of its own
  if (S_ISLNK(st.st_mode) && (attrib & DOS_READ_ONLY)) return DOS_ERR_ACCESS_DENIED;
  const bool stored_changes = (now & STORED_BITS) != wanted;
  if (stored_changes) {
    char value[8];
    snprintf(value, sizeof value, "0x%x", (attrib & STORED_BITS) | (S_ISDIR(st.st_mode) ? DOS_DIRECTORY : 0));
    if (write_stored(h, value) != 0) return DOS_ERR_ACCESS_DENIED;
  }
  if (final_mode != mode && change_mode(h, final_mode) != 0) {
    if (stored_changes) restore_stored(h, state, raw);
    return DOS_ERR_ACCESS_DENIED;
  }
  return 0;
}

// ---------------------------------------------------------------- handles

// The handles this layer opened: no other descriptor is read, written or
// closed through the DOS calls.
std::vector<uint8_t> open_handles;

bool is_handle(int handle) {
  return handle >= 0 && static_cast<size_t>(handle) < open_handles.size() && open_handles[handle];
}

int take_handle(int fd) {
  if (static_cast<size_t>(fd) >= open_handles.size()) open_handles.resize(fd + 1, 0);
  open_handles[fd] = 1;
  return fd;
}

// Keeps `fd` as a handle when it is a regular file; else closes it.
int handle_of(int fd) {
  struct stat st;
  const int error = host.fstat(fd, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  if (error != 0) {
    note_failure(error);
    host.close(fd);
    return -1;
  }
  return take_handle(fd);
}

}  // namespace

// ---------------------------------------------------------------- attributes

int dos_get_attributes(const char* path, uint8_t* attrib) {
  Entry e;
  int status = resolve_to_read(path, false, &e);
  struct stat st;
  if (status == 0) status = entry_stat(e, &st);
  if (status == 0) {
    uint8_t stored = 0;
    StoredState state = read_stored_attributes(e.dirfd, e.host_name.c_str(), &stored);
    if (state == STORED_VANISHED) status = DOS_ERR_FILE_NOT_FOUND;
    else if (state == STORED_UNREAD) status = DOS_ERR_READ_FAULT;
    else *attrib = attributes_from(st, e.host_name.c_str(), state, stored);
  }
  entry_release(&e);
  return status;
}

int dos_set_attributes(const char* path, uint8_t attrib) {
  Entry e;
  int status = resolve(path, false, &e);
  if (status == 0) status = set_attributes(e, attrib);
  entry_release(&e);
  return status;
}

int dos_make_writable(const char* path) {
  Entry e;
  Held h;
  int status = resolve(path, false, &e);
  if (status == 0) status = hold(e, &h);
  // A link has no read-only bit to clear (it is never read-only).
  if (status == 0 && read_only(h.st)) {
    if (change_mode(h, (h.st.st_mode & 07777) | S_IWUSR) == 0)
      lend_for_delete(&h);
    else
      status = DOS_ERR_ACCESS_DENIED;
  }
  entry_release(&e);
  return status;
}

// ---------------------------------------------------------------- delete, rename, replace

int dos_delete(const char* path) {
  Entry e;
  Held h;
  int status = resolve(path, false, &e);
  if (status == 0) status = hold(e, &h);
  if (status == 0 && (S_ISDIR(h.st.st_mode) || e.folder_link || read_only(h.st))) status = DOS_ERR_ACCESS_DENIED;
  if (status == 0) status = unlink_held(e, h);
  if (status == 0) listings_entry_gone(e.dev, e.ino, e.host_name.c_str());
  end_lend(e, h, status == 0);
  entry_release(&e);
  return status;
}

namespace {

// The renameat of `from` to `to` (both resolved); the error of a failure.
int rename_entry(const Entry& from, const Entry& to) {
  if (host.renameat(from.dirfd, from.host_name.c_str(), to.dirfd, to.host_name.c_str()) == 0)
    return 0;
  return errno == EXDEV ? DOS_ERR_NOT_SAME_DEVICE
         : errno == ENOENT ? DOS_ERR_FILE_NOT_FOUND
                           : DOS_ERR_ACCESS_DENIED;
}

// True when a failed chmod of our own file `st` came from a file system
// that decides modes itself (FAT mounted with showexec refuses every chmod
// with EPERM): the file keeps the mode the file system gives it.
bool modes_refused(const struct stat& st) { return errno == EPERM && st.st_uid == host.geteuid(); }

}  // namespace

int dos_rename(const char* from, const char* to) {
  Entry source, target;
  struct stat st;
  int status = resolve(from, false, &source);
  if (status == 0) status = entry_stat(source, &st);
  if (status == 0) status = resolve(to, true, &target);
  // DOS renames onto no existing name.
  if (status == 0 && (target.listed ||
                      host.fstatat(target.dirfd, target.host_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0))
    status = DOS_ERR_ACCESS_DENIED;
  if (status == 0) status = rename_entry(source, target);
  if (status == 0) {
    listings_changed(source.dev, source.ino);
    listings_changed(target.dev, target.ino);
  }
  entry_release(&source);
  entry_release(&target);
  return status;
}

int dos_replace(const char* from, const char* to) {
  Entry source, target;
  Held held;
  struct stat to_st;
  const struct stat& from_st = held.st;
  int status = resolve(from, false, &source);
  if (status == 0) status = hold(source, &held);
  if (status == 0 && !S_ISREG(from_st.st_mode)) status = DOS_ERR_ACCESS_DENIED;
  if (status == 0) status = resolve(to, true, &target);
  bool target_exists = false;
  if (status == 0) {
    target_exists = host.fstatat(target.dirfd, target.host_name.c_str(), &to_st, AT_SYMLINK_NOFOLLOW) == 0;
    // A read-only file is not replaced, as it would not be deleted.
    if (target_exists && (!S_ISREG(to_st.st_mode) || read_only(to_st))) status = DOS_ERR_ACCESS_DENIED;
  }
  if (status == 0 && target_exists && (from_st.st_mode & 07777) != (to_st.st_mode & 07777) &&
      change_mode(held, to_st.st_mode & 07777) != 0 && !modes_refused(from_st))
    status = DOS_ERR_ACCESS_DENIED;
  if (status == 0) status = rename_entry(source, target);
  if (status == 0) {
    listings_changed(source.dev, source.ino);
    listings_changed(target.dev, target.ino);
    // The new name is on the disk only once its folder is.  The rename has
    // already put the new file in place, so a failing flush is no failed
    // replace (the caller would say the new file is elsewhere), but it is
    // told apart from success.
    if (host.fsync(target.dirfd) != 0) {
      note_failure(errno);
      status = DOS_NOT_FLUSHED;
    }
  }
  entry_release(&source);
  entry_release(&target);
  return status;
}

// ---------------------------------------------------------------- open and create

int dos_open_read(const char* path) {
  Entry e;
  int fd = -1;
  const int status = resolve_to_read(path, false, &e);
  if (status == 0)
    fd = host.openat(e.dirfd, e.host_name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
  if (fd < 0 && status != DOS_READ_FAULT)  // a fault's reason is noted already
    note_failure(status == 0 ? errno : status == DOS_ERR_ACCESS_DENIED ? EACCES : ENOENT);
  entry_release(&e);
  return fd < 0 ? -1 : handle_of(fd);
}

namespace {

// The permission bits a file made after `model` gets: the model's own.
// False when the model is not a file that can be looked at.
bool model_mode(const char* model, mode_t* mode) {
  Entry m;
  struct stat st;
  bool found = resolve(model, false, &m) == 0 && entry_stat(m, &st) == 0 && S_ISREG(st.st_mode);
  entry_release(&m);
  if (found) *mode = st.st_mode & 07777;
  return found;
}

}  // namespace

int dos_create(const char* path, const char* model) {
  mode_t mode = 0666;
  if (model != nullptr && !model_mode(model, &mode)) return -1;
  Entry e;
  int fd = -1;
  struct stat st;
  errno = 0;
  const int resolved = resolve(path, true, &e);
  int error = errno != 0 ? errno : ENOENT;  // why no file could be made, for dos_failure_reason; 0 when noted
  if (resolved == 0) {
    bool exists = host.fstatat(e.dirfd, e.host_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    bool may_open = !exists || (S_ISREG(st.st_mode) && !read_only(st));
    error = !may_open && S_ISDIR(st.st_mode) ? EISDIR : EACCES;
    // A file with other names is not truncated through this one, which
    // would empty it under all of them (the program file among them): this
    // name is given up and made anew, and when it cannot be given up the
    // create fails.
    if (may_open && exists && st.st_nlink > 1) {
      may_open = host.unlinkat(e.dirfd, e.host_name.c_str(), 0) == 0;
      if (!may_open) error = errno;
      exists = !may_open;
    }
    // An existing entry is truncated only when it is a file that is not read-only.
    if (may_open)
      fd = host.openat(e.dirfd, e.host_name.c_str(),
                       O_WRONLY | O_CREAT | (exists ? O_TRUNC : O_EXCL) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                       mode);
    if (may_open) error = fd < 0 ? errno : 0;
    // The model's bits exactly, whatever the umask or an older file of that
    // name held.  Where the file system refuses them (a FAT medium decides
    // modes itself), the file keeps what it was given.
    if (fd >= 0 && model != nullptr) host.fchmod(fd, mode);
    if (fd >= 0) listings_changed(e.dev, e.ino);
    // A file made here that cannot be kept as a handle is not left behind.
    if (fd >= 0 && (fd = handle_of(fd)) < 0 && !exists) host.unlinkat(e.dirfd, e.host_name.c_str(), 0);
  }
  entry_release(&e);
  if (fd < 0 && error != 0) note_failure(error);
  return fd < 0 ? -1 : fd;
}

// ---------------------------------------------------------------- read, write, commit, close

int dos_read(int handle, void* buf, uint16_t count) {
  if (!is_handle(handle)) return -1;
  char* at = static_cast<char*>(buf);
  size_t done = 0;
  while (done < count) {
    ssize_t got = host.read(handle, at + done, count - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return note_failure(errno), -1;
    if (got == 0) break;  // end of file
    done += static_cast<size_t>(got);
  }
  return static_cast<int>(done);
}

int dos_write(int handle, const void* buf, uint16_t count) {
  if (!is_handle(handle)) return -1;
  const char* at = static_cast<const char*>(buf);
  size_t done = 0;
  while (done < count) {
    ssize_t put = host.write(handle, at + done, count - done);
    if (put < 0 && errno == EINTR) continue;
    // A full disk (or quota) ends the write with the count stored so far,
    // as DOS reports it; any other failure is one, however much was stored.
    if (put < 0 && errno != ENOSPC && errno != EDQUOT) return -1;
    if (put <= 0) break;
    done += static_cast<size_t>(put);
  }
  return static_cast<int>(done);
}

int dos_commit(int handle) {
  if (!is_handle(handle)) return DOS_ERR_INVALID_HANDLE;
  if (host.fsync(handle) == 0) return 0;
  return errno == ENOSPC || errno == EDQUOT ? DOS_DISK_FULL : DOS_ERR_WRITE_FAULT;
}

int dos_close(int handle) {
  if (!is_handle(handle)) return DOS_ERR_INVALID_HANDLE;
  open_handles[handle] = 0;
  // After close the descriptor is gone whatever it reports; EINTR loses
  // nothing, any other error says data may not have reached the disk.
  return host.close(handle) == 0 || errno == EINTR ? 0 : DOS_ERR_WRITE_FAULT;
}

int32_t dos_file_length(int handle) {
  struct stat st;
  if (!is_handle(handle) || host.fstat(handle, &st) != 0) return -1;
  return st.st_size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(st.st_size);
}

int dos_eof(int handle) {
  struct stat st;
  if (!is_handle(handle) || host.fstat(handle, &st) != 0) return 0;  // the next read tells
  off_t position = host.lseek(handle, 0, SEEK_CUR);
  if (position < 0) return 0;
  return position >= st.st_size;
}

// ---------------------------------------------------------------- whether a file can be replaced

namespace {

// True when the inode flags of `fd` forbid renaming or removing its names
// (immutable, append-only); false when they allow it or cannot be read.
bool fixed_in_place(int fd) {
  int flags = 0;
  return fd >= 0 && host.get_inode_flags(fd, &flags) == 0 && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
}

// True when the entry `name` of folder `dirfd` is the root of a mount: a
// file mounted over that name (a bind mount, as containers give single
// files) cannot be renamed over.  False where the host cannot tell.
bool mounted_over(int dirfd, const char* name) {
  struct statx sx;
  return host.statx(dirfd, name, AT_SYMLINK_NOFOLLOW, STATX_TYPE, &sx) == 0 &&
         (sx.stx_attributes_mask & sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
}

}  // namespace

int dos_replaceable(const char* path) {
  Entry e;
  struct stat st, folder;
  int status = resolve(path, false, &e);
  if (status == 0) status = entry_stat(e, &st);
  if (status == 0 && (!S_ISREG(st.st_mode) || read_only(st))) status = DOS_ERR_ACCESS_DENIED;
  if (status == 0 && host.fstat(e.dirfd, &folder) != 0) status = folder_failure(errno);
  if (status == 0 && (folder.st_mode & S_ISVTX)) {
    // In a sticky folder only the owner of the file or of the folder may
    // rename over the file.
    uid_t me = host.geteuid();
    if (me != 0 && me != st.st_uid && me != folder.st_uid) status = DOS_ERR_ACCESS_DENIED;
  }
  if (status == 0 && fixed_in_place(e.dirfd)) status = DOS_ERR_ACCESS_DENIED;
  if (status == 0 && mounted_over(e.dirfd, e.host_name.c_str())) status = DOS_ERR_ACCESS_DENIED;
  if (status == 0) {
    int fd = host.openat(e.dirfd, e.host_name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
    if (fixed_in_place(fd)) status = DOS_ERR_ACCESS_DENIED;
    if (fd >= 0) host.close(fd);
  }
  entry_release(&e);
  return status;
}

int dos_free_space(const char* path, uint32_t* bytes) {
  Entry e;
  struct statvfs vfs;
  int status = resolve(path, false, &e);
  if (status == 0 && host.fstatvfs(e.dirfd, &vfs) != 0) status = DOS_ERR_PATH_NOT_FOUND;
  if (status == 0) {
    // Root may also fill the blocks kept back for it.
    uint64_t blocks = host.geteuid() == 0 ? vfs.f_bfree : vfs.f_bavail;
    uint64_t free = blocks * static_cast<uint64_t>(vfs.f_frsize);
    *bytes = free > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(free);
  }
  entry_release(&e);
  return status;
}
