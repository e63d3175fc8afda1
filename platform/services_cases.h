// Cases of the services' contract (platform/services.h) that every host
// layer must meet alike, for the tests of each layer: one table drives the
// Linux layer's tests and the Windows layer's, each making the case on its
// own host (names_cases.h holds the names).  What only one host shows stays
// in that host's tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/services.h"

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
    {"My Letter.docx", "MU4JUKN0.DOC", 1},
    {"\xC3\xA9t\xC3\xA9.doc", "_N5NB088.DOC", 1},
    {"\xC3\x9Cn\xC3\xAF" "code.txt", "_FL747CA.TXT", 1},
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

// ---------------------------------------------------------------- the list memory

// A list memory attached to an area of kListAreaBytes bytes, each holding
// its position's low byte, asked to grow (dos_list_reserve): on success the
// first keep_front bytes stay, the last keep_back bytes of the old room
// stand at the new room's end, zeros between; refused, nothing changes.
inline constexpr uint32_t kListAreaBytes = 64;
inline constexpr uint32_t kListRoomMax = 32u * 1024 * 1024;  // the heap's hosts

struct ReserveCase {
  uint32_t bytes;       // what is asked for
  uint32_t keep_front;
  uint32_t keep_back;
  bool heap_refuses;    // the host's allocation gives no block
  bool held;            // dos_list_reserve gives 0
  uint32_t room;        // dos_list_room() afterwards
};

inline constexpr ReserveCase kReserves[] = {
    {32, 10, 10, false, true, 64},  // it holds them already: nothing moves
    {64, 64, 0, false, true, 64},
    {65, 64, 0, false, true, 65},
    {200, 10, 20, false, true, 200},
    {200, 0, 64, false, true, 200},
    {200, 0, 0, false, true, 200},
    {kListRoomMax, 30, 34, false, true, kListRoomMax},
    {200, 10, 20, true, false, 64},          // no memory
    {kListRoomMax + 1, 0, 0, false, false, 64},  // beyond the room's most
    {200, 40, 30, false, false, 64},         // front and back overlap
};

// Attaches `area` (kListAreaBytes bytes), each byte its position's.
inline void attach_case_area(char* area) {
  for (uint32_t i = 0; i < kListAreaBytes; i++) area[i] = static_cast<char>(i);
  dos_list_attach(area, kListAreaBytes);
}

// The byte case `c` leaves at `at`.
inline char reserved_byte(const ReserveCase& c, ListPos at) {
  if (!c.held || c.room == kListAreaBytes || at < c.keep_front) return static_cast<char>(at);
  if (at >= c.room - c.keep_back) return static_cast<char>(kListAreaBytes - (c.room - at));
  return 0;
}

// The first position where the list memory differs from what case `c`
// leaves, LIST_NOWHERE when none does.
inline ListPos reserve_mismatch(const ReserveCase& c) {
  for (ListPos at = 0; at < dos_list_room(); at++)
    if (dos_list_get(at) != reserved_byte(c, at)) return at;
  return LIST_NOWHERE;
}

// Runs every case of kReserves on the host: `refuse_heap` makes the host's
// allocation give no block, `reset` restores the host's own calls.
inline void expect_reserves(void (*refuse_heap)(), void (*reset)()) {
  EXPECT_EQ(dos_list_room_max(), kListRoomMax);
  for (const ReserveCase& c : kReserves) {
    char area[kListAreaBytes];
    attach_case_area(area);
    if (c.heap_refuses) refuse_heap();
    EXPECT_EQ(dos_list_reserve(c.bytes, c.keep_front, c.keep_back) == 0, c.held) << c.bytes;
    reset();
    EXPECT_EQ(dos_list_room(), c.room) << c.bytes;
    EXPECT_EQ(reserve_mismatch(c), LIST_NOWHERE) << c.bytes;
  }
}

// Grown twice, the memory holds its bytes at their positions, and every
// service reaches them there; attached again, it is the area.  Runs over
// `area` (kListAreaBytes bytes) and gives the first check that fails, ""
// when all hold.
inline const char* grown_list_fault(char* area) {
  attach_case_area(area);
  if (dos_list_reserve(100000, kListAreaBytes, 0) != 0) return "first growth";
  dos_list_write(70000, "abcabc", 6);
  if (dos_list_reserve(300000, 100000, 0) != 0) return "second growth";
  if (dos_list_find(0u, 300000, 'a') != 70000u || dos_list_find(70001, 300000 - 70001, 'a') != 70003u)
    return "find";
  if (dos_list_find(70004, 300000 - 70004, 'a') != LIST_NOWHERE || dos_list_find(0u, 0, 0) != LIST_NOWHERE)
    return "find nothing";
  if (dos_list_find(1, 63, 7) != 7u || dos_list_get(63) != 63) return "the area's bytes kept";
  if (dos_list_equal(70000, "abcab", 5) != 1 || dos_list_equal(70000, "abd", 3) != 0) return "equal";
  char out[8] = {};
  dos_list_move(70002, 70000, 6);  // overlapping, upward
  dos_list_read(70000, out, 8);
  if (std::string(out, 8) != "ababcabc") return "move up";
  dos_list_move(69999, 70000, 8);  // downward
  dos_list_read(69999, out, 8);
  if (std::string(out, 8) != "ababcabc") return "move down";
  dos_list_put(299999, 'z');
  if (dos_list_get(299999) != 'z') return "put at the end";
  dos_list_attach(area, kListAreaBytes);
  dos_list_put(5, 'q');
  if (dos_list_room() != kListAreaBytes || area[5] != 'q') return "attached again";
  return "";
}

}  // namespace services_cases
