// Drives and directories of the host layer: the drive table built from
// TWINLST_DRIVE_A..Z (or $HOME as C:), the start drive and directory taken
// from the working folder, the current drive, and the current directory of
// every drive with its change (a name, "..", "\PATH", "D:\PATH", "D:NAME").
//
// Every drive keeps its root open and its current directory as a Folder: the
// DOS names and host names of the chain from the root, plus an open fd of
// the folder.  Names are resolved through the folder's DOS view (a listing),
// and folders are opened relative to their parent fd, so that host paths of
// any depth work.  A real folder is opened with O_NOFOLLOW; a symbolic link
// to a folder is followed, and entered only while it leads to the folder
// its listing saw, only when that folder is not on the way to it (a loop),
// and only when the drive has not entered that folder by another DOS path
// before (a second way): each folder of a drive is walked once, under the
// first path that reaches it.  A DOS name that stands for several entries
// is never entered.
#include "platform/posix/drives.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <tuple>

#include "platform/services.h"
#include "platform/dos_path.h"
#include "platform/host_names.h"
#include "platform/posix/console.h"
#include "platform/posix/failure.h"
#include "platform/posix/host.h"
#include "platform/posix/listing.h"

namespace {

// Longest current-directory text ("C:\A\B"), its zero not counted: with the
// walk's trailing backslash and the zero it still fits DOS_PATH_SIZE.
constexpr size_t DOS_DIRECTORY_MAX = 258;

// ---------------------------------------------------------------- drive table

// One drive letter.
struct Drive {
  int root_fd = -1;   // the drive's root folder, -1 when no drive is behind the letter
  dev_t root_dev = 0; // identity of the root
  ino_t root_ino = 0; // identity of the root
  Folder current;     // the drive's current directory
  std::string folder; // the host folder as mapped, made full, for the listing
};

// Every drive letter, and which one is current.
struct DriveTable {
  Drive drives[DRIVE_COUNT + 1];  // index 1 = A: ... 26 = Z:; 0 unused
  int current = 0;                // the current drive, 0 before dos_init
  std::string host_path;          // the text dos_host_path gave last
  bool home = false;              // no variable is set: C: is $HOME
};

DriveTable table;

// Every folder a drive entered, by drive and identity, with the DOS path it
// was first entered under below the root ("WORK\\SUB"): another path to it
// is a second way.
std::map<std::tuple<int, dev_t, ino_t>, std::string> entered;

constexpr int DIR_FLAGS = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

bool drive_exists(int drive) {
  return drive >= 1 && drive <= DRIVE_COUNT && table.drives[drive].root_fd >= 0;
}

// True when the folder with this identity is the current drive's current
// directory or one of the folders above it (the walk's active folders).
bool folder_on_current_path(dev_t dev, ino_t ino, bool is_root) {
  if (!drive_exists(table.current)) return false;
  const Drive& d = table.drives[table.current];
  if (is_root) return d.root_dev == dev && d.root_ino == ino;
  for (const FolderStep& step : d.current.steps)
    if (step.dev == dev && step.ino == ino) return true;
  return false;
}

// Closes an fd of the layer's own; an error there loses nothing.
void close_fd(int fd) {
  if (fd >= 0) host.close(fd);
}

void drive_forget(Drive* drive) {
  folder_release(&drive->current);
  close_fd(drive->root_fd);
  *drive = Drive{};
}

// One line on standard error, so that standard output keeps the program's
// own texts: "twinlst: drive C: is mapped to <what>: <path>", control bytes
// of the path written as \xNN.
void mapping_notice(int drive, const char* what, const char* path) {
  char head[192];
  int length = std::snprintf(head, sizeof head, "twinlst: drive %c: is mapped to %s%s",
                             dos_drive_letter(drive), what, path[0] ? ": " : "");
  if (length > 0) write_all_to(STDERR_FILENO, head, std::min(static_cast<size_t>(length), sizeof head - 1));
  write_escaped_error(path);
  write_all_to(STDERR_FILENO, "\n", 1);
}

// Keeps the folder `path` of a drive as the listing shows it: a path from
// the working folder made full, so that the user sees where the drive is.
void note_folder(Drive* drive, const char* path) {
  drive->folder.clear();
  if (path[0] != '/') {
    char cwd[PATH_MAX];
    if (host.getcwd(cwd, sizeof cwd) != nullptr) drive->folder = std::string(cwd) + "/";
  }
  drive->folder += path;
}

// The notice of a folder that the host failed to open or look at with
// `error`: "<what> (<the host's reason>)".
void failure_notice(int drive, const char* what, int error, const char* path) {
  note_failure(error);
  char reason[64];
  dos_failure_reason(reason, sizeof reason);
  char text[128];
  std::snprintf(text, sizeof text, "%s (%s)", what, reason);
  mapping_notice(drive, text, path);
}

// Maps `drive` to the host folder `path`.  When it is missing, or is no
// folder, the letter has no drive behind it and a notice says why.
void drive_open(int drive, const char* path) {
  if (path == nullptr) return;
  if (path[0] == 0) {
    mapping_notice(drive, "an empty path", "");
    return;
  }
  int fd = host.open(path, DIR_FLAGS, 0);
  if (fd < 0) {
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR)
      mapping_notice(drive, error == ENOENT ? "a missing folder" : "something that is not a folder", path);
    else
      failure_notice(drive, "a folder that cannot be opened", error, path);
    return;
  }
  struct stat st;
  if (host.fstat(fd, &st) != 0) {
    failure_notice(drive, "a folder that cannot be looked at", errno, path);
    close_fd(fd);
    return;
  }
  if (!S_ISDIR(st.st_mode)) {
    close_fd(fd);
    mapping_notice(drive, "something that is not a folder", path);
    return;
  }
  Drive& d = table.drives[drive];
  d.root_fd = fd;
  d.root_dev = st.st_dev;
  d.root_ino = st.st_ino;
  d.current = Folder{};
  d.current.drive = drive;
  d.current.fd = fd;
  note_folder(&d, path);
}

// ---------------------------------------------------------------- folder steps

// The DOS length of `folder` as a current directory: "C:\" and the names.
size_t dos_length(const Folder& folder) {
  size_t length = 3;
  for (size_t i = 0; i < folder.steps.size(); i++) length += folder.steps[i].dos.size() + (i > 0);
  return length;
}

// Replaces the folder's fd with `fd` (owned when `owned`).
void folder_set_fd(Folder* folder, int fd, bool owned) {
  if (folder->fd != fd) folder->shared.reset();
  folder->fd = fd;
  folder->owns_fd = owned;
  if (owned && !folder->shared) folder->shared = std::make_shared<FolderFd>(fd);
}

// The DOS path below the root of `folder`'s step `count` steps down, then
// `dos_name`: "WORK\\SUB".
std::string dos_path_below_root(const Folder& folder, const char* dos_name) {
  std::string path;
  for (const FolderStep& step : folder.steps) path += step.dos + '\\';
  return path + dos_name;
}

// Whether the folder `st` names may be entered from `folder` as
// `dos_name`: 0; DOS_LINK_LOOP when it is a folder on the way there (the
// drive's root or a folder of the chain); DOS_SECOND_WAY when the drive
// entered it under another DOS path before.  The first way is noted.
int way_into(const Folder& folder, const struct stat& st, const char* dos_name) {
  const Drive& d = table.drives[folder.drive];
  if (st.st_dev == d.root_dev && st.st_ino == d.root_ino) return DOS_LINK_LOOP;
  for (const FolderStep& step : folder.steps)
    if (step.dev == st.st_dev && step.ino == st.st_ino) return DOS_LINK_LOOP;
  const std::string path = dos_path_below_root(folder, dos_name);
  auto [at, first] = entered.try_emplace({folder.drive, st.st_dev, st.st_ino}, path);
  return first || at->second == path ? 0 : DOS_SECOND_WAY;
}

// Goes down into the host entry `host_name` of the folder, shown under
// `dos_name`: a real folder, never followed, or (with `target`) a link to
// the folder `target` names.  0 on success; DOS_READ_FAULT when the folder
// is there but cannot be opened or looked at (the reason noted);
// DOS_LINK_LOOP or DOS_SECOND_WAY (way_into); else a folder gone or no
// folder any more, or a link that leads elsewhere now.
int folder_down(Folder* folder, const char* host_name, const char* dos_name, const struct stat* target = nullptr) {
  int fd = host.openat(folder->fd, host_name, DIR_FLAGS | (target != nullptr ? 0 : O_NOFOLLOW), 0);
  if (fd < 0 && (errno == ENOENT || errno == ENOTDIR || errno == ELOOP)) return DOS_ERR_PATH_NOT_FOUND;
  if (fd < 0) return note_failure(errno), DOS_READ_FAULT;
  struct stat st;
  if (host.fstat(fd, &st) != 0) {
    note_failure(errno);
    close_fd(fd);
    return DOS_READ_FAULT;
  }
  int status = S_ISDIR(st.st_mode) ? 0 : DOS_ERR_PATH_NOT_FOUND;
  if (status == 0 && target != nullptr && (st.st_dev != target->st_dev || st.st_ino != target->st_ino))
    status = DOS_ERR_PATH_NOT_FOUND;
  if (status == 0) status = way_into(*folder, st, dos_name);
  if (status != 0) {
    close_fd(fd);
    return status;
  }
  folder->steps.push_back(FolderStep{host_name, dos_name, st.st_dev, st.st_ino, target != nullptr});
  folder_set_fd(folder, fd, true);
  return 0;
}

// Why a DOS name that stands for `count` entries from `index` on is not
// entered: DOS_CASE_TWINS when they are all folders whose host names differ
// in letter case alone, else DOS_NAME_CLASH.
int shared_name(const Listing& listing, int index, int count) {
  const char* first = listing_host_name(listing, static_cast<uint32_t>(index));
  for (uint32_t at = static_cast<uint32_t>(index); count > 0; at++) {
    const ListEntry& e = listing.entries[at];
    if (e.gone) continue;
    if (!e.is_directory || !dos_same_name(listing_host_name(listing, at), first)) return DOS_NAME_CLASH;
    count--;
  }
  return DOS_CASE_TWINS;
}

// Goes down into the subdirectory shown as `dos_name`.  0 on success.  A
// name that stands for several entries is never entered: the user could not
// tell which folder it would be.
int folder_enter(Folder* folder, const char* dos_name) {
  std::shared_ptr<Listing> listing = listing_of(*folder);
  if (!listing) return DOS_READ_FAULT;
  int count = 0;
  int index = listing_find(*listing, dos_name, &count);
  if (index < 0) return DOS_ERR_PATH_NOT_FOUND;
  if (count > 1) return shared_name(*listing, index, count);
  const uint32_t at = static_cast<uint32_t>(index);
  if (!listing->entries[at].is_directory) return DOS_ERR_PATH_NOT_FOUND;
  struct stat target{};
  if (!listing_link_target(*listing, at, &target.st_dev, &target.st_ino))
    return folder_down(folder, listing_host_name(*listing, at), dos_name);
  return folder_down(folder, listing_host_name(*listing, at), dos_name, &target);
}

// Opens the folder afresh from its drive's root along its host names (the
// quick way up found a different folder: something was moved meanwhile, or
// the folder left was entered through a link), through the links it was
// entered through.
int folder_reopen(Folder* folder) {
  Drive& d = table.drives[folder->drive];
  int fd = d.root_fd;
  for (FolderStep& step : folder->steps) {
    int next = host.openat(fd, step.host.c_str(), DIR_FLAGS | (step.link ? 0 : O_NOFOLLOW), 0);
    if (fd != d.root_fd) close_fd(fd);
    struct stat st;
    if (next < 0) return DOS_ERR_PATH_NOT_FOUND;
    if (host.fstat(next, &st) != 0) {
      close_fd(next);
      return DOS_ERR_PATH_NOT_FOUND;
    }
    step.dev = st.st_dev;
    step.ino = st.st_ino;
    fd = next;
  }
  folder_set_fd(folder, fd, fd != d.root_fd);
  return 0;
}

// Goes up to the parent folder.  Fails at a root, which has none.
int folder_up(Folder* folder) {
  if (folder->steps.empty()) return DOS_ERR_PATH_NOT_FOUND;
  folder->steps.pop_back();
  Drive& d = table.drives[folder->drive];
  if (folder->steps.empty()) {
    folder_set_fd(folder, d.root_fd, false);
    return 0;
  }
  int fd = host.openat(folder->fd, "..", DIR_FLAGS, 0);
  struct stat st;
  if (fd >= 0 && host.fstat(fd, &st) == 0 && st.st_dev == folder->steps.back().dev &&
      st.st_ino == folder->steps.back().ino) {
    folder_set_fd(folder, fd, true);
    return 0;
  }
  close_fd(fd);
  return folder_reopen(folder);
}

// ---------------------------------------------------------------- DOS paths

// Splits `path` (platform/dos_path.h) on the current drive.
int parse_dos_path(const char* path, DosPath* out) { return split_dos_path(path, table.current, drive_exists, out); }

// The folder a path starts from: the root, or the drive's current directory
// (borrowing its fd).
void start_folder(const DosPath& path, Folder* folder) {
  Drive& d = table.drives[path.drive];
  *folder = Folder{};
  folder->drive = path.drive;
  if (path.absolute) {
    folder->fd = d.root_fd;
    return;
  }
  folder->steps = d.current.steps;
  folder->fd = d.current.fd;
  folder->shared = d.current.shared;
}

// Applies the components [0, count) of `path` to `folder`.
int walk_parts(const DosPath& path, size_t count, Folder* folder) {
  for (size_t i = 0; i < count; i++) {
    const std::string& part = path.parts[i];
    int status = 0;
    if (part == ".") continue;
    if (part == "..")
      status = folder_up(folder);
    else
      status = folder_enter(folder, part.c_str());
    if (status != 0) return status;
  }
  return 0;
}

// Makes `folder` the current directory of its drive.
void commit_current(Folder* folder) {
  Drive& d = table.drives[folder->drive];
  if (folder->fd == d.current.fd) folder->owns_fd = d.current.owns_fd;
  else folder_release(&d.current);
  d.current = std::move(*folder);
  *folder = Folder{};
  listings_left_path(folder_on_current_path);
}

// ---------------------------------------------------------------- start position

// Goes down from a drive's root along the host folders of `rest` (a host
// path below the root, "/"-separated) as far as each can be shown and the
// DOS path fits; the folder reached becomes the drive's current directory.
void enter_host_path(int drive, const char* rest) {
  Folder folder;
  folder.drive = drive;
  folder.fd = table.drives[drive].root_fd;
  std::string name;
  for (const char* p = rest;; p++) {
    if (*p != 0 && *p != '/') {
      name.push_back(*p);
      continue;
    }
    if (!name.empty()) {
      std::shared_ptr<Listing> listing = listing_of(folder);
      int index = listing ? listing_find_host(*listing, name.c_str()) : -1;
      if (index < 0 || !listing->entries[index].is_directory) break;
      char dos[DOS_NAME_SIZE];
      listing_dos_name(*listing, static_cast<uint32_t>(index), dos);
      size_t length = dos_length(folder) + strlen(dos) + (folder.steps.empty() ? 0 : 1);
      if (length > DOS_DIRECTORY_MAX || folder_down(&folder, name.c_str(), dos) != 0) break;
      name.clear();
    }
    if (*p == 0) break;
  }
  commit_current(&folder);
}

// The start drive and directory: the drive whose folder holds the working
// folder (the deepest such folder when drives nest), in the directory that
// matches it; otherwise the lowest drive, at its root.
void take_start_position() {
  table.current = 0;
  for (int drive = 1; drive <= DRIVE_COUNT && table.current == 0; drive++)
    if (drive_exists(drive)) table.current = drive;
  static char cwd[PATH_MAX];
  if (host.getcwd(cwd, sizeof cwd) == nullptr || cwd[0] != '/') return;
  int best_drive = 0;
  size_t best_end = 0;
  size_t length = strlen(cwd);
  std::string prefix;
  for (size_t end = 1; end <= length; end++) {
    if (end < length && cwd[end] != '/') continue;
    prefix.assign(cwd, end);
    struct stat st;
    if (host.fstatat(AT_FDCWD, prefix.c_str(), &st, 0) != 0) break;
    for (int drive = 1; drive <= DRIVE_COUNT; drive++) {
      const Drive& d = table.drives[drive];
      if (d.root_fd < 0 || d.root_dev != st.st_dev || d.root_ino != st.st_ino) continue;
      if (best_drive == 0 || end > best_end) best_drive = drive, best_end = end;
      break;
    }
  }
  // The root "/" itself may be a drive.
  struct stat root_st;
  if (best_drive == 0 && host.fstatat(AT_FDCWD, "/", &root_st, 0) == 0)
    for (int drive = 1; drive <= DRIVE_COUNT && best_drive == 0; drive++) {
      const Drive& d = table.drives[drive];
      if (d.root_fd >= 0 && d.root_dev == root_st.st_dev && d.root_ino == root_st.st_ino)
        best_drive = drive, best_end = 0;
    }
  if (best_drive == 0) return;
  table.current = best_drive;
  enter_host_path(best_drive, cwd + best_end);
}

}  // namespace

// ---------------------------------------------------------------- folders, for the layer's other files

int drive_root_fd(int drive) { return drive_exists(drive) ? table.drives[drive].root_fd : -1; }

void folder_release(Folder* folder) {
  folder->shared.reset();
  folder->fd = -1;
  folder->owns_fd = false;
}

int folder_identity(const Folder& folder, dev_t* dev, ino_t* ino) {
  if (folder.steps.empty()) {
    const Drive& d = table.drives[folder.drive];
    *dev = d.root_dev;
    *ino = d.root_ino;
    return 0;
  }
  *dev = folder.steps.back().dev;
  *ino = folder.steps.back().ino;
  return 0;
}

std::string folder_host_path(const Folder& folder) {
  if (!drive_exists(folder.drive) || table.drives[folder.drive].folder[0] != '/') return "";
  std::string path = table.drives[folder.drive].folder;
  for (const FolderStep& step : folder.steps) path += "/" + step.host;
  return path;
}

int folder_of_path(const char* path, Folder* folder, std::string* name) {
  *folder = Folder{};
  name->clear();
  DosPath parsed;
  int status = parse_dos_path(path, &parsed);
  if (status != 0) return status;
  start_folder(parsed, folder);
  status = walk_parts(parsed, parsed.parts.size() - 1, folder);
  if (status != 0) {
    folder_release(folder);
    return status;
  }
  *name = parsed.parts.back();
  return 0;
}

std::shared_ptr<Listing> listing_of(const Folder& folder, const std::shared_ptr<Listing>& candidate) {
  dev_t dev;
  ino_t ino;
  if (folder_identity(folder, &dev, &ino) != 0) return nullptr;
  const bool on_path = folder_on_current_path(dev, ino, folder.steps.empty());
  return listing_held_or_read(folder.fd, folder.steps.empty(), dev, ino, on_path, candidate, folder.shared);
}

// ---------------------------------------------------------------- start and end of the run

void drives_init() {
  bool any_set = false;
  char variable[] = "TWINLST_DRIVE_?";
  for (int drive = 1; drive <= DRIVE_COUNT; drive++) {
    variable[sizeof variable - 2] = dos_drive_letter(drive);
    const char* value = host.getenv(variable);
    if (value == nullptr) continue;
    any_set = true;
    drive_open(drive, value);
  }
  table.home = !any_set;
  if (!any_set) drive_open(3, host.getenv("HOME"));
  take_start_position();
}

void drives_forget() {
  for (Drive& d : table.drives) drive_forget(&d);
  table.current = 0;
  table.home = false;
  entered.clear();
}

// ---------------------------------------------------------------- drives

int dos_current_drive() { return table.current; }

int dos_select_drive(int drive) {
  if (!drive_exists(drive)) return DOS_ERR_INVALID_DRIVE;
  table.current = drive;
  listings_left_path(folder_on_current_path);
  return 0;
}

// A drive is readable when its root can be listed: the listing the walk
// reads first.
int dos_drive_readable(int drive) {
  if (!drive_exists(drive)) return DOS_ERR_INVALID_DRIVE;
  Folder root;
  root.drive = drive;
  root.fd = table.drives[drive].root_fd;
  return listing_of(root) ? 0 : DOS_READ_FAULT;
}

// ---------------------------------------------------------------- the folder behind a drive

int dos_drive_folder(int drive, char* out, int size) {
  out[0] = 0;
  if (!drive_exists(drive)) return DRIVE_NO_FOLDER;
  console_safe(table.drives[drive].folder.c_str(), out, static_cast<size_t>(size));
  return table.home ? DRIVE_HOME : DRIVE_MAPPED;
}

// ---------------------------------------------------------------- directories

int dos_current_directory(char* buf) {
  buf[0] = 0;
  if (!drive_exists(table.current)) return DOS_ERR_INVALID_DRIVE;
  const Folder& folder = table.drives[table.current].current;
  if (dos_length(folder) >= DOS_PATH_SIZE) return DOS_ERR_PATH_NOT_FOUND;  // never: chdir refuses
  size_t at = 0;
  buf[at++] = dos_drive_letter(table.current);
  buf[at++] = ':';
  buf[at++] = '\\';
  for (size_t i = 0; i < folder.steps.size(); i++) {
    if (i > 0) buf[at++] = '\\';
    const std::string& dos = folder.steps[i].dos;
    memcpy(buf + at, dos.data(), dos.size());
    at += dos.size();
  }
  buf[at] = 0;
  return 0;
}

namespace {

// True when the host name of `step` goes into a host path: it is shown
// under an alias, and holds no backslash that would read as two folders.
bool host_name_in_path(const FolderStep& step) {
  return dos_name_is_alias(step.host.data(), step.host.size()) && step.host.find('\\') == std::string::npos;
}

}  // namespace

const char* dos_host_path(const char* path) {
  if (!drive_exists(table.current)) return path;
  const Folder& folder = table.drives[table.current].current;
  bool differs = false;
  for (const FolderStep& step : folder.steps) differs = differs || host_name_in_path(step);
  if (!differs) return path;
  std::string& text = table.host_path;
  text.assign(1, dos_drive_letter(table.current));
  text += ":\\";
  std::string nfc;
  for (const FolderStep& step : folder.steps) {
    if (!host_name_in_path(step))
      text += step.dos;
    else
      text += nfc_form(step.host.data(), step.host.size(), &nfc) ? nfc : step.host;
    text += '\\';
  }
  return text.c_str();
}

int dos_change_directory(const char* path) {
  DosPath parsed;
  int status = parse_dos_path(path, &parsed);
  if (status != 0) return status;
  // A trailing backslash names the same folder ("C:\DOS\"); "D:" alone names none.
  if (parsed.parts.size() > 1 && parsed.parts.back().empty()) parsed.parts.pop_back();
  if (parsed.parts.size() == 1 && parsed.parts[0].empty() && !parsed.absolute)
    return DOS_ERR_PATH_NOT_FOUND;
  Folder folder;
  start_folder(parsed, &folder);
  size_t count = parsed.parts.back().empty() ? parsed.parts.size() - 1 : parsed.parts.size();
  status = walk_parts(parsed, count, &folder);
  if (status == 0 && dos_length(folder) > DOS_DIRECTORY_MAX) status = DOS_TOO_DEEP;
  if (status != 0) {
    folder_release(&folder);
    return status;
  }
  commit_current(&folder);
  return 0;
}
