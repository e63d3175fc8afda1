// The program file on DOS: its path, from behind the environment's strings;
// told among the entries by its full name; and the run's lock, where SHARE
// keeps locks.
#include <cstring>

#include "platform/dos/files.h"
#include "platform/dos/int21.h"
#include "platform/dos/program.h"
#include "platform/services.h"

// ---------------------------------------------------------------- the program file's path

namespace {

constexpr uint16_t PSP_ENVIRONMENT = 0x2C;  // word: segment of the environment

char program_path[DOS_PATH_SIZE];  // "" while none was found

uint16_t peek_word(uint16_t segment, uint16_t offset) {
  return static_cast<uint16_t>(peek_far(segment, offset) | peek_far(segment, offset + 1) << 8);
}

}  // namespace

// The environment block: strings "NAME=value", each with its zero, and an
// empty one; then (DOS 3 and later) a word count and the program's full
// path.  A block that does not hold them leaves the path "".
char* program_start() {
  const uint16_t env = peek_word(dos_psp_segment, PSP_ENVIRONMENT);
  uint16_t at = 0;
  while (at < 0x7FF0 && (peek_far(env, at) != 0 || peek_far(env, at + 1) != 0)) at++;
  at += 2;
  if (at >= 0x7FF0 || peek_word(env, at) == 0) return program_path;
  at += 2;
  int i = 0;
  for (; i < DOS_PATH_SIZE - 1; i++) {
    char c = static_cast<char>(peek_far(env, static_cast<uint16_t>(at + i)));
    if (c == 0) break;
    program_path[i] = c;
  }
  program_path[i] = 0;
  return program_path;
}

const char* dos_program_path() { return program_path; }

// ---------------------------------------------------------------- the program file among the entries

namespace {

constexpr int TRUE_NAME_SIZE = 128;  // what function 60h writes at most

// The full, canonical name DOS gives for `path` (function 60h, DOS 3 and
// later): drive, every directory, the name in upper case, a SUBST or JOIN
// drive resolved to the drive behind it.  0 on success.
int true_name(const char* path, char* out) {
  DosRegisters r = {0x6000, 0, 0, 0, near_offset(path), near_offset(out)};
  return int21(r);
}

// The full name of the entry `name` of the current directory into `out`
// (DOS_PATH_SIZE bytes): the canonical one, else the current directory and
// the name.  0 on success, nonzero when neither can be formed.
int full_name(const char* name, char* out) {
  if (true_name(name, out) == 0) return 0;
  if (strpbrk(name, ":\\") != nullptr || dos_current_directory(out) != 0) return 1;
  size_t length = strlen(out);
  if (length + 1 + strlen(name) >= DOS_PATH_SIZE) return 1;
  if (out[length - 1] != '\\') out[length++] = '\\';
  strcpy(out + length, name);
  return 0;
}

char temporary_path[DOS_PATH_SIZE];  // the program file's temporary copy, "" none
char aside_path[DOS_PATH_SIZE];      // its aside file, which a save on Windows may leave beside it, "" none

}  // namespace

namespace {

// The last name of a path.
const char* last_name(const char* path) {
  const char* slash = strrchr(path, '\\');
  const char* colon = strchr(path, ':');
  return slash != nullptr ? slash + 1 : colon != nullptr ? colon + 1 : path;
}

// True when the entry `name` of the current directory has the program
// file's name, size, date and time: the same file, as far as DOS can tell,
// reached through another drive letter (a second network share or mount of
// its folder) that no full name resolves.  One that cannot be looked at
// counts as it.
bool looks_like_program(const char* name) {
  if (!dos_same_name(last_name(name), last_name(dos_program_path()))) return false;
  DosFind entry, program;
  const bool found = dos_find_first(name, DOS_EVERY_ENTRY, &entry) == 0 &&
                     dos_find_first(dos_program_path(), DOS_EVERY_ENTRY, &program) == 0;
  dos_find_close(&entry);
  dos_find_close(&program);
  return !found || (entry.size == program.size && entry.date == program.date && entry.time == program.time);
}

}  // namespace

// DOS has no file identity other than the full name, so full names are
// compared, in any letter case: the entry's with the program file's (its
// canonical name, else the path DOS started it by) and with its temporary
// copy's and its aside file's (as dos_set_temporary_paths and
// dos_set_aside_paths keep them).  An entry that is not there, or whose
// full name cannot be formed, counts as the program file; so does one with
// the program file's name, size, date and time.
int dos_is_program_file(const char* name) {
  uint8_t attrib;
  char entry[DOS_PATH_SIZE];
  char canonical[TRUE_NAME_SIZE];
  if (dos_get_attributes(name, &attrib) != 0 || full_name(name, entry) != 0) return 1;
  const char* program = true_name(dos_program_path(), canonical) == 0 ? canonical : dos_program_path();
  if (program[0] == 0 || dos_same_name(entry, program) || looks_like_program(name)) return 1;
  return (temporary_path[0] != 0 && dos_same_name(entry, temporary_path)) ||
         (aside_path[0] != 0 && dos_same_name(entry, aside_path));
}

namespace {

// A copy's path kept in `kept` by its canonical name, else as told.
void keep_copy(const char* told, char* kept) {
  kept[0] = 0;
  if (told[0] == 0 || true_name(told, kept) == 0) return;
  if (strlen(told) < DOS_PATH_SIZE) strcpy(kept, told);
}

}  // namespace

// DOS names no list file: its copies are never told.
void dos_set_temporary_paths(const char* temporary, const char*) { keep_copy(temporary, temporary_path); }

void dos_set_aside_paths(const char* aside, const char*) { keep_copy(aside, aside_path); }

// Without a path there is no full name to tell the program file by.
int dos_program_known() { return dos_program_path()[0] != 0 ? 0 : 1; }

// ---------------------------------------------------------------- the run's lock

// DOS itself runs one program at a time, but a DOS box of Windows, or a PC
// sharing the network drive, may start a second run of the program file
// meanwhile.  Where SHARE is loaded (int 2Fh, AX = 1000h: AL = FFh) the
// run locks the program file (lock_file), and the save gives the lock up
// before its delete.  Without SHARE, DOS keeps no locks: nothing is taken.
// The files of the folder that share the temporary copy's name are not
// locked.
int dos_lock_program() {
  if ((multiplex(0x1000, 0) & 0xFF) != 0xFF) return 0;
  return lock_file(dos_program_path());
}
