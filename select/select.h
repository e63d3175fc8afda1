// File selection: the wildcard matcher and the three tests that decide which
// drives, directories and files take part in a pass.
#pragma once

// 0 when `text` matches `pattern`, 1 when not, in the manner of a string
// comparison.  '*' any run of characters (backslashes included), '?' one
// character or nothing at the end of the text, '.' a dot of the text or
// nothing; every other byte itself.  Allocates nothing; any byte strings.
int match_pattern(const char* text, const char* pattern);

// 1 when the drive letter ('A'..'Z') is to be walked, 0 when not.
int drive_selected(char drive);

// 1 when the directory path ("C:\", "C:\DOS\") is to be handled, 0 when not.
int directory_selected(const char* path);

// 1 when the file `name` of directory `path` is to be handled, 0 when not.
int file_selected(const char* path, const char* name);
