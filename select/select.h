// File selection: the wildcard matcher and the three tests that decide which
// drives, directories and files take part in a pass.
#pragma once

#include "run/state.h"

// 0 when `text` matches `pattern`, 1 when not, in the manner of a string
// comparison.  '*' any run of characters (backslashes included), '?' one
// character or nothing at the end of the text, '.' a dot of the text or
// nothing; every other byte itself.  Allocates nothing; any byte strings.
int match_pattern(const char* text, const char* pattern);

// The same over a host name or host path, a character at a time (a UTF-8
// character, or a byte that begins none): '?' takes one character, and a
// literal character matches one that folds to the same code point by
// Unicode's simple case folding (`a` and `A`, `ü` and `Ü`, not `u` and
// `ü`); a byte that begins no character matches only itself.  Text and
// pattern come in one normal form (NFC: dos_host_pattern gives the
// pattern's).  A host text never matches more than its pattern says.  On
// DOS, which has no host names, the same as match_pattern.
int match_host_pattern(const char* text, const char* pattern);

// 1 when the drive letter ('A'..'Z') is to be walked, 0 when not.
int drive_selected(char drive);

// 1 when the directory path ("C:\", "C:\DOS\") is to be handled, 0 when not.
// A pattern takes the directory when it matches `path` or, when given, its
// host path (dos_host_path: "C:\Downloads\" behind "C:\DDO41G7R\").
int directory_selected(const char* path, const char* host_path = nullptr);

// 1 when the file `name` of directory `path` is to be handled, 0 when not.
// A pattern takes a name or a path when it matches its DOS form or, when
// given, its host form (host_path as above, host_name from
// dos_found_host_name); a host form that is the DOS form itself (the same
// pointer) is not matched twice.
int file_selected(const char* path, const char* name, const char* host_path = nullptr,
                  const char* host_name = nullptr);

// The directory's part of this run's file tests, decided once for the
// files of one directory: which include and which exclude entries take the
// directory in by their directory pattern (bit i of word i / 32 for entry
// i).  directory_tests decides it for the directory `path` (and its host
// path, as for directory_selected) and does not poll for ESC;
// file_selected_in(tests, name, host_name) then gives, for each file of
// that directory, what file_selected(path, name, host_path, host_name)
// gives, notes and ESC poll included, as long as this run's selection
// stays as it was.
constexpr int DIRECTORY_TEST_WORDS = (LIST_SLOTS + 31) / 32;
struct DirectoryTests {
  uint32_t include[DIRECTORY_TEST_WORDS];
  uint32_t exclude[DIRECTORY_TEST_WORDS];
};
void directory_tests(const char* path, const char* host_path, DirectoryTests* out);
int file_selected_in(const DirectoryTests& tests, const char* name, const char* host_name = nullptr);

// The same three tests over the given selection (state.carried, in pass 1).
// These do not poll for ESC; the three above poll once and then ask these
// with this run's selection (state.selection).
int drive_selected_by(const Selection& selection, char drive);
int directory_selected_by(const Selection& selection, const char* path, const char* host_path = nullptr);
int file_selected_by(const Selection& selection, const char* path, const char* name,
                     const char* host_path = nullptr, const char* host_name = nullptr);

// What this run's include entries took in, for the user who typed a name
// that matches nothing.  begin_noting_matches forgets every note; from
// then on directory_selected and file_selected note each include entry
// that takes in a file, or a directory whole (its file pattern "*.*"),
// whether or not an exclude entry takes it out again.
// name_unmatched_patterns writes one line on standard error for each
// include entry that took in nothing since: "twinlst: nothing on this PC
// matches " and the entry.  On DOS (DOS_HOST_NAMES false) nothing is
// noted and nothing named.
void begin_noting_matches();
void name_unmatched_patterns();

// 1 when the two selections hold the same include entries and the same
// exclude entries, in whatever order; 0 when not.
int same_selection(const Selection& a, const Selection& b);
