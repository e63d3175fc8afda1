// The three selection tests: drive_selected, directory_selected and
// file_selected, over this run's include and exclude lists, and the same
// tests over a given selection (the other PC's, in pass 1).
//
// One rule for all three: a thing is selected when some include entry takes
// it in and no exclude entry takes it out.  The drive and directory tests are
// coarse: they let through whatever some include entry could apply to, and
// an exclude entry removes a drive or a directory only when its file pattern
// is "*.*" (it removes everything there).  Each test of this run's lists
// polls for ESC before it reads either list.  A file's test is a
// directory's part, which entries' directory patterns take the directory
// in, and the file's own: the walk decides the first once for all the
// files of a directory (directory_tests, file_selected_in).
//
// A pattern takes a directory or a file by either of its names: the DOS
// path and name, or the host path and name the host layer gives beside
// them (on DOS they are the same).
//
// This run's tests also note which include entries took in something, so
// that after pass 2's walk an entry that matched nothing can be named:
// where names stand beside the DOS names (not on DOS, whose program stays
// small and whose names are what DIR shows), a name typed as the host
// shows it that matches nothing would otherwise go unseen.

#include <cstring>

#include "platform/services.h"
#include "run/state.h"
#include "select/select.h"

// ---------------------------------------------------------------- lists

namespace {

// The file pattern that lets an exclude entry remove a whole directory.
constexpr const char* ALL_FILES = "*.*";

// Number of entries in `list`: up to its first empty directory pattern, or
// all LIST_SLOTS when every slot is in use (nothing past the last is read).
int list_count(const PatternList& list) {
  int n = 0;
  while (n < LIST_SLOTS && list.dirs[n][0] != '\0') ++n;
  return n;
}

// True when `dir_pattern` can stand for a whole drive whose letter is in
// the set '*', '?', `drive`: only its first character is looked at.
bool names_drive(const char* dir_pattern, char drive) {
  const char c = dir_pattern[0];
  return c == '*' || c == '?' || c == drive;
}

// True when `dir_pattern` names a whole drive: a drive character and then
// exactly ":*\".
bool is_whole_drive(const char* dir_pattern, char drive) {
  return names_drive(dir_pattern, drive) && std::strcmp(dir_pattern + 1, ":*\\") == 0;
}

bool is_all_files(const char* file_pattern) { return std::strcmp(file_pattern, ALL_FILES) == 0; }

// One name of a directory or a file in both its forms: the DOS form, and
// the host form or nullptr (a host form that is the DOS form itself is
// the same pointer).
struct Names {
  const char* dos;
  const char* host;
};

// True when `pattern` matches either form of `names`; the host form in the
// host names' normal form.
bool names_match(const Names& names, const char* pattern) {
  if (match_pattern(names.dos, pattern) == 0) return true;
  return DOS_HOST_NAMES && names.host != nullptr && names.host != names.dos &&
         match_host_pattern(names.host, dos_host_pattern(pattern)) == 0;
}

// Which entries of a list take a directory in by their directory pattern:
// bit i of word i / 32 for entry i.
using EntryBits = uint32_t[DIRECTORY_TEST_WORDS];

bool bit_set(const EntryBits& bits, int i) { return (bits[i / 32] >> (i % 32) & 1) != 0; }

// The entries of `list` whose directory pattern matches `path`, into `bits`.
void directory_bits(const PatternList& list, const Names& path, EntryBits& bits) {
  std::memset(bits, 0, sizeof bits);
  const int count = list_count(list);
  for (int i = 0; i < count; ++i)
    if (names_match(path, list.dirs[i])) bits[i / 32] |= uint32_t{1} << (i % 32);
}

// True when entry `i` of `list` takes in the file `name` of the directory
// whose directory patterns `bits` decided; the file pattern is tried only
// when the directory pattern matched.
bool entry_takes_file(const PatternList& list, const EntryBits& bits, int i, const Names& name) {
  return bit_set(bits, i) && names_match(name, list.files[i]);
}

}  // namespace

// ---------------------------------------------------------------- the tests over a given selection

int drive_selected_by(const Selection& selection, char drive) {
  const PatternList& in = selection.include;
  const int in_count = list_count(in);
  int i = 0;
  while (i < in_count && !names_drive(in.dirs[i], drive)) ++i;
  if (i == in_count) return 0;
  const PatternList& out = selection.exclude;
  const int out_count = list_count(out);
  for (int j = 0; j < out_count; ++j) {
    if (is_whole_drive(out.dirs[j], drive) && is_all_files(out.files[j])) return 0;
  }
  return 1;
}

int directory_selected_by(const Selection& selection, const char* dos_path, const char* host_path) {
  const Names path{dos_path, host_path};
  const PatternList& in = selection.include;
  const int in_count = list_count(in);
  int i = 0;
  while (i < in_count && !names_match(path, in.dirs[i])) ++i;
  if (i == in_count) return 0;
  const PatternList& out = selection.exclude;
  const int out_count = list_count(out);
  for (int j = 0; j < out_count; ++j) {
    if (names_match(path, out.dirs[j]) && is_all_files(out.files[j])) return 0;
  }
  return 1;
}

namespace {

// True when some entry of `list` takes in the file `name` of the directory
// whose directory patterns `bits` decided.
bool list_takes_file(const PatternList& list, const EntryBits& bits, const Names& name) {
  const int count = list_count(list);
  for (int i = 0; i < count; ++i)
    if (entry_takes_file(list, bits, i, name)) return true;
  return false;
}

void tests_of(const Selection& selection, const Names& path, DirectoryTests* out) {
  directory_bits(selection.include, path, out->include);
  directory_bits(selection.exclude, path, out->exclude);
}

bool file_taken_by(const Selection& selection, const DirectoryTests& tests, const Names& name) {
  return list_takes_file(selection.include, tests.include, name) &&
         !list_takes_file(selection.exclude, tests.exclude, name);
}

}  // namespace

int file_selected_by(const Selection& selection, const char* dos_path, const char* dos_name,
                     const char* host_path, const char* host_name) {
  DirectoryTests tests;
  tests_of(selection, Names{dos_path, host_path}, &tests);
  return file_taken_by(selection, tests, Names{dos_name, host_name});
}

// ---------------------------------------------------------------- what this run's include entries took in

namespace {

// Notes each include entry of this run, not noted yet, that takes in the
// directory `path` whole: its file pattern is "*.*".
void note_directory(const Names& path) {
  if (!DOS_HOST_NAMES) return;
  const PatternList& in = state.selection.include;
  const int count = list_count(in);
  for (int i = 0; i < count; ++i)
    if (!state.include_matched[i] && is_all_files(in.files[i]) && names_match(path, in.dirs[i]))
      state.include_matched[i] = 1;
}

// Notes each include entry of this run that takes in the file `name` of
// the directory whose directory patterns `tests` decided; true when one
// does.  Each entry is matched once: an entry noted before is passed over
// once another has taken the file in.
bool note_file(const DirectoryTests& tests, const Names& name) {
  const PatternList& in = state.selection.include;
  const int count = list_count(in);
  bool taken = false;
  for (int i = 0; i < count; ++i) {
    if (taken && state.include_matched[i]) continue;
    if (!entry_takes_file(in, tests.include, i, name)) continue;
    state.include_matched[i] = 1;
    taken = true;
  }
  return taken;
}

}  // namespace

void begin_noting_matches() { std::memset(state.include_matched, 0, sizeof state.include_matched); }

void name_unmatched_patterns() {
  if (!DOS_HOST_NAMES) return;
  const PatternList& in = state.selection.include;
  const int count = list_count(in);
  for (int i = 0; i < count; ++i) {
    if (state.include_matched[i]) continue;
    const char* const pieces[] = {"twinlst: nothing on this PC matches ", in.dirs[i], in.files[i]};
    write_error_line(pieces, sizeof pieces / sizeof pieces[0]);
  }
}

// ---------------------------------------------------------------- this run's tests

int drive_selected(char drive) {
  poll_escape();
  return drive_selected_by(state.selection, drive);
}

int directory_selected(const char* path, const char* host_path) {
  poll_escape();
  note_directory(Names{path, host_path});
  return directory_selected_by(state.selection, path, host_path);
}

void directory_tests(const char* path, const char* host_path, DirectoryTests* out) {
  tests_of(state.selection, Names{path, host_path}, out);
}

// The include entries are matched once, for the notes and the test alike.
int file_selected_in(const DirectoryTests& tests, const char* name, const char* host_name) {
  poll_escape();
  const Names file{name, host_name};
  if (!DOS_HOST_NAMES) return file_taken_by(state.selection, tests, file);
  return note_file(tests, file) && !list_takes_file(state.selection.exclude, tests.exclude, file);
}

int file_selected(const char* path, const char* name, const char* host_path, const char* host_name) {
  DirectoryTests tests;
  directory_tests(path, host_path, &tests);
  return file_selected_in(tests, name, host_name);
}

// ---------------------------------------------------------------- comparing two selections

namespace {

bool same_entry(const PatternList& a, int i, const PatternList& b, int j) {
  return std::strncmp(a.dirs[i], b.dirs[j], SLOT_SIZE) == 0 && std::strncmp(a.files[i], b.files[j], SLOT_SIZE) == 0;
}

// True when every entry of `a` stands in `b` too.
bool entries_within(const PatternList& a, const PatternList& b) {
  const int a_count = list_count(a);
  const int b_count = list_count(b);
  for (int i = 0; i < a_count; ++i) {
    int j = 0;
    while (j < b_count && !same_entry(a, i, b, j)) ++j;
    if (j == b_count) return false;
  }
  return true;
}

bool same_entries(const PatternList& a, const PatternList& b) { return entries_within(a, b) && entries_within(b, a); }

}  // namespace

int same_selection(const Selection& a, const Selection& b) {
  return same_entries(a.include, b.include) && same_entries(a.exclude, b.exclude);
}
