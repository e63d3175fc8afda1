// The services every host provides: the only door between the program and the machine it runs on.
//
// Everything the driver, the selection, the walk and the name list need from
// the operating system goes through these procedures, in DOS terms: drives
// 1 = A: to 26 = Z:, 8.3 upper-case names, attribute bytes, packed date and
// time words, 16-bit sizes.  Each host provides them in a folder of its own
// below platform/, cut along the same lines: each service lives in the file
// of the same name on every host that provides it.
//
// What the hosts share lies in platform/ itself: this file (the services and
// the DOS vocabulary: attributes, error codes, sizes, the letter case of
// names), the name rule (names.h), host names in patterns (host_names.h),
// the program's environment variables (variables.h), the comparison's
// index from the heap (index_heap.h) and, for the layers that walk a DOS
// path name by name, its parts (dos_path.h), the state of a search kept in
// a slot (search_state.h), dos_printf's text (host_printf.h) and the list
// memory over ordinary memory (listarea.cc, its block from each host's
// heap through list_heap.h).
//
// The Linux program (platform/posix/) provides them over ordinary folders;
// the conventions are described in README.md.  The Windows program
// (platform/win32/) provides them over the drives of Windows.
//
// The DOS program (platform/dos/, built by cmake/dos-toolchain.cmake)
// provides them by int 21h, where a few contracts below read as DOS has
// them: the drives are DOS's own; a search delivers entries in the order of
// the directory, not sorted; dos_replace deletes `to` and then renames
// `from`, so that between the two steps only `from` holds the new file; the
// program file is told by its canonical full name (function 60h), in any
// letter case; a DOS name is the file's only name (dos_host_name gives it
// back, 0; dos_host_path and dos_found_host_name give the DOS forms);
// permissions are the read-only bit alone (dos_create takes none from its
// model, dos_replaceable looks at that bit); dos_lock_program
// locks only where SHARE is loaded, as DOS itself runs one program at a
// time; and redirected standard input follows the rules of a pipe.
//
// Paths end in a zero byte.  A path beginning with '/' is a host path and is
// taken as it stands (the program file and its temporary copy are named that
// way); every other path is a DOS path: "C:\DIR\NAME", "\DIR", "NAME", "..".
//
// Status results are 0 on success, else nonzero (a DOS error code).
#pragma once

#include <cstdarg>
#include <cstdint>

// True in the DOS program, whose services leave out what DOS has no use or
// no room for; the flags below that differ only between DOS and the other
// hosts are made from it.
#if defined(TWINLST_DOS)
constexpr bool DOS_PROGRAM = true;
#else
constexpr bool DOS_PROGRAM = false;
#endif

// ---------------------------------------------------------------- attributes

constexpr uint8_t DOS_READ_ONLY = 0x01;
constexpr uint8_t DOS_HIDDEN = 0x02;
constexpr uint8_t DOS_SYSTEM = 0x04;
constexpr uint8_t DOS_VOLUME = 0x08;
constexpr uint8_t DOS_DIRECTORY = 0x10;
constexpr uint8_t DOS_ARCHIVE = 0x20;

constexpr int DOS_PATH_SIZE = 260;  // a DOS path with its zero, at most

constexpr int DOS_NAME_SIZE = 13;  // an 8.3 name with its dot and zero, at most

constexpr int DOS_NO_MORE_FILES = 18;  // a search found no (more) entries

constexpr uint16_t DOS_EVERY_ENTRY = 0xFFFF;  // a search mask that lets every entry through

// ---------------------------------------------------------------- DOS error codes

// The status results of the services, as DOS gives them (int 21h's codes).
constexpr int DOS_ERR_FILE_NOT_FOUND = 2;
constexpr int DOS_ERR_PATH_NOT_FOUND = 3;
constexpr int DOS_ERR_TOO_MANY_OPEN = 4;
constexpr int DOS_ERR_ACCESS_DENIED = 5;
constexpr int DOS_ERR_INVALID_HANDLE = 6;
constexpr int DOS_ERR_NO_MEMORY = 8;
constexpr int DOS_ERR_INVALID_DRIVE = 15;
constexpr int DOS_ERR_NOT_SAME_DEVICE = 17;
constexpr int DOS_ERR_NO_MORE_FILES = DOS_NO_MORE_FILES;
constexpr int DOS_ERR_WRITE_FAULT = 29;
constexpr int DOS_ERR_READ_FAULT = 30;
constexpr int DOS_ERR_FILE_EXISTS = 80;

// ---------------------------------------------------------------- letter case

// The upper case of a..z; every other byte as it is.
constexpr char dos_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// True when the first `count` bytes of two DOS names or paths (the whole of
// them, if shorter) are the same but for the case of a..z, as DOS compares
// names.
inline bool dos_same_name(const char* a, const char* b, unsigned long count = ~0UL) {
  for (; count > 0; count--, a++, b++) {
    if (dos_upper(*a) != dos_upper(*b)) return false;
    if (*a == 0) return true;
  }
  return true;
}

// ---------------------------------------------------------------- drive numbers and letters

// Drive 1 is A:, 26 is Z:; the letter of a drive is 64 + its number.
constexpr char dos_drive_letter(int drive) { return static_cast<char>('A' - 1 + drive); }
constexpr int dos_drive_number(char letter) { return letter - 'A' + 1; }

// ---------------------------------------------------------------- the list area's memory

// The list area lies in memory of its own on DOS, in a segment in front of
// the program's main one, reached through GS; elsewhere in ordinary memory.
// Its bytes are ListChar, which no library call takes: the core names the
// area only to attach it (dos_list_attach) and reaches the list through the
// services by position below.
#if defined(TWINLST_DOS)
#define DOS_LIST_SPACE __seg_gs
#else
#define DOS_LIST_SPACE
#endif
using ListChar = char DOS_LIST_SPACE;

// ---------------------------------------------------------------- the list memory, by position
//
// The list as the run holds it, one run of bytes addressed by position from
// the marker's first byte: the list area's LIST_AREA_SIZE bytes (the area
// in the program image, list_area) until dos_list_reserve gives it more
// room, then as many as that reserved.  On DOS the area lies in a segment
// of its own and more room is memory asked from DOS, a run of segments;
// elsewhere ordinary memory, one block.  The core reaches the list only
// through these services, by position; every position and count is a
// ListPos.  A position outside [0, dos_list_room()) is never passed.
using ListPos = uint32_t;
constexpr ListPos LIST_NOWHERE = 0xFFFFFFFF;  // no position: dos_list_find found nothing

// Tells the layer where the area lies (its first byte and size), before any
// other list service; the core does it once at start.  The list memory is
// then the area (dos_list_room() == size), and memory an earlier reserve
// took is given back.
void dos_list_attach(ListChar* area, ListPos size);

char dos_list_get(ListPos at);
void dos_list_put(ListPos at, char c);

// The first of the `count` bytes from `from` that equals `c`, or LIST_NOWHERE.
ListPos dos_list_find(ListPos from, ListPos count, char c);

// 1 when the `count` bytes from `at` are those of `text`, else 0.
int dos_list_equal(ListPos at, const char* text, unsigned count);

// Copies `count` bytes between the list from `at` and ordinary memory.
void dos_list_read(ListPos at, void* out, uint16_t count);
void dos_list_write(ListPos at, const void* in, uint16_t count);

// Moves `count` bytes from `from` to `to`; the two ranges may overlap.
void dos_list_move(ListPos to, ListPos from, ListPos count);

// The bytes the list memory holds now, and the most dos_list_reserve can
// give on this host (the list's room: "Buffer Overflow" beyond it): on
// Linux and Windows 32 MiB; on DOS what DOS can give beside the area.
ListPos dos_list_room();
ListPos dos_list_room_max();

// Makes the list memory hold at least `bytes` (at most dos_list_room_max()):
// the first `keep_front` bytes stay at their positions, the last
// `keep_back` bytes of the old room move to the end of the new one, and
// the bytes a growth puts between them read as zeros (keep_front +
// keep_back at most the old room).  0 when it holds them (at once when it
// holds `bytes` already: nothing moves); nonzero, nothing changed, when the
// memory cannot be had or `bytes` passes dos_list_room_max().
int dos_list_reserve(ListPos bytes, ListPos keep_front, ListPos keep_back);

// ---------------------------------------------------------------- start and end

// Sets the layer up for the run: drive table from TWINLST_DRIVE_A..Z, the
// start drive and directory from the working folder, the keyboard.  Must be
// called once before any other service.  0 on success, else nonzero (no
// drive at all could be mapped).
int dos_init();

// The program file's full host path, resolved at start (never empty after
// dos_init; "" before).
const char* dos_program_path();

// The list file: another program file of this program, of any build (most
// often the TWINLST.EXE of a stick), named by the TWINLST_LIST_FILE
// variable, whose list area the run compares with and saves into in place
// of the program file's own.  Its full host path as taken at dos_init
// (links followed; a path that does not resolve as given, made absolute);
// "" when the variable is unset or empty, and always on a host that keeps
// the list only in its own program file; the program file itself where the
// image keeps no list area of its own (the Windows program joined to the
// DOS program, whose area lies in the file).  Where it names a file, the
// services that concern "the program file" as the carrier of the list
// (dos_lock_program) take the list file, and dos_is_program_file counts
// the list file and its temporary copy as well as the program file's.
// Whether it is a program file of ours is the core's to find out.
// DOS_LIST_FILES says whether the host can name one at all.
#if defined(TWINLST_DOS)
constexpr bool DOS_LIST_FILES = false;
inline const char* dos_list_file() { return ""; }
#else
constexpr bool DOS_LIST_FILES = true;
const char* dos_list_file();
#endif

// Whether the program has room for look-up tables that buy speed with
// their bytes: not the DOS program, which stays small.
constexpr bool DOS_ROOM_FOR_TABLES = !DOS_PROGRAM;

// Whether the program's list area lies in its program file only, not in its
// image: true in the Windows program joined to the DOS program, whose file
// holds the DOS program's area (dos_list_file names that file); false in
// every program whose image carries its own area into its file, and on DOS.
// The joined file must hold the list area's marker once, in the DOS
// program's area, so the area's definition (namelist/listarea.cc) leaves
// the marker's first byte out of an image whose area lies in its file only.
// A constant, as the area's bytes are the image's: the Windows build
// defines TWINLST_AREA_IN_FILE for that program's own two files (its list
// area and its list file, which it builds apart from the layer's unit
// tests), so only those read it true.
#if defined(TWINLST_AREA_IN_FILE)
constexpr bool DOS_AREA_IN_FILE_ONLY = true;
#else
constexpr bool DOS_AREA_IN_FILE_ONLY = false;
#endif

// Tells the layer the full paths of the temporary copies of the program
// file and of the list file, as the name list works them out from their
// paths (the save writes the copy of the file it saves into there); ""
// for none.  The layer keeps copies of them: it never offers those files
// (dos_is_program_file), and dos_lock_program holds, beside the file it
// locks, the other files of its folder whose temporary copy would have the
// name of that file's copy.  Called once, after dos_init and before any
// search or lock.
void dos_set_temporary_paths(const char* program_temporary, const char* list_temporary);

// Tells the layer the full paths of the aside files of the program file and
// of the list file, as the name list works them out (the file's name with
// the extension OLD, TWINLST.OLD beside TWINLST.EXE); "" for none.  The
// Windows save puts the old file there while the new one takes its name
// (dos_replace), and a file left there travels with the program file to
// every host: every layer keeps copies of the names and never offers those
// files (dos_is_program_file).  On Windows dos_lock_program removes, once
// the lock is held, an aside file of an earlier save that is still a
// program (it begins with "MZ"); dos_replace and dos_replaceable take the
// aside file of their `to` and `path` from here.  Called once, with
// dos_set_temporary_paths.
void dos_set_aside_paths(const char* program_aside, const char* list_aside);

// The command line's argument `index` (1 and up) as the user typed it, in
// UTF-8 where the host's names are UTF-8: `given`, the C library's
// argv[index], itself, but on Windows, whose C library gives the arguments
// in the ANSI code page (a letter beyond it lost), the same argument taken
// from the command line's UTF-16 where the two agree.  Stays valid until
// the next call.  On DOS, whose command line is in the code page, `given`.
#if defined(TWINLST_DOS)
inline const char* dos_argument(int, const char* given) { return given; }
#else
const char* dos_argument(int index, const char* given);
#endif

// Ends the program with `code` (0, 1 or 2); the terminal's settings are put
// back first.  Does not return.
[[noreturn]] void dos_exit(int code);

// ---------------------------------------------------------------- drives and directories

// The current drive: 1 = A: ... 26 = Z:.
int dos_current_drive();

// Makes `drive` (1..26) current.  0 when it is current afterwards, else
// nonzero (no drive behind that letter).
int dos_select_drive(int drive);

// Whether `drive` (1..26) can be read now: a drive is behind the letter
// and its root can be listed (on DOS: a disk is in it).  On DOS, where one
// floppy drive serves two letters (A: and B:), the letter is first claimed
// for its drive (IOCTL 440Fh), so that dos_select_drive takes it; a letter
// whose drive serves another letter claimed so in this run cannot be read.
// 0 when it can, else nonzero.  The run asks it of each drive that its
// include list names by the letter, before pass 1.
int dos_drive_readable(int drive);

// Writes the current directory of the current drive into `buf` (DOS_PATH_SIZE
// bytes): "C:\" at a root, "C:\WORK\SUB" below it, upper case, no trailing
// backslash.  0 on success, else nonzero and buf holds "" .
int dos_current_directory(char* buf);

// Changes directory: a name in the current directory, "..", a path from the
// root ("\DOS\UTIL"), or a path with a drive letter ("D:\DOS", which changes
// D:'s current directory without selecting D:).  0 on success; DOS_READ_FAULT
// when a folder on the way is there but cannot be opened or looked at (on
// DOS: a critical error answered Fail on the way), the reason for
// dos_failure_reason; one of the statuses below for a folder that is there
// but is not entered; else nonzero (not a directory, no such drive, or the
// DOS path would not fit).
int dos_change_directory(const char* path);

// ---------------------------------------------------------------- the folder behind a drive

// What stands behind a drive letter, for the listing before the
// confirmation (dos_drive_folder).
enum DosDriveFolder {
  DRIVE_NO_FOLDER = 0,  // no host folder: no drive, or a drive of the system's own (every drive
                        // on DOS, a real drive on Windows)
  DRIVE_MAPPED = 1,     // the folder a TWINLST_DRIVE_<letter> variable maps the letter to
  DRIVE_HOME = 2,       // C: is the home folder, as no TWINLST_DRIVE_<letter> variable is set
};

// The host folder behind `drive` (1..26), as the user names it on the host
// (a full path; control bytes written as \xNN, which Windows names never
// hold), into `out` (`size` bytes, cut to fit with its zero; "" for
// DRIVE_NO_FOLDER); which of the three stands behind the letter.
// DOS_DRIVE_FOLDERS says whether the host has such folders at all: not on
// DOS, whose drives are DOS's own.
#if defined(TWINLST_DOS)
constexpr bool DOS_DRIVE_FOLDERS = false;
inline int dos_drive_folder(int, char* out, int) {
  out[0] = 0;
  return DRIVE_NO_FOLDER;
}
#else
constexpr bool DOS_DRIVE_FOLDERS = true;
int dos_drive_folder(int drive, char* out, int size);
#endif

// Room for a folder as dos_drive_folder gives it; a longer one is cut.
constexpr int DOS_DRIVE_FOLDER_SIZE = 1024;

// ---------------------------------------------------------------- folders that are there but not entered

// dos_change_directory's statuses for a folder that is there but is not
// entered, so that the walk can name it and leave it out.  No DOS error code
// has these values.
//   DOS_TOO_DEEP: its DOS path would pass DOS's path limit (on DOS 66
//   characters, "C:\" and 63; elsewhere 258).
//   DOS_CASE_TWINS: its DOS name stands for several folders whose host
//   names differ in letter case alone (Photos and photos on Linux).
//   DOS_NAME_CLASH: its DOS name stands for another entry too: a file, or a
//   folder whose host name is not its twin but for letter case.
//   DOS_LINK_LOOP: a link to a folder on the way to it (itself, its parent,
//   a drive's root).
//   DOS_SECOND_WAY: the folder was entered before by another DOS path of
//   its drive (a link to a folder reached by another way, or the folder
//   reached before through such a link).
constexpr int DOS_TOO_DEEP = 0x100;
constexpr int DOS_CASE_TWINS = 0x101;
constexpr int DOS_NAME_CLASH = 0x102;
constexpr int DOS_LINK_LOOP = 0x103;
constexpr int DOS_SECOND_WAY = 0x104;

// An attribute bit no DOS entry has: a search delivers it (in every `need`)
// for a link that leads nowhere (its target is missing, or it cannot be
// followed), neither file nor folder; the walk names it and passes it over.
// Only the Linux layer gives it.
constexpr uint8_t DOS_LINK_TO_NOTHING = 0x80;

// ---------------------------------------------------------------- directory search

// What a search fills in, as DOS lays out its search record.
struct DosFind {
  uint8_t state[21];   // search state, owned by the layer
  uint8_t attrib;      // attribute byte of the entry found
  uint16_t time;       // last-write time: hours 15-11, minutes 10-5, seconds/2 4-0
  uint16_t date;       // last-write date: years since 1980 15-9, month 8-5, day 4-0
  uint32_t size;       // size in bytes, clamped to 32 bits
  char name[DOS_NAME_SIZE];  // 8.3 name, upper case, with its zero
};

// What the caller of a search will look at; the layer fetches no more.
enum DosFindNeed : unsigned {
  FIND_FULL = 0,     // every field of the record, exact
  FIND_NAMES = 1,    // name and the directory bit of attrib only (and
                     // DOS_LINK_TO_NOTHING); time, date, size and the other
                     // attribute bits are left 0
  FIND_SUBDIRS = 2,  // as FIND_NAMES, and only subdirectory entries are
                     // delivered (the caller passes over everything else)
};

// First search: `pattern` is "*.*", a single name (wildcards allowed) in the
// current directory, a DOS path ending in such a name, or a host path of one
// file.  `mask` chooses the entries as DOS does: hidden (0x02) and system
// (0x04) entries only when the mask has their bit, subdirectories only with
// 0x10; 0xFFFF gives every entry.  Entries come sorted by DOS name.
// 0 while an entry is delivered; DOS_NO_MORE_FILES when the folder was read
// and holds no matching entry; another nonzero code when the folder (or the
// path to it) could not be read (the reason for dos_failure_reason).
int dos_find_first(const char* pattern, uint16_t mask, DosFind* f,
                   unsigned need = FIND_FULL);

// An entry delivered in full (FIND_FULL) is remembered as it was then: a
// later change through its name (delete, attributes, making it writable,
// rename) fails with DOS_ENTRY_CHANGED once the entry is gone, the host
// has put another entry under that name, or the entry was written to
// since.

// Next entry of the search in `f`.  0 while an entry is delivered;
// DOS_NO_MORE_FILES at the true end of the folder; another nonzero code when
// the folder could not be read to its end (on DOS a disk error, noted by the
// critical-error handler's Fail, or any other error of function 4Fh; the
// reason for dos_failure_reason).  The layers that read a folder whole
// (Linux, Windows) fail in dos_find_first instead.
int dos_find_next(DosFind* f);

// Ends a search early and gives back what the layer held for it.  A search
// that ran to its end needs no call; calling anyway is harmless.
void dos_find_close(DosFind* f);

// ---------------------------------------------------------------- what lies behind a DOS name

// The host's own name of the entry shown as `name` in the current directory,
// made safe for the console (control bytes and invalid UTF-8 escaped), into
// `out` (`size` bytes, cut to fit with its zero).  With `host` (what
// dos_found_host_name gave for it), the entry of that host name among those
// shown as `name`, else the first.  When a folder on the way from the
// drive's root is shown under an alias, out holds the host path from the
// root, its names joined by '/' ("Downloads/setup-tool-2.4.deb"; leading
// folders given up for ".../" when it does not fit); on Windows the Windows
// path from the drive ("C:\Downloads\setup-tool-2.4.deb", "C:\...\" for the
// folders given up), the name alone where not even that fits.
// DOS_HOST_NAME_SHARED when several entries of the folder are shown under
// the name, none of which can be changed through it (the dialogue never
// offers them); 1 when the DOS name tells less than the host name (an
// alias) or such a folder lies on the way, so that the dialogue names the
// host file; 0 when the DOS path is the host path upper-cased, or on a
// system without long names (out then holds the DOS name); -1 when no
// entry is shown under that name.
//
// With `name` "", the current directory itself: out holds its host path
// from the drive's root, its names joined by '/' and ending in one
// ("Downloads/Sub/"; "" at the root), 1 when a folder on the way, itself
// included, is shown under an alias, else 0; on Windows, where a folder on
// the way is shown under an alias, its Windows path from the drive
// ("C:\Downloads\Sub\"), else "" and 0.  On DOS -1.
int dos_host_name(const char* name, char* out, int size, const char* host = nullptr);
constexpr int DOS_HOST_NAME_SHARED = 2;

// Room for any host name as dos_host_name gives it: 255 bytes, each escaped
// as four at most, and the zero.
constexpr int DOS_HOST_NAME_SIZE = 4 * 255 + 1;

// Nonzero when the entry shown as `name` in the current directory is the
// program file itself, its temporary copy or its aside file (or the list
// file or one of its two), the file told by the host's file identity, its
// copies by name in its folder; also nonzero when that cannot be told, so that
// a caller that must never touch the program file stays off it.  0 when it
// is some other entry.
int dos_is_program_file(const char* name);

// ---------------------------------------------------------------- host names for the selection

// What the selection matches besides the DOS names: the names the user
// sees on the host.  On DOS the DOS name is the only name, so both give
// back what they are handed, and nothing is kept for them.

// Whether an entry can have a name besides its DOS name: not on DOS, where
// the selection then has nothing more to match.
constexpr bool DOS_HOST_NAMES = !DOS_PROGRAM;

// The host path of the current directory of the current drive: `path`,
// that directory as the walk writes it ("C:\", "C:\DDO41G7R\"), with each
// folder that is shown under an alias named by its host name instead
// ("C:\Downloads\"); a host name holding a backslash, which would read as
// two folders, keeps its DOS name.  The text stays in the layer's memory
// until the next call.  `path` itself when no folder on the way is shown
// under an alias.
const char* dos_host_path(const char* path);

// The host name of the entry that the search in `f` (a pattern with
// wildcards) delivered last, when it tells more than f->name: the host name
// behind an alias, or behind a name that several entries share.  Else
// f->name itself (an entry whose host name upper-cased is its DOS name, a
// single-name search).  Stays valid up to the next call while the search
// is live.
//
// Both give host names in their Unicode NFC form, as they look, whichever
// normal form the host holds them in.
const char* dos_found_host_name(const DosFind* f);

// A pattern of the selection in the form in which it is matched with those
// host names: its Unicode NFC form as the layer makes the host names',
// so that a name typed in another normal form matches as it looks.
// `pattern` itself when it is its own NFC form (ASCII) or has none (bytes
// that are no UTF-8); else a text in the layer's memory, which stays until
// the next call.  On DOS, whose patterns are in the code page, `pattern`.
#if defined(TWINLST_DOS)
inline const char* dos_host_pattern(const char* pattern) { return pattern; }
#else
const char* dos_host_pattern(const char* pattern);
#endif


// ---------------------------------------------------------------- attributes of a file

// Reads the attribute byte of `path` into *attrib.  0 on success.
int dos_get_attributes(const char* path, uint8_t* attrib);

// Clears the read-only attribute of `path` (sets the owner write bit) and
// keeps every other bit.  0 on success; DOS_ENTRY_CHANGED (see there).
int dos_make_writable(const char* path);

// Sets the attribute byte of `path` (read-only, hidden, system, archive; the
// directory and volume bits are ignored).  0 on success; on failure nothing
// has changed (DOS_ENTRY_CHANGED: see there).
int dos_set_attributes(const char* path, uint8_t attrib);

// ---------------------------------------------------------------- files

// Deletes the file `path`.  Fails on a read-only file and when the host
// refuses.  A symbolic link is removed, never its target; where the host
// cannot remove a link alone (Windows), it is refused with
// DOS_ENTRY_IS_LINK, as is every other change of it.  0 on success;
// DOS_ENTRY_CHANGED (see there) when the name no longer holds the entry a
// search showed, which stays.
int dos_delete(const char* path);

// Moves the file `path` to the host's trash, where the user can put it
// back: on Linux the desktop's trash (the home trash for a file on the home's
// file system, else the trash at the top of its own file system, never a
// copy across file systems), on Windows the Recycle Bin.  The entry moved is
// the one a search showed (DOS_ENTRY_CHANGED, DOS_ENTRY_IS_LINK as for
// dos_delete); its attributes, read-only included, go with it.  0 when it
// is in the trash; DOS_NO_TRASH when no trash can take it (none on its file
// system, no right to make one, the host would delete it for good), nothing
// changed; another nonzero code on any other failure, nothing changed.
// Only where DOS_HAS_TRASH: the DOS program deletes.
int dos_trash(const char* path);

// Renames `from` to `to` in the same directory.  0 on success.
int dos_rename(const char* from, const char* to);

// Puts `from` in the place of `to` in one step: `from` gets `to`'s
// permission bits (where the file system refuses modes, it keeps its own),
// is renamed over it and the directory is flushed.  Either the old or the
// new file stands under `to` at every moment.  0 on success;
// DOS_NOT_FLUSHED when the new file stands but the flush failed.
int dos_replace(const char* from, const char* to);

// Opens for reading / creates (truncating) for writing, untranslated.  A new
// file has no read-only bit.  A handle >= 0, or -1.
int dos_open_read(const char* path);

// Creates (truncating) `path` for writing, untranslated.  A new file has no
// read-only bit; with a `model`, it gets the model file's permission bits
// where the file system lets a file have them (a FAT medium decides them
// itself).  A name that is one of several links to a file is made anew,
// never truncated through.  A handle >= 0, else -1 (also when the model
// cannot be looked at, or such a link cannot be given up).
int dos_create(const char* path, const char* model = nullptr);

// Reads up to `count` bytes.  The count read (short only at end of file),
// or -1.
int dos_read(int handle, void* buf, uint16_t count);

// Writes `count` bytes.  The count written, short (0 included) on a full
// disk, or -1 on any other failure, however much was written before it.
int dos_write(int handle, const void* buf, uint16_t count);

// Flushes what was written to `handle` to the disk.  0 on success;
// DOS_DISK_FULL when the disk has no room for it (a file system that
// finds out only now).
int dos_commit(int handle);

// Closes `handle`.  0 on success.
int dos_close(int handle);

// Length of the file (32 bits, clamped); the position is unchanged.  -1 on
// failure.
int32_t dos_file_length(int handle);

// Nonzero when the position of `handle` is at the end of the file.
int dos_eof(int handle);

// Locks the program file (the list file, when dos_list_file names one) for
// the rest of the run, so that no second run of it can begin meanwhile (on DOS, which runs one program at a time, only
// where SHARE is loaded): the file its path names once the lock is taken (a file
// renamed over the name meanwhile is locked in its turn), and every other
// file of its folder whose temporary copy would have the same name
// (`twinlst` beside `twinlst.exe`), so that two runs never share one.
// 0 on success, and where the host keeps no locks for the file;
// DOS_IN_USE: another run holds the program file; DOS_TEMPORARY_IN_USE:
// another run holds a file sharing its temporary name;
// DOS_ERR_FILE_NOT_FOUND: no file stands at its path (a list file whose
// stick is not mounted); any other nonzero code: the lock could not be
// taken (the reason for dos_failure_reason).
int dos_lock_program();

// Whether a file made beside `path` can take its place through dos_replace.
// 0 on success (a regular file, not read-only, that neither its own flags
// nor its folder's keep in place, nor a mount over its name; in a sticky
// folder, ours or the folder's), else nonzero.  On Windows, whose replace
// renames `path` to its aside file first (dos_set_aside_paths), also
// DOS_HELD_OPEN: another program holds `path` open and keeps it from being
// renamed; and DOS_ASIDE_IN_THE_WAY: a file stands at the aside name that
// cannot be removed (read-only, held open, running, or no program), an
// aside file of an earlier save that can be having been removed.  On Linux
// also DOS_READ_FAULT: the file or its folder could not be looked at (the
// reason for dos_failure_reason).
int dos_replaceable(const char* path);

// Whether dos_replaceable may tell DOS_HELD_OPEN and DOS_ASIDE_IN_THE_WAY
// (only the Windows layer gives them) and DOS_READ_FAULT (only the Linux
// layer) from its other refusals: not on DOS,
// where no other program holds a file open and the replace puts nothing
// aside, so that the DOS program leaves out their messages.
constexpr bool DOS_REPLACEABLE_TELLS_WHY = !DOS_PROGRAM;

// Free bytes this user may fill on the disk holding `path`, clamped to 32
// bits, into *bytes.  0 on success, else nonzero.
int dos_free_space(const char* path, uint32_t* bytes);

// ---------------------------------------------------------------- memory

// A block of `size` bytes, or nullptr.
void* dos_alloc(uint16_t size);
void dos_free(void* block);

// Size of the largest block dos_alloc can give now.
uint16_t dos_largest_free();

// ---------------------------------------------------------------- the comparison's index

// Pass 1 keeps an index of the stored list in memory of its own: on DOS a
// block asked from DOS (function 48h) outside the main segment, reached
// through FS, so that it takes nothing from the save's copy buffer;
// elsewhere ordinary memory.  Its entries are list positions, IndexEntry,
// which no library call takes.
#if defined(TWINLST_DOS)
#define DOS_INDEX_SPACE __seg_fs
#else
#define DOS_INDEX_SPACE
#endif
using IndexEntry = ListPos DOS_INDEX_SPACE;

// The most entries one index block holds: on DOS one block of at most
// 64 KB; elsewhere 64 MiB, more than a list of dos_list_room_max() bytes
// needs.
constexpr ListPos DOS_INDEX_ENTRIES_MAX = DOS_PROGRAM ? 16376 : ListPos{1} << 24;

// A block of `entries` (1 to DOS_INDEX_ENTRIES_MAX) entries, or nullptr
// when none can be had.  One block at a time: a second is refused while the
// first is held.
IndexEntry* dos_index_alloc(ListPos entries);

// Gives the block back; nullptr is passed over.
void dos_index_free(IndexEntry* block);

// ---------------------------------------------------------------- keyboard and console

// Nonzero when a key can be read at once.  Never waits.
int dos_key_waiting();

// Waits for one key and gives its code 0-255; the echo form shows it on the
// console.  At the end of input both give -1, which no caller takes for yes.
// From input that is no terminal (a pipe, a file) CR and LF are passed
// over: answers come one a byte or one a line.  DOS_KEY_FAILED when the
// console failed (below).
int dos_read_key();
int dos_read_key_echo();

// What dos_read_key and dos_read_key_echo give when the console failed, so
// that nothing is taken for an answer: the read itself failed (an I/O
// error, a terminal hung up, a read that stays interrupted), or, for the
// echo form, a write to standard output failed since its last call, so
// that the question it answers may not have been shown whole; then no key
// is read, and nothing waits for one.  Neither a key nor the end of input:
// the caller takes no answer and ends the run, dos_failure_reason telling
// why.  The DOS layer gives it not yet: there a
// read that fails is the end of input.
constexpr int DOS_KEY_FAILED = -2;

// Formatted text to standard output (%s %c %d %u %x and the rest of printf),
// shown before the call returns.  A write that fails (or stays interrupted
// or blocked, so that nothing waits for it forever) loses the rest of the
// text; the failure is kept for the next dos_read_key_echo (DOS_KEY_FAILED)
// and, the first time, named on standard error.
void dos_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Columns of the console's terminal; 80 when it does not tell, and on the
// DOS screen; 0 when standard output is no terminal (a pipe, a file), which
// has no line to fit.
int dos_console_width();

// Writes `count` bytes to standard output as they stand; a failure is kept
// as dos_printf keeps it.
void dos_write_console(const char* text, int count);

// ---------------------------------------------------------------- the system and its names

// The kind of system this program runs on, as a list saved here tells it
// to the other PC: "DOS", "LINUX" or "WINDOWS".
#if defined(TWINLST_DOS)
constexpr char DOS_SYSTEM_NAME[] = "DOS";
#elif defined(_WIN32)
constexpr char DOS_SYSTEM_NAME[] = "WINDOWS";
#else
constexpr char DOS_SYSTEM_NAME[] = "LINUX";
#endif

// Bytes of an upper-case table of a code page: one for each of 80h-FFh.
constexpr int DOS_UPPER_TABLE_SIZE = 128;

// What dos_code_page found.
enum DosCodePage : int {
  DOS_NO_CODE_PAGE = 0,    // this system keeps its names in no code page (UTF-8 on Linux and Windows)
  DOS_PAGE_ONLY = 1,       // *page set; DOS gave no upper-case table
  DOS_PAGE_AND_TABLE = 2,  // *page set, and its upper-case table of 80h-FFh in `upper`
};

// The code page DOS keeps this PC's names in, into *page: function 6601h's
// active code page (437 when DOS does not say), and the upper-case table
// DOS applies to names for bytes 80h-FFh (function 6502h) into `upper`
// (DOS_UPPER_TABLE_SIZE bytes).  On Linux and Windows names are UTF-8 and
// neither is set.
#if defined(TWINLST_DOS)
DosCodePage dos_code_page(uint16_t* page, unsigned char* upper);
#else
inline DosCodePage dos_code_page(uint16_t*, unsigned char*) { return DOS_NO_CODE_PAGE; }
#endif

// ---------------------------------------------------------------- this PC's identity

// So that a run can tell a list saved on this very PC from one the other
// PC saved, the list carries digests of what tells this PC apart: the
// machine, and the folder or fixed volume behind each drive the saving run
// selected.  The parts are hashed (FNV-1a 64), never kept.

// What the identity services give besides 0.
constexpr int DOS_NO_IDENTITY = 1;          // nothing tells it apart: lists compare as without one
constexpr int DOS_IDENTITY_UNREADABLE = 2;  // it is there but cannot be read (the reason for dos_failure_reason)

// Whether the machine block tells this PC better than the one digest of
// the PCI block (dos_pc_identity): not on DOS, where both are the digest of
// the fixed disks' serials and labels, a drive adds nothing to it (every
// fixed disk is in it; dos_drive_identity gives DOS_NO_IDENTITY) and
// nothing can be unreadable.  The DOS program writes no machine block and
// passes over one it reads, deciding by the PCI block as the builds before
// do: a list with a machine block was saved on another system, never on a
// DOS PC.  The code for the block is left out there.
constexpr bool DOS_MACHINE_BLOCK = !DOS_PROGRAM;

// The machine's digest into *digest (0 unless the result is 0).  On Linux
// the first line of /etc/machine-id; when the file is not there, or holds
// nothing of its own (empty, "uninitialized"), the host name.  On Windows
// the MachineGuid under HKLM\SOFTWARE\Microsoft\Cryptography; when it is
// not there, the computer name.  On DOS the volume serial numbers and
// labels of the fixed disks but the program file's own (the program file
// travels).  DOS_NO_IDENTITY when none of them is there (on DOS, no fixed
// disk with a serial that tells); DOS_IDENTITY_UNREADABLE when the machine
// identity is there but cannot be read, which the host name never stands
// in for.
int dos_machine_identity(uint64_t* digest);

// The digest of what stands behind `drive` (1..26) into *digest (0 unless
// the result is 0): the full path of its folder (a real Windows drive: its
// volume serial number).  DOS_NO_IDENTITY when no fixed local folder or
// volume stands behind it: no drive, a removable drive (a stick, a card, a
// CD; on Linux a folder on a removable or USB disk), a network drive (on
// Linux a folder of NFS, SMB or another network file system), whose folder
// or disk may change from one run to the next; and every drive on DOS
// (DOS_MACHINE_BLOCK).  DOS_IDENTITY_UNREADABLE when it cannot be told.
int dos_drive_identity(int drive, uint64_t* digest);

// The one digest of the whole PC that the PCI block carries for the builds
// that know no other identity, made as they make it: the machine's
// identity (Linux: /etc/machine-id, else the host name, also when the file
// cannot be read; Windows: the MachineGuid, else the computer name) and
// every drive, a mapped one with the real or full path of its folder, a
// real Windows drive with its volume serial; on DOS dos_machine_identity's.
// 0 when *digest was set; nonzero when nothing of this PC tells it apart,
// and *digest is then 0.
int dos_pc_identity(uint64_t* digest);

// ---------------------------------------------------------------- a file the end of a run by a signal removes

// From now on, a signal that ends the run (interrupt, termination,
// hang-up, quit, a reader of the output gone) first removes the file at
// the host path `path` (a path beginning with '/', on Windows with two
// backslashes; another is not taken):
// the save's temporary copy, which is no use once the run is over.
// nullptr forgets it: the copy became the program file, was removed, or a
// message names it as holding the new list.  On DOS no signal ends a run,
// and the call does nothing.
void dos_remove_at_signal(const char* path);

// ---------------------------------------------------------------- a question shown again after a stop

// What the question asked next is about (the file of the deletion
// dialogue), nullptr for nothing: when the run is stopped at the question
// (Ctrl-Z) and continued (fg), the layer shows it again on a line of its
// own, then the question itself.  Holds until the next call.  On DOS,
// which stops no program to go on later, nothing.
void dos_question_about(const char* text);

// ---------------------------------------------------------------- failures told apart, and notices

// Results that some services give beside 0 and their ordinary failures (the
// values are DOS's error codes of the same sense).
constexpr int DOS_NOT_FLUSHED = 29;       // dos_replace: the new file stands under `to`, but its
                                          // folder could not be flushed: it may not be on the disk yet
constexpr int DOS_READ_FAULT = 30;        // dos_change_directory: the folder is there but cannot be
                                          // opened or looked at (dos_find_first: see there)
constexpr int DOS_IN_USE = 32;            // dos_lock_program: another run holds the program file
constexpr int DOS_TEMPORARY_IN_USE = 33;  // dos_lock_program: another run's program file in the same
                                          // folder has the same temporary copy's name
constexpr int DOS_DISK_FULL = 39;         // dos_commit: the disk had no room for what was written
// A change through the name of an entry (delete, attributes, making it
// writable, rename) fails with this when the entry is a link: a change
// would reach, or might reach, what it leads to, so the entry is never
// changed, and the dialogue says so.  Only the Windows layer gives it (a
// reparse point, or under Wine a Unix link, which looks like the file it
// leads to); no DOS error code has its value.
constexpr int DOS_ENTRY_IS_LINK = 0x104;
// Whether a change may be refused with DOS_ENTRY_IS_LINK: not on DOS, which
// has no links, so that the DOS program leaves the dialogue's words for it
// out.
constexpr bool DOS_TELLS_LINKS = !DOS_PROGRAM;
// A change through the name of an entry that a search delivered in full
// fails with this when that entry is no longer the one delivered (gone,
// replaced, or written to since), so that the dialogue can say so; no DOS
// error code has its value.  The DOS layer, which remembers no entry,
// gives it never.
constexpr int DOS_ENTRY_CHANGED = 0x105;
// dos_trash: no trash can take the file (no DOS error code has its value).
constexpr int DOS_NO_TRASH = 0x106;
// Whether the host has a trash that dos_trash moves files to: not on DOS,
// where a deleted file is for UNDELETE to bring back.
constexpr bool DOS_HAS_TRASH = !DOS_PROGRAM;
// dos_replaceable's two refusals of the rename aside (no DOS error code has
// their values, so that no ordinary failure reads as one of them):
constexpr int DOS_HELD_OPEN = 0x101;         // another program holds the file open and keeps it from
                                             // being renamed (a sharing violation)
constexpr int DOS_ASIDE_IN_THE_WAY = 0x102;  // the name the old file is to be put under holds a file
                                             // that cannot be removed

// Why the last service that failed with a host failure did, in the host's
// words ("Permission denied"; on DOS its error code), into `out` (`size`
// bytes, cut to fit with its zero).  Meant for right after the failure.
void dos_failure_reason(char* out, int size);

// Writes `text` and a line end to standard error (handle 2 on DOS), so that
// standard output keeps the program's own texts; control bytes of the text
// are written as \xNN.
void dos_write_error(const char* text);

// 0 when the program file's identity was taken at start, so that
// dos_is_program_file tells it from other entries; nonzero when it could
// not be, and every entry then counts as the program file.
int dos_program_known();
