// The one global record of a run, the two ways of cutting a run short
// that every subsystem may take, and the answer and error line every
// subsystem may use.  This room stands below every subsystem
// but the platform, and calls only the platform, so every folder may
// include it; the driver's own entry points are in driver/driver.h.
//
// `state` is static and all zero at start.  Its fields stand in groups, one
// for each subsystem that owns them: the owner writes them, and a field that
// another subsystem reads or sets says so.  Every piece of a run that lives
// from one call to the next is here; the few statics outside it say in their
// own file why they stand apart.  The list area is not part of it: it lives
// in the program image (namelist/namelist.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/services.h"

constexpr int LIST_SLOTS = 65;   // entries per selection list
constexpr int SLOT_SIZE = 64;    // bytes per pattern slot, the zero included

// One list of name patterns, include or exclude: LIST_SLOTS entries, each a
// directory pattern ("C:\DOS\", "?:*\") and a file pattern ("*.BAK") at
// the same index, upper case.  The list is its slots up to the first empty
// directory pattern, or all of them when none is empty.
struct PatternList {
  char dirs[LIST_SLOTS][SLOT_SIZE];   // directory pattern of each entry
  char files[LIST_SLOTS][SLOT_SIZE];  // file pattern of each entry
};

// A selection: what its include list takes in and its exclude list does not
// take out (select/select.h).  This run's, built by the command line, and
// the other PC's, carried behind its stored list, are each one.
struct Selection {
  PatternList include;  // the names to take in
  PatternList exclude;  // the names to leave out, after /x
};

// The list area begins with its marker "*NAMES", by which the save and the
// seal step find it; the record stream, and so list_length, begins behind.
constexpr unsigned LIST_MARKER_LENGTH = 6;

// The kind of system a list was saved on, as its SYS block tells it.
enum SystemKind : uint8_t {
  SYSTEM_UNKNOWN = 0,  // no SYS block (an older build's list), or a system this build does not know
  SYSTEM_DOS,
  SYSTEM_LINUX,
  SYSTEM_WINDOWS,
};

// A directory block of the stored list: from its path text up to the 'd'
// or the zero that ends it.
struct StoredBlock {
  ListPos start;  // list position of the path text
  ListPos end;    // list position of the 'd' or zero behind the block
};

// Directory blocks of the other PC's list that may stand for one directory
// of this PC, at most.
constexpr int TWIN_LIMIT = 8;
constexpr unsigned BASES_SEEN_SLOTS = 8192;  // a power of two: the kept texts of one directory, by hash

struct ProgramState {
  // ---------------------------------------------------------------- driver and command line (driver/)
  int16_t pass_index;   // 0 in pass 1 (Delete Files), 1 in pass 2 (Collect Names)
  int16_t skip_pass1;   // set by /n1
  int16_t skip_pass2;   // set by /n2
  uint16_t stamp_date;  // program file's last-write date (packed), for the dialogue's "younger" line
  uint16_t stamp_time;  // program file's last-write time (packed)
  int16_t show_list;    // /l: show what the carried list holds and end, touching nothing
  char view_dir[SLOT_SIZE];   // /l <name>: the directory pattern of the folders to show, "" for the summary
  char view_file[SLOT_SIZE];  // ... and the file pattern of their names to show

  // ---------------------------------------------------------------- this run's selection
  // Built by the command line (driver/), read by the selection tests (select/)
  // and stored behind the list by the save (namelist/carried.cc).
  Selection selection;
  // Which include entries of it took in something in the walk's selection
  // tests since begin_noting_matches (select/): nonzero for an entry that
  // took in a file, or a directory when its file pattern is "*.*".  Not
  // kept on DOS (DOS_HOST_NAMES false), whose program names no entry.
  uint8_t include_matched[DOS_HOST_NAMES ? LIST_SLOTS : 1];

  // ---------------------------------------------------------------- walk (walk/)
  char start_dir[DOS_PATH_SIZE];   // the start drive's current directory when the walk began, "" before; read by cancel_run
  char start_drive;                // drive letter current when the walk began, 0 before; read by cancel_run

  // ---------------------------------------------------------------- comparison cursor (namelist/compare.cc)
  char compare_path[DOS_PATH_SIZE + 1];  // path text of the directory found last, for the other PC's file test
  int16_t directory_found;               // the last directory compared is in the stored list
  ListPos block_start;                   // list position of the matched path text
  ListPos block_end;                     // list position of the 'd' or zero that ends the matched block
  IndexEntry* list_index;                // pass 1's index of the stored list, nullptr: every search scans the list
  ListPos index_stream_end;              // list position of the stream's end while list_index is held
  ListPos index_entries;                 // entries of the index's block while it is held
  ListPos directory_slots;               // slots of the index's directory table, 0: directories by scan
  ListPos block_slots;                   // slots of the matched block's file table behind it, 0: its files by scan

  // ---------------------------------------------------------------- carried selection (namelist/carried.cc)
  int16_t carried_selection;  // the stored list brought the other PC's selection, in `carried`
  Selection carried;          // the other PC's selection, both lists empty without one; read by pass 1 and the listing
  int16_t list_saved_here;   // the stored list carries this PC's identity: this PC saved it, pass 1 is skipped
  ListPos carried_left_out;   // list position of the first text of the other PC's folders left out, 0: none; read by pass 1
  ListPos carried_length;     // bytes of the carried list as read: marker, stream, its zero, the blocks whole; read by /l
  int16_t identity_known;    // dos_pc_identity gave this PC's whole digest, which the save stores (PCI)
  uint64_t identity;         // this PC's whole digest, taken at start

  // ---------------------------------------------------------------- this PC's machine and drives (namelist/machine.cc)
  // Taken at start by read_carried_selection, as the machine block's texts
  // (namelist/machine.h); the save stores them.
  char machine_text[17];           // this PC's machine digest in 16 hex digits, "" when it has none
  char drive_texts[26][19];        // "C=" and the digest of what stands behind each drive this run selects
                                   // (A: first), "" for one not selected or standing for no fixed folder
  int16_t identity_unreadable;     // the machine's identity, or a selected drive's, cannot be read: pass 1 is skipped
  int16_t machine_block;           // the stored list carried the machine block, read whole
  int16_t machine_saved_here;      // ... and it tells this machine, each drive both runs selected the same

  // ---------------------------------------------------------------- the systems' names (namelist/system_block.cc)
  // This PC's, taken at start (dos_code_page), and the other PC's, from the
  // SYS block of its list; read by pass 1 and stored by the save.
  uint16_t code_page;                          // this PC's code page; 0 on a system whose names are UTF-8
  int16_t upper_known;                         // `upper` holds this PC's upper-case table
  unsigned char upper[DOS_UPPER_TABLE_SIZE];   // DOS's upper case of bytes 80h-FFh
  uint8_t other_system;                        // SystemKind of the other PC's list
  uint8_t other_rule;                          // the name rule its aliases were made by: 2 without a SYS block
  uint16_t other_code_page;                    // a DOS list's code page, else 0
  int16_t other_upper_known;                   // `other_upper` holds a DOS list's upper-case table
  unsigned char other_upper[DOS_UPPER_TABLE_SIZE];

  // ---------------------------------------------------------------- long names' bases (namelist/long_names.cc)
  ListPos other_bases_at;     // list position of the other PC's first base text; 0: its list has no LNB block
  ListPos other_bases_end;    // list position of the empty text that ends them
  uint16_t other_bases_page;  // the code page its bases are in
  ListPos bases_length;       // bytes of this PC's bases that pass 2 keeps in front of the folders left out; begin_list: 0
  ListPos bases_directory;    // list position of the 'd' of the directory pass 2 stored last
  uint8_t bases_header_put;   // the bases kept hold that directory's header already
  // The texts kept for that directory, for the test whether a text is kept
  // already: each slot the distance of a text from the bases' end, found by
  // the text's hash; a slot counts only while it names one of that
  // directory's texts (beyond bases_header_distance, within bases_length).
  ListPos bases_header_distance;  // distance of that directory's header from the bases' end
  uint32_t bases_texts;           // texts kept for that directory after its header
  ListPos bases_seen[DOS_HOST_NAMES ? BASES_SEEN_SLOTS : 1];

  // ---------------------------------------------------------------- twins of the current directory (namelist/across.cc)
  StoredBlock twins[TWIN_LIMIT];  // the blocks of the other PC's list that may be the current directory's
  uint8_t twin_count;             // of them in use; twins[0] is the block the cursor spans
  uint8_t twins_beyond;           // more of them than TWIN_LIMIT: every file of the directory counts as there
  uint8_t short_names_told;       // the current directory's files were said to be compared without bases

  // ---------------------------------------------------------------- pass 1's survey and the dialogue's counts (namelist/compare.cc)
  // The survey is a first walk of pass 1 that compares as the second does
  // but shows and asks nothing, so that a list that lacks most files here
  // is questioned before the first offer.
  uint8_t surveying;         // the survey's walk runs; read by the walk, which then names no folder on standard error
  uint32_t survey_compared;  // files of this PC the survey compared (in folders found, selected on both PCs)
  uint32_t survey_absent;    // of them absent from the other PC's list
  uint32_t offered;          // files the dialogue asked about (Delete it ?)
  uint32_t deleted;          // of them deleted
  uint32_t moved;            // of them moved to the trash
  uint32_t marked;           // of them marked as updated

  // ---------------------------------------------------------------- collected list and save (namelist/)
  ListPos list_length;   // bytes of the list memory in use, marker included: store_record's end; begin_list sets it
  ListPos save_length;   // list bytes the save takes (stream, its zero, this run's lists); below list_length: list_length
  ListPos left_out_length;   // bytes at the list memory's very end holding the folders pass 2 left out (namelist/left_out.cc)

  // ---------------------------------------------------------------- status line (namelist/status.cc)
  int16_t last_status_length;  // length of the text show_status showed last; kept across the passes

  // ---------------------------------------------------------------- the carrier's extension (namelist/save.cc)
  uint32_t carried_extension;  // bytes of the extension behind the carrier's program part when last read through, 0 none
};

extern ProgramState state;

// Reads a waiting key, if any, without waiting.  ESC prints the cancel
// message and ends the run through cancel_run, and so does a console that
// failed (DOS_KEY_FAILED), with its own message; any other key is dropped.
void poll_escape();

// Reads the answer to the question just shown (dos_read_key_echo) and
// gives its key code, or -1 at the end of input.  A console that failed
// is no answer: its message, then cancel_run, as for ESC (exit code 1).
int read_answer();

// Writes the `count` pieces joined as one line on standard error
// (dos_write_error), cut to ERROR_LINE_SIZE - 1 bytes.
constexpr size_t ERROR_LINE_SIZE = DOS_PATH_SIZE + 200;
void write_error_line(const char* const* pieces, size_t count);

// Selects the start drive, changes into the start directory (failures
// ignored) and ends the program with exit code 1.  Callers print their
// message first.
[[noreturn]] void cancel_run();
