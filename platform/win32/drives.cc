// Drives and directories of the Windows host layer: the drive table (the
// real drives from GetLogicalDrives, or exactly the drives that
// TWINLST_DRIVE_A..Z map to Windows folders), the start drive and
// directory taken from the working folder, the current drive, and the
// current directory of every drive with its change (a name, "..",
// "\PATH", "D:\PATH", "D:NAME").
//
// The layer keeps its own current drive and directories and never changes
// the process's working folder, so the run leaves the current drive and
// every drive's current folder as it found them.  A drive with no medium
// (an empty card reader, floppy or CD drive) cannot be selected and is
// passed over silently: the start's SetErrorMode(SEM_FAILCRITICALERRORS)
// keeps Windows from asking the user.
#include "platform/win32/drives.h"

#include <cstring>

#include "platform/dos_path.h"
#include "platform/win32/host.h"
#include "platform/win32/listing.h"
#include "platform/win32/text.h"

namespace {

// Longest current-directory text ("C:\A\B"), its zero not counted: with the
// walk's trailing backslash and the zero it still fits DOS_PATH_SIZE.
constexpr size_t DOS_DIRECTORY_MAX = 258;

// One step of a current directory below its drive's root.
struct Step {
  std::wstring host;   // host name of the folder in its parent
  std::string dos;     // the DOS name it was entered under
  bool alias = false;  // that DOS name is an alias
};

struct Drive {
  bool exists = false;      // a drive is behind the letter
  bool mapped = false;      // through TWINLST_DRIVE_<letter> (else a real drive)
  std::wstring root;        // host path of its root, with the trailing backslash
  std::vector<Step> current;
};

struct DriveTable {
  Drive drives[DRIVE_COUNT + 1];  // index 1 = A: ... 26 = Z:; 0 unused
  int current = 0;                // 0 before dos_init
  std::string host_path;          // the text dos_host_path gave last
};

DriveTable table;

bool drive_exists(int drive) { return drive >= 1 && drive <= DRIVE_COUNT && table.drives[drive].exists; }

std::wstring folder_path(const Drive& d, const std::vector<Step>& steps) {
  std::wstring path = d.root;
  for (const Step& s : steps) path += s.host + L"\\";
  return path;
}

size_t dos_length(const std::vector<Step>& steps) {
  size_t length = 3;  // "C:\"
  for (size_t i = 0; i < steps.size(); i++) length += steps[i].dos.size() + (i > 0);
  return length;
}

// ---------------------------------------------------------------- the drive table

// "twinlst: drive C: is mapped to <what>: <path>", control bytes of the
// path written as \xNN.
void mapping_notice(int drive, const char* what, const std::string& path) {
  std::string text = "twinlst: drive ";
  text += dos_drive_letter(drive);
  text += ": is mapped to ";
  text += what;
  if (!path.empty()) text += ": " + path;
  dos_write_error(text.c_str());
}

// The value of TWINLST_DRIVE_<letter>: false when it is not set.
bool drive_variable(int drive, std::wstring* value) {
  wchar_t name[] = L"TWINLST_DRIVE_?";
  name[14] = static_cast<wchar_t>(dos_drive_letter(drive));
  SetLastError(ERROR_SUCCESS);
  DWORD size = win32.get_environment_variable(name, nullptr, 0);
  if (size == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return false;
    value->clear();
    return true;
  }
  value->assign(size, L'\0');
  DWORD got = win32.get_environment_variable(name, value->data(), size);
  value->resize(got < size ? got : 0);
  return true;
}

void map_drive(int drive, const std::wstring& value) {
  std::string shown = narrow(value);
  if (value.empty()) {
    mapping_notice(drive, "an empty path", "");
    return;
  }
  std::wstring root = long_host_path(value);
  DWORD attributes = root.empty() ? INVALID_FILE_ATTRIBUTES : win32.get_file_attributes(root.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD error = GetLastError();
    mapping_notice(drive,
                   error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? "a missing folder"
                                                                                  : "a folder that cannot be opened",
                   shown);
    return;
  }
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    mapping_notice(drive, "something that is not a folder", shown);
    return;
  }
  if (root.back() != L'\\') root += L'\\';
  Drive& d = table.drives[drive];
  d.exists = true;
  d.mapped = true;
  d.root = root;
}

// The drives: exactly the mapped ones when any variable is set, else the
// real drives.
void make_drive_table() {
  bool any_variable = false;
  for (int drive = 1; drive <= DRIVE_COUNT; drive++) {
    std::wstring value;
    if (!drive_variable(drive, &value)) continue;
    any_variable = true;
    map_drive(drive, value);
  }
  if (any_variable) return;
  DWORD present = win32.get_logical_drives();
  for (int drive = 1; drive <= DRIVE_COUNT; drive++) {
    if (!(present & (1u << (drive - 1)))) continue;
    Drive& d = table.drives[drive];
    d.exists = true;
    d.root = L"\\\\?\\?:\\";
    d.root[4] = static_cast<wchar_t>(dos_drive_letter(drive));
  }
}

// ---------------------------------------------------------------- DOS paths

// Splits `path` (platform/dos_path.h) on the current drive.
int parse_dos_path(const char* path, DosPath* out) { return split_dos_path(path, table.current, drive_exists, out); }

// Goes into the subdirectory shown as `dos_name` below `steps`.  A name
// that stands for several entries is never entered.
int enter(const Drive& d, std::vector<Step>* steps, const std::string& dos_name) {
  std::shared_ptr<Listing> listing = listing_of(folder_path(d, *steps), steps->empty());
  if (!listing) return DOS_READ_FAULT;
  int count = 0;
  int index = listing_find(*listing, dos_name.c_str(), &count);
  if (index >= 0 && count > 1) return DOS_NAME_CLASH;  // never entered: which folder would it be?
  if (index < 0 || !listing->entries[index].is_directory) return DOS_ERR_PATH_NOT_FOUND;
  steps->push_back(Step{listing->entries[index].whost, dos_name, listing->entries[index].alias});
  return 0;
}

// Applies the components [0, count) of `path` to `steps`.
int walk_parts(const DosPath& path, size_t count, std::vector<Step>* steps) {
  const Drive& d = table.drives[path.drive];
  for (size_t i = 0; i < count; i++) {
    const std::string& part = path.parts[i];
    if (part == ".") continue;
    if (part == "..") {
      if (steps->empty()) return DOS_ERR_PATH_NOT_FOUND;
      steps->pop_back();
      continue;
    }
    int status = enter(d, steps, part);
    if (status != 0) return status;
  }
  return 0;
}

std::vector<Step> start_steps(const DosPath& path) {
  return path.absolute ? std::vector<Step>() : table.drives[path.drive].current;
}

// Tells the listings where the current directory is now.
void after_move() { listings_follow_path(current_folder()); }

// ---------------------------------------------------------------- start position

// The drive whose root holds the working folder (the deepest root; the
// lowest letter among equal ones) becomes current, in the directory that
// shows the working folder as far as it can be shown and fits.
void take_start_position() {
  table.current = 0;
  for (int drive = 1; drive <= DRIVE_COUNT && table.current == 0; drive++)
    if (drive_exists(drive)) table.current = drive;
  after_move();
  DWORD size = win32.get_current_directory(0, nullptr);
  if (size == 0) return;
  std::wstring cwd(size, L'\0');
  DWORD got = win32.get_current_directory(size, cwd.data());
  if (got == 0 || got >= size) return;
  cwd.resize(got);
  cwd = long_host_path(cwd);
  if (cwd.empty()) return;
  if (cwd.back() != L'\\') cwd += L'\\';
  int best = 0;
  for (int drive = 1; drive <= DRIVE_COUNT; drive++) {
    const Drive& d = table.drives[drive];
    if (!d.exists || d.root.size() > cwd.size() || !same_name_but_case(cwd.substr(0, d.root.size()), d.root)) continue;
    if (best == 0 || d.root.size() > table.drives[best].root.size()) best = drive;
  }
  if (best == 0) return;
  table.current = best;
  after_move();
  Drive& d = table.drives[best];
  std::vector<Step> steps;
  size_t at = d.root.size();
  while (at < cwd.size()) {
    size_t end = cwd.find(L'\\', at);
    std::wstring name = cwd.substr(at, end - at);
    at = end + 1;
    std::shared_ptr<Listing> listing = listing_of(folder_path(d, steps), steps.empty());
    int index = listing ? listing_find_host(*listing, name) : -1;
    if (index < 0 || !listing->entries[index].is_directory) break;
    const ListEntry& e = listing->entries[index];
    if (dos_length(steps) + strlen(e.dos) + (steps.empty() ? 0 : 1) > DOS_DIRECTORY_MAX) break;
    steps.push_back(Step{e.whost, e.dos, e.alias});
  }
  d.current = steps;
  after_move();
}

}  // namespace

// ---------------------------------------------------------------- shared with the layer's other files

int resolve_path(const char* path, PathTarget* target) {
  DosPath parsed;
  int status = parse_dos_path(path, &parsed);
  if (status != 0) return status;
  std::vector<Step> steps = start_steps(parsed);
  status = walk_parts(parsed, parsed.parts.size() - 1, &steps);
  if (status != 0) return status;
  const std::string& last = parsed.parts.back();
  if (last == "." || last == "..") {
    status = walk_parts(parsed, parsed.parts.size(), &steps);
    if (status != 0) return status;
    target->name.clear();
  } else {
    target->name = last;
  }
  target->folder = folder_path(table.drives[parsed.drive], steps);
  target->is_root = steps.empty();
  return 0;
}

int entry_of(const char* path, EntryRef* ref) {
  *ref = EntryRef{};
  if (is_host_path(path)) {
    ref->host_path = widen(path, strlen(path));
    ref->count = 1;
    return win32.get_file_attributes(ref->host_path.c_str()) == INVALID_FILE_ATTRIBUTES ? DOS_ERR_FILE_NOT_FOUND : 0;
  }
  int status = resolve_path(path, &ref->target);
  if (status != 0) return status;
  if (ref->target.name.empty()) return DOS_ERR_FILE_NOT_FOUND;
  ref->listing = listing_of(ref->target.folder, ref->target.is_root);
  if (!ref->listing) return DOS_ERR_PATH_NOT_FOUND;
  ref->index = listing_find(*ref->listing, ref->target.name.c_str(), &ref->count);
  if (ref->index < 0) {
    ref->listing.reset();
    return DOS_ERR_FILE_NOT_FOUND;
  }
  ref->host_path = ref->target.folder + ref->entry()->whost;
  return 0;
}

std::wstring current_folder(bool* is_root) {
  if (!drive_exists(table.current)) return std::wstring();
  const Drive& d = table.drives[table.current];
  if (is_root != nullptr) *is_root = d.current.empty();
  return folder_path(d, d.current);
}

bool drive_root(int drive, std::wstring* root, bool* mapped) {
  if (!drive_exists(drive)) return false;
  *root = table.drives[drive].root;
  *mapped = table.drives[drive].mapped;
  return true;
}

std::vector<std::string> current_host_folders(bool* alias) {
  std::vector<std::string> folders;
  if (alias != nullptr) *alias = false;
  if (!drive_exists(table.current)) return folders;
  for (const Step& step : table.drives[table.current].current) {
    folders.push_back(narrow(step.host));
    if (alias != nullptr && step.alias) *alias = true;
  }
  return folders;
}

void drives_forget() {
  for (Drive& d : table.drives) d = Drive{};
  table.current = 0;
}

int drives_init() {
  make_drive_table();
  take_start_position();
  return table.current == 0 ? 1 : 0;
}

// ---------------------------------------------------------------- the folder behind a drive

// A mapped drive's root as Windows users write a folder: not in the long
// form (plain_paths), and without the trailing backslash but at a drive's
// own root ("D:\").  Windows names hold no control character, so the folder
// goes out as it is; a real drive is the system's own.
int dos_drive_folder(int drive, char* out, int size) {
  out[0] = 0;
  if (!drive_exists(drive) || !table.drives[drive].mapped) return DRIVE_NO_FOLDER;
  const std::string root = narrow(table.drives[drive].root);
  std::string folder = plain_paths(root.data(), root.size());
  if (folder.size() > 3 && folder.back() == '\\') folder.pop_back();
  size_t length = folder.size() < static_cast<size_t>(size) ? folder.size() : static_cast<size_t>(size) - 1;
  while (length > 0 && length < folder.size() && (folder[length] & 0xC0) == 0x80) length--;  // no character cut
  memcpy(out, folder.data(), length);
  out[length] = 0;
  return DRIVE_MAPPED;
}

// ---------------------------------------------------------------- drives and directories

int dos_current_drive() { return table.current; }

int dos_select_drive(int drive) {
  if (!drive_exists(drive)) return DOS_ERR_INVALID_DRIVE;
  const Drive& d = table.drives[drive];
  // A drive without its medium has no root to look at: it is passed over.
  if (!d.mapped && win32.get_file_attributes(d.root.c_str()) == INVALID_FILE_ATTRIBUTES) return DOS_ERR_INVALID_DRIVE;
  table.current = drive;
  after_move();
  return 0;
}

// A drive is readable when its root can be listed: a real drive needs its
// medium for that.
int dos_drive_readable(int drive) {
  if (!drive_exists(drive)) return DOS_ERR_INVALID_DRIVE;
  return listing_of(table.drives[drive].root, true) ? 0 : DOS_READ_FAULT;
}

int dos_current_directory(char* buf) {
  buf[0] = 0;
  if (!drive_exists(table.current)) return DOS_ERR_INVALID_DRIVE;
  const Drive& d = table.drives[table.current];
  std::string text = std::string(1, dos_drive_letter(table.current)) + ":\\";
  for (size_t i = 0; i < d.current.size(); i++) text += (i > 0 ? "\\" : "") + d.current[i].dos;
  if (text.size() >= DOS_PATH_SIZE) return DOS_ERR_PATH_NOT_FOUND;
  memcpy(buf, text.c_str(), text.size() + 1);
  return 0;
}

int dos_change_directory(const char* path) {
  DosPath parsed;
  int status = parse_dos_path(path, &parsed);
  if (status != 0) return status;
  if (parsed.parts.size() == 1 && parsed.parts[0].empty()) {
    if (!parsed.absolute) return DOS_ERR_PATH_NOT_FOUND;  // "" or "D:"
    table.drives[parsed.drive].current.clear();
    after_move();
    return 0;
  }
  size_t count = parsed.parts.size();
  if (parsed.parts.back().empty()) count--;  // "\DOS\" as "\DOS"
  std::vector<Step> steps = start_steps(parsed);
  status = walk_parts(parsed, count, &steps);
  if (status != 0) return status;
  if (dos_length(steps) > DOS_DIRECTORY_MAX) return DOS_TOO_DEEP;
  // The folder is read now, so that one that cannot be listed is named by
  // the walk; the walk's searches of it then reuse the listing.
  Drive& d = table.drives[parsed.drive];
  std::vector<Step> before = std::move(d.current);
  d.current = std::move(steps);
  after_move();
  if (!listing_of(folder_path(d, d.current), d.current.empty())) {
    d.current = std::move(before);
    after_move();
    return DOS_READ_FAULT;
  }
  return 0;
}

// A folder shown under an alias goes into the host path by its host name
// (a Windows name holds no backslash, which would read as two folders).
const char* dos_host_path(const char* path) {
  bool alias = false;
  std::vector<std::string> folders = current_host_folders(&alias);
  if (!alias) return path;
  const Drive& d = table.drives[table.current];
  std::string& text = table.host_path;
  text.assign(1, dos_drive_letter(table.current));
  text += ":\\";
  for (size_t i = 0; i < folders.size(); i++) {
    const Step& step = d.current[i];
    text += step.alias ? nfc_of(folders[i]) : step.dos;
    text += '\\';
  }
  return text.c_str();
}
