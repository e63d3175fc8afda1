// Cases of the services' contract (platform/services.h) that every host
// layer must meet alike, for the tests of each layer: one table drives the
// Linux layer's tests and the Windows layer's, each making the case on its
// own host (names_cases.h holds the names).  What only one host shows stays
// in that host's tests.
#pragma once

#include <cstdint>
#include <vector>

namespace services_cases {

// ---------------------------------------------------------------- answers from a pipe

// Standard input that is no terminal (no console): there is no keyboard
// sending sequences, so each read is one byte and an answer ESC never eats
// the answers sent after it.  Answers sent ahead come one a byte or one a
// line: a CR or LF only separates them, so a line end never shifts the
// answers after it.  The ESC polls (dos_key_waiting) see no key, and at the
// end of the input every prompt reads as no.
struct PipeCase {
  const char* typed;      // bytes on standard input
  std::vector<int> keys;  // what successive dos_read_key calls give, and dos_read_key_echo calls
  const char* echo;       // what the echo shows
};

inline const PipeCase kPipeAnswers[] = {
    {"\x1bOy\x1b[Ay", {27, 'O', 'y', 27, '[', 'A', 'y', -1}, "Oy[Ay"},  // every byte is one answer
    {"y\nn\ny\n", {'y', 'n', 'y', -1}, "yny"},
    {"y\r\nn\r\n\r\ny", {'y', 'n', 'y', -1}, "yny"},
    {"yn\n", {'y', 'n', -1}, "yn"},
    {"\n\r\n", {-1}, ""},  // empty lines are no answers; the end is a no
    {"\rx", {'x', -1}, "x"},
    {"y\x1b[\r\nn\n\r\ny", {'y', 27, '[', 'n', 'y', -1, -1}, "y[ny"},  // at the end every prompt reads as no
};

// ---------------------------------------------------------------- change directory

// The folders each layer's test makes below its own folder, with C: mapped
// to c and D: to d and the run started in c, and one file there.
inline constexpr const char* kChdirFolders[] = {"c/DOS/UTIL", "c/Work/old", "d/Data/Old"};
inline constexpr const char* kChdirFile = "c/file.txt";

struct ChdirCase {
  const char* before;  // current directory of C: first
  const char* path;    // what is changed into
  const char* after;   // C:'s current directory afterwards, nullptr when it fails
};

inline constexpr ChdirCase kChdirCases[] = {
    {"\\", "DOS", "C:\\DOS"},
    {"\\", "dos", "C:\\DOS"},
    {"\\WORK", "old", "C:\\WORK\\OLD"},
    {"\\DOS", "UTIL", "C:\\DOS\\UTIL"},
    {"\\DOS\\UTIL", "..", "C:\\DOS"},
    {"\\DOS\\UTIL", "..\\..\\WORK", "C:\\WORK"},
    {"\\DOS", "\\WORK", "C:\\WORK"},
    {"\\", "\\WORK\\OLD", "C:\\WORK\\OLD"},
    {"\\WORK", "C:\\DOS\\UTIL", "C:\\DOS\\UTIL"},
    {"\\WORK", "c:/dos/util", "C:\\DOS\\UTIL"},
    {"\\WORK", "\\DOS\\", "C:\\DOS"},
    {"\\DOS", ".", "C:\\DOS"},
    {"\\DOS", "\\", "C:\\"},
    {"\\DOS", "C:..", "C:\\"},
    {"\\WORK\\OLD", "D:\\DATA", "C:\\WORK\\OLD"},  // D:'s own directory, D: not selected
    {"\\", "FILE.TXT", nullptr},
    {"\\", "NOWHERE", nullptr},
    {"\\", "..", nullptr},
    {"\\WORK\\OLD", "..\\..\\..", nullptr},
    {"\\", "C:", nullptr},
    {"\\", "", nullptr},
    {"\\", "DOS\\\\UTIL", nullptr},
    {"\\", "Q:\\", nullptr},
    {"\\", "\\DOS\\UTIL\\NOWHERE", nullptr},
};

// ---------------------------------------------------------------- last-write times

// The last-write time in local time, packed in the DOS words (two-second
// steps); times before 1980 read as 1 January 1980 00:00:00, times after
// 2107 as 31 December 2107 23:59:58.
struct DateCase {
  const char* name;                                  // the file's host name
  uint16_t year, month, day, hour, minute, second;  // its last-write time, local time
  uint16_t date, time;                               // the DOS words
};

inline constexpr DateCase kDates[] = {
    {"normal", 2001, 2, 3, 4, 5, 6, (21 << 9) | (2 << 5) | 3, (4 << 11) | (5 << 5) | 3},
    {"leap", 2024, 2, 29, 13, 45, 31, ((2024 - 1980) << 9) | (2 << 5) | 29, (13 << 11) | (45 << 5) | 15},
    {"epoch", 1970, 1, 2, 0, 0, 0, (1 << 5) | 1, 0},  // before 1980: its first moment
    {"old", 1975, 6, 1, 12, 0, 0, (1 << 5) | 1, 0},
    {"future", 2200, 1, 1, 0, 0, 0, (127 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29},  // after 2107: its last
};

// ---------------------------------------------------------------- the host name behind a DOS name

// dos_host_name in the current directory: 0 when the DOS name tells the
// host name, 1 when it tells less (an alias), and the host name as it
// stands.
struct HostNameCase {
  const char* host;  // name on the host, UTF-8
  const char* dos;   // what the listing shows
  int result;        // dos_host_name's result
};

inline constexpr HostNameCase kHostNames[] = {
    {"README.TXT", "README.TXT", 0},
    {"readme2.txt", "README2.TXT", 0},
    {"My Letter.docx", "MS7SVJLT.DOC", 1},
    {"\xC3\xA9t\xC3\xA9.doc", "_N5NB088.DOC", 1},
    {"\xC3\x9Cn\xC3\xAF" "code.txt", "_67SKGCH.TXT", 1},
};

// ---------------------------------------------------------------- a full disk

// A write of "abcdef" that stores part of its block and then finds the disk
// full reports the short count, 0 included; any other failure of a write
// is a write failure, however much it stored.
struct ShortWriteCase {
  unsigned stored;  // bytes the host stores before the write fails
  bool disk_full;   // it fails as the disk is full (else otherwise)
  int result;       // what dos_write gives
};

inline constexpr ShortWriteCase kShortWrites[] = {
    {0, true, 0},    // nothing written
    {4, true, 4},    // a short count
    {4, false, -1},  // no full disk: a failure
    {0, false, -1},
};

}  // namespace services_cases
