// The command line: switches, the include and exclude lists of name
// patterns, the program file stamp, the listing of what was understood, the
// confirmation prompt, and the usage text.
#include <cstring>

#include "driver/driver.h"
#include "namelist/left_out.h"
#include "namelist/namelist.h"
#include "namelist/view.h"
#include "platform/services.h"
#include "run/state.h"
#include "select/select.h"

namespace {

// ---------------------------------------------------------------- limits and texts

constexpr int USAGE_COUNT = 16;             // the names per list the usage text announces
constexpr char DEFAULT_PATTERN[] = "?:*\\*.*";  // the include entry when no name is given
constexpr char VERSION_LINE[] = "TWINLST 1.1\n";   // what --version prints, after the banner

// What a switch does.
enum SwitchAction {
  SHOW_USAGE,    // print the usage text, exit 1
  SHOW_VERSION,  // print the version line, exit 0
  EXCLUDE_NEXT,  // the following names go to the exclude list
  NO_EFFECT,     // accepted and ignored
  SKIP_PASS1,    // set skip_pass1
  SKIP_PASS2,    // set skip_pass2
};

struct Switch {
  const char* text;     // the whole argument, compared ignoring case
  SwitchAction action;  // what it does
};

const Switch SWITCHES[] = {
    {"/?", SHOW_USAGE},   {"/help", SHOW_USAGE}, {"/x", EXCLUDE_NEXT},
    {"/sum", NO_EFFECT},  {"/n1", SKIP_PASS1},   {"/n2", SKIP_PASS2},
    // What users of other systems type.  Read as name patterns, they would
    // select almost nothing, and the save would store that over the list
    // carried from the other PC.
    {"--help", SHOW_USAGE}, {"-h", SHOW_USAGE}, {"--version", SHOW_VERSION},
};

// ---------------------------------------------------------------- characters

char upper_case(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

bool is_separator(char c) { return c == '\\' || c == '/'; }

// A byte of a name as it goes into a pattern: letters in upper case, and a
// forward slash read as a backslash, as DOS reads it.
char pattern_char(char c) { return c == '/' ? '\\' : upper_case(c); }

// Nonzero when `a` and `b` are the same text, ignoring the case of letters.
bool same_ignoring_case(const char* a, const char* b) {
  for (; *a && *b; a++, b++) {
    if (upper_case(*a) != upper_case(*b)) return false;
  }
  return *a == *b;
}

// ---------------------------------------------------------------- building the full pattern

// The four components of a name, as index ranges into it.
struct NameParts {
  int drive_length;  // 2 when the name begins with "X:", else 0
  int dir_end;       // end of the directory: just after its last '\' or '/'
  int base_end;      // end of the base name: its last '.' after the directory, or the end
  int length;        // length of the whole name; the extension runs base_end..length
};

NameParts split_name(const char* name) {
  NameParts parts;
  parts.length = static_cast<int>(std::strlen(name));
  parts.drive_length = (parts.length >= 2 && name[1] == ':') ? 2 : 0;
  parts.dir_end = parts.drive_length;
  for (int i = parts.drive_length; i < parts.length; i++) {
    if (is_separator(name[i])) parts.dir_end = i + 1;
  }
  parts.base_end = parts.length;
  for (int i = parts.dir_end; i < parts.length; i++) {
    if (name[i] == '.') parts.base_end = i;
  }
  return parts;
}

// Appends to a bounded buffer; once a byte does not fit, nothing more is
// written and the result is a failure.
struct PatternWriter {
  char* out;   // the caller's buffer
  int size;    // its size in bytes, the zero included
  int length;  // bytes written so far
  bool fits;   // every byte so far found room, with one left for the zero

  void put(char c) {
    if (!fits || length >= size - 1) {
      fits = false;
      return;
    }
    out[length++] = c;
  }
  void put_name(const char* name, int from, int to) {
    for (int i = from; i < to; i++) put(pattern_char(name[i]));
  }
};

// ---------------------------------------------------------------- storing names

// Splits a full pattern into its directory pattern, up to and including
// its last backslash, and its file pattern, the rest (slots of SLOT_SIZE).
void split_pattern(const char* pattern, char* dir, char* file) {
  const char* name = std::strrchr(pattern, '\\') + 1;
  size_t dir_length = static_cast<size_t>(name - pattern);
  std::memcpy(dir, pattern, dir_length);
  dir[dir_length] = 0;
  std::strcpy(file, name);
}

// Stores the full pattern in the first free slot of `list`, split.  0 when
// the list has no free slot.
int store_entry(PatternList& list, const char* pattern) {
  int slot = 0;
  while (slot < LIST_SLOTS && list.dirs[slot][0] != 0) slot++;
  if (slot == LIST_SLOTS) return 0;
  split_pattern(pattern, list.dirs[slot], list.files[slot]);
  return 1;
}

// A name that cannot be taken ends the run: one line naming it, then the
// lines of `hint`, if any; exit 1.
[[noreturn]] void refuse_name(const char* why, const char* name, const char* hint = "") {
  dos_printf("\n%s: %s\n%s", why, name, hint);
  dos_exit(1);
}

// No name holds a quote.  One that does was most often typed in cmd with a
// backslash right before its closing quote, which the Windows command line
// reads as a quote to keep: "D:\W\My Stuff\" reaches the program as
// D:\W\My Stuff", and taken as it stands it would select nothing.
constexpr char QUOTE_HINT[] =
    "A backslash right before a closing quote makes the quote part of the name:\n"
    "type \"D:\\W\\My Stuff\\\\\", or leave out the last backslash and add \\*.*,\n"
    "as in \"D:\\W\\My Stuff\\*.*\".\n";

// The full pattern of a name into `pattern` (SLOT_SIZE bytes).  An empty
// argument is refused: it names nothing, and read as "everything" it would
// silently select every file.
void checked_pattern(const char* name, char* pattern) {
  if (name[0] == 0) {
    dos_printf("\nEmpty name on the command line.\n");
    dos_exit(1);
  }
  if (std::strchr(name, '"') != nullptr) refuse_name("Name holds a quote", name, QUOTE_HINT);
  if (build_full_pattern(name, pattern, SLOT_SIZE) < 0) {
    refuse_name("Name too long for a pattern of 63 characters", name);
  }
}

// A name for the current list.
void take_name(PatternList& list, const char* name) {
  char pattern[SLOT_SIZE];
  checked_pattern(name, pattern);
  if (!store_entry(list, pattern)) {
    refuse_name("Too many names for one list of 65", name);
  }
}

// ---------------------------------------------------------------- reading the arguments

// The switch that `argument` is, or nullptr.
const Switch* find_switch(const char* argument) {
  for (const Switch& s : SWITCHES) {
    if (same_ignoring_case(argument, s.text)) return &s;
  }
  return nullptr;
}

// "/" and anything, and "--" and anything: "--" begins no DOS name anyone
// types, but many a switch of other systems.
bool looks_like_switch(const char* argument) {
  return argument[0] == '/' || (argument[0] == '-' && argument[1] == '-');
}

void act_on_switch(SwitchAction action, PatternList** current) {
  switch (action) {
    case SHOW_USAGE:
      print_usage();
      dos_exit(1);
    case SHOW_VERSION:
      dos_printf("%s", VERSION_LINE);
      dos_exit(0);
    case EXCLUDE_NEXT:
      *current = &state.selection.exclude;
      break;
    case NO_EFFECT:
      break;
    case SKIP_PASS1:
      state.skip_pass1 = 1;
      break;
    case SKIP_PASS2:
      state.skip_pass2 = 1;
      break;
  }
}

// One argument, whole: a switch, an unknown switch ("/" or "--" and
// anything: usage, exit 1) or a name for the current list.  A name too
// long for a pattern is refused as it was typed, never cut (a cut *.TXT
// would select *.TX).
void read_argument(const char* argument, PatternList** current) {
  const Switch* s = find_switch(argument);
  if (s) {
    act_on_switch(s->action, current);
    return;
  }
  if (looks_like_switch(argument)) {
    print_usage();
    dos_exit(1);
  }
  take_name(**current, argument);
}

// /l, first on the command line, shows the carried list and ends.  It
// takes one name at most, the folder whose names it shows; a switch or a
// second name beside it is refused with the usage text, as no pass and no
// save follow that could act on them.
void read_view(int argc, char** argv) {
  state.show_list = 1;
  if (argc > 3 || (argc == 3 && looks_like_switch(dos_argument(2, argv[2])))) {
    print_usage();
    dos_exit(1);
  }
  if (argc < 3) return;
  char pattern[SLOT_SIZE];
  checked_pattern(dos_argument(2, argv[2]), pattern);
  split_pattern(pattern, state.view_dir, state.view_file);
}

// ---------------------------------------------------------------- stamp, listing, confirmation

// The program file's last-write date and time (the list file's, which
// travelled, when there is one); zero when it cannot be found, which makes
// no file count as younger than it.
void take_program_stamp() {
  DosFind found;
  state.stamp_date = 0;
  state.stamp_time = 0;
  if (dos_find_first(carrier_path(), DOS_EVERY_ENTRY, &found) == 0) {
    state.stamp_date = found.date;
    state.stamp_time = found.time;
  }
  dos_find_close(&found);
}

// The entries of `list` on one line, each after a tab; 0 when it is empty.
int list_entries(const PatternList& list) {
  int slot = 0;
  for (; slot < LIST_SLOTS && list.dirs[slot][0] != 0; slot++) {
    dos_printf("\t%s%s", list.dirs[slot], list.files[slot]);
  }
  return slot;
}

// One selection under its two headings; an empty exclude list shows (none).
void list_lists(const char* included, const Selection& selection, const char* excluded) {
  dos_printf("%s", included);
  list_entries(selection.include);
  dos_printf("%s", excluded);
  if (list_entries(selection.exclude) == 0) dos_printf("\t(none)");
}

// This run's selection, and then the other PC's when its list carried one
// that differs: only what both select is compared in pass 1.
void list_selection() {
  list_lists("\nFiles included:\n", state.selection, "\nFiles EXcluded:\n");
  if (state.carried_selection != 0 && !same_selection(state.carried, state.selection))
    list_lists("\nOther PC's files included:\n", state.carried, "\nOther PC's files EXcluded:\n");
}

// The host folder behind each drive the selection can reach, each on a
// line of its own, so that the user sees which folder a letter stands for
// before anything is touched: a variable typed wrong leaves C: on the home
// folder.  Not on DOS, whose drives are DOS's own.
void list_drive_folders() {
  if (!DOS_DRIVE_FOLDERS) return;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    if (!drive_selected_by(state.selection, letter)) continue;
    char folder[DOS_DRIVE_FOLDER_SIZE];
    const int behind = dos_drive_folder(dos_drive_number(letter), folder, sizeof folder);
    if (behind == DRIVE_MAPPED) dos_printf("\nDrive %c: is %s", letter, folder);
    if (behind == DRIVE_HOME)
      dos_printf("\nDrive %c: is %s (the home folder: no TWINLST_DRIVE_%c set)", letter, folder, letter);
  }
}

// When the program file cannot be told from the other files, pass 1 offers
// none of them, lest it offer the program file itself: the user hears so
// before the run begins.
void warn_of_unknown_program_file() {
  if (state.skip_pass1 || !stored_list_has_records() || state.list_saved_here || state.identity_unreadable ||
      dos_program_known() == 0)
    return;
  dos_printf("\nThe program file %s cannot be looked at: pass 1 will offer no file for deletion.\n",
             dos_program_path());
}

// 1 when the answer is 'y' or 'Y'; every other key, ESC and the end of
// input included, is a no.  A console that failed ends the run
// (read_answer).
int confirm() {
  dos_printf("\nOkay to begin ? (y=yes, else no): ");
  int key = read_answer();
  if (key >= 'a' && key <= 'z') key -= 32;
  if (key != 'Y') {
    dos_printf("\nCancelled by user.\n");
    return 0;
  }
  dos_printf("\n\n--Press ESC at any time to abort--\n");
  return 1;
}

}  // namespace

// ---------------------------------------------------------------- interface

int build_full_pattern(const char* name, char* out, int size) {
  if (size > 0) out[0] = 0;
  NameParts parts = split_name(name);
  PatternWriter w = {out, size, 0, true};
  // Missing components count as '*'.
  w.put(parts.drive_length ? pattern_char(name[0]) : '?');
  w.put(':');
  if (parts.dir_end > parts.drive_length) {
    w.put_name(name, parts.drive_length, parts.dir_end);  // ends in a separator
  } else {
    w.put('*');
    w.put('\\');
  }
  if (parts.base_end > parts.dir_end) {
    w.put_name(name, parts.dir_end, parts.base_end);
  } else {
    w.put('*');
  }
  if (parts.length > parts.base_end) {
    w.put_name(name, parts.base_end, parts.length);  // begins with its '.'
  } else {
    w.put('.');
    w.put('*');
  }
  if (!w.fits) {
    if (size > 0) out[0] = 0;
    return -1;
  }
  out[w.length] = 0;
  return w.length;
}

void read_command_line(int argc, char** argv) {
  poll_escape();
  PatternList* current = &state.selection.include;
  state.skip_pass1 = 0;
  state.skip_pass2 = 0;
  std::memset(&state.selection, 0, sizeof state.selection);
  if (argc > 1 && argv[1] && same_ignoring_case(dos_argument(1, argv[1]), "/l")) read_view(argc, argv);
  for (int i = state.show_list ? argc : 1; i < argc && argv[i]; i++) read_argument(dos_argument(i, argv[i]), &current);
  if (state.selection.include.dirs[0][0] == 0) store_entry(state.selection.include, DEFAULT_PATTERN);
}

int confirm_command_line() {
  take_program_stamp();
  read_carried_selection();
  list_selection();
  list_drive_folders();
  warn_of_unknown_program_file();
  return confirm();
}

int view_carried_list() {
  load_list_file();
  take_program_stamp();
  read_carried_selection();
  if (state.view_dir[0] != 0) {
    show_list_names(state.view_dir, state.view_file);
    return 0;
  }
  show_list_summary(carrier_path());
  const char* included = "\nFiles included when it was saved:\n";
  const char* excluded = "\nFiles EXcluded when it was saved:\n";
  // A list saved with no selection stored selected everything.
  if (state.carried_selection != 0)
    list_lists(included, state.carried, excluded);
  else
    dos_printf("%s\t%s%s\t(none)", included, DEFAULT_PATTERN, excluded);
  dos_printf("\nFolders left out:\n");
  if (show_left_out_folders() == 0) dos_printf("\t(none)\n");
  return 0;
}

void print_usage() {
  dos_printf("Syntax: TWINLST [/N1] [/N2] {<filename>} [/X {<filename>}]\n");
  dos_printf("        TWINLST /L [<folder>]\n\n");
  dos_printf("[] means: optional.  {} means: allowed to occur 0 to %d times.\n\n", USAGE_COUNT);
  dos_printf("<filename>: A file name, as usual under DOS, consisting of a\n");
  dos_printf("            drive, directory path, name, and extension.\n");
  dos_printf("            All four components are optional; wildcards (*,?) okay.\n");
  dos_printf("            Missing components will be treated as if they were a '*'.\n");
  dos_printf("   /X     : The following filenames are to be eXcluded.\n");
  dos_printf("   /N1,/N2: Skip Pass #1 (Delete Files) or Pass #2 (Collect Names).\n");
  dos_printf("   /L     : Show what the carried list holds, and end; nothing is touched.\n");
  dos_printf("            /L C:\\WORK\\ shows the names it holds in that folder.\n");
  dos_printf("\nExample: TWINLST *.bak /x A:\n");
  dos_printf("           ...will delete all *.BAK, except on drive A:\n");
  dos_printf("\nNote   : NEVER will a file be deleted if it also exists on the other PC!\n");
}
