// The name list: the list area carried inside the program file, the record
// sink of each pass, and the carrier, the file whose list area a run reads
// and saves into.
#pragma once

#include <cstdint>

#include "platform/services.h"
#include "run/state.h"
#include "walk/walk.h"

constexpr int LIST_AREA_SIZE = 55000;        // bytes of the list area, its marker (LIST_MARKER_LENGTH) included
constexpr uint16_t SAVE_BLOCK_SIZE = 65280;  // copy buffer of the save, at most

// The list area as it lies in the program's initialised data: the area,
// then the stored check value of the program file (outside the bytes it
// covers).  Built holding "*NAMES*" and zeros.  The record stream begins
// right behind the marker, at index LIST_MARKER_LENGTH.
struct ListArea {
  char bytes[LIST_AREA_SIZE];  // marker, record stream, zeros
  uint16_t check;              // check value over the rest of the file, set by the seal step
};

// In the memory of its own that DOS_LIST_SPACE names (platform/services.h): its
// bytes are ListChar, which no library call takes.
extern ListArea DOS_LIST_SPACE list_area;

// The check value a program file holds before the seal step has run; the
// seal step refuses to write over anything else.
constexpr uint16_t LIST_CHECK_UNSEALED = 0x5EA1;

// Check rule: CRC-16 (polynomial 0x1021, start 0, no reflection) taking in
// one byte.  The seal step and save_list use the same rule.
uint16_t check_add(uint16_t accumulator, uint8_t byte);

// The check covers every byte of the program file in file order but the
// ones a save changes or the seal writes: counted from the marker's first
// byte, the area's bytes behind the marker and the check value itself,
// [CHECK_GAP_START, CHECK_GAP_END).  So it covers the code and the texts
// wherever the build puts them, in front of the area or behind it.
constexpr unsigned CHECK_GAP_START = LIST_MARKER_LENGTH;
constexpr unsigned CHECK_GAP_END = LIST_AREA_SIZE + sizeof(uint16_t);
static_assert(CHECK_GAP_END == sizeof(ListArea), "the check value lies right behind the area");

// check_add over `count` bytes.
uint16_t check_add_bytes(uint16_t accumulator, const uint8_t* bytes, unsigned long count);

// Begins the list pass 2 collects: empty, the record stream starting right
// behind the marker.  Pass 2 calls it before its walk.
inline void begin_list() { state.list_length = LIST_MARKER_LENGTH; }

// Pass 2 sink: appends the record's type and DOS text at list_length; on
// overflow prints the message and ends the run (code 1).  Names a
// TOO_DEEP_DIRECTORY (name_too_deep).  Always answers SINK_GO_ON.
SinkReply store_record(const Record& record);

// The list does not fit the area: prints "Buffer Overflow" and ends the run
// (code 1); the program file keeps its previous list.
[[noreturn]] void list_overflow();

// Pass 1 sink: a directory record sets the comparison cursor; a file record
// absent from the stored block is offered for deletion, and the answer of
// that dialogue is the sink's (SINK_SKIP_REST_OF_DIRECTORY when the user
// gives up the rest of the directory).  Names a TOO_DEEP_DIRECTORY
// (name_too_deep).  The host path and host name of a record take part in
// the other PC's selection and tell the dialogue which host file it is.
SinkReply compare_record(const Record& record);

// Pass 1's index of the stored list, taken before its walk and given back
// after it: with it, a directory's record and a file's within its block are
// found without scanning the list, the same records the scan finds.  When no
// memory can be had for it, and before begin_comparison, every search scans
// the area.  The stored list must not change while the index is held.
void begin_comparison();
void end_comparison();

// The deletion dialogue for the file record `file` of the current
// directory (its host name, when given, tells which of the entries under a
// shared DOS name it is): SINK_SKIP_REST_OF_DIRECTORY when the user gave up
// the rest of the directory, else SINK_GO_ON.
SinkReply offer_delete(const Record& file);

// Shows `text` on the status line, overwriting the last one in place; the
// length shown stays in state.last_status_length, across the passes.
void show_status(const char* text);

// Blanks out a terminal's status line at a walk's end, so that nothing of
// it stands behind the text that follows; a pipe or a file gets nothing.
void clear_status();

// Names the directory `path`, passed over as too deep for DOS, on the
// status line: "<path> <-- Too deep for DOS. Skipped.".
void name_too_deep(const char* path);

// What the deletion dialogue says about a file: one line of
// describe_attributes for each flag.  A file with no attribute and not
// younger has DESCRIBE_NORMAL alone.
enum DescriptionFlag : uint16_t {
  DESCRIBE_NORMAL = 1,      // always set; alone it is the "Normal" line
  DESCRIBE_UPDATED = 2,     // the archive attribute
  DESCRIBE_HIDDEN = 4,
  DESCRIBE_READ_ONLY = 8,
  DESCRIBE_SYSTEM = 16,
  DESCRIBE_YOUNGER = 32,    // younger than the program file
};

// Prints the description lines of `flags`, DescriptionFlag values or-ed.
void describe_attributes(uint16_t flags);

// ---------------------------------------------------------------- the carrier (namelist/carrier.cc)

// The carrier: the file whose list area the run reads, compares with and
// saves into.  The list file (dos_list_file) when the host names one, else
// the program file, the file that runs.

// The carrier's path: dos_list_file, or dos_program_path without one.
const char* carrier_path();

// Takes the carrier for this run alone.  When another run holds it, or it
// cannot be taken, prints so and ends the program with code 2.  Tells the
// layer the temporary paths first (tell_temporary_paths).
void claim_carrier();

// With a list file, reads its list area into list_area and its check value
// into list_area.check, once the whole file has been read through the
// save's marker search and check: the marker once, the area whole, the
// check value right.  Else prints why and ends the program with code 2,
// nothing touched.  Without a list file, nothing.  Called at start, after
// claim_carrier, before read_carried_selection.
void load_list_file();

// Works out the paths of the temporary copies of the program file and of
// the list file (make_temporary_path) and tells them to the layer
// (dos_set_temporary_paths), which hides them and locks by them.  Called by
// claim_carrier; a test of the layer calls it after dos_init.
void tell_temporary_paths();

// Forms the temporary file's path beside `path`: the same drive, directory
// and base name, the extension TMP.  `out` holds DOS_PATH_SIZE (260) bytes.
// 0 on success; nonzero when the path would not fit, and out then holds "".
int make_temporary_path(const char* path, char* out);

// ---------------------------------------------------------------- the save (namelist/save.cc)

// Writes the list area into the carrier at `carrier_path` through its
// temporary copy.  Returns only on success, after "done.\n"; every failure
// prints its message and ends the program with code 2.
void save_list(const char* carrier_path);

// Tries, before pass 1 touches anything, what save_list will need: the
// carrier read whole with its marker and check value right, the temporary
// file made beside it and removed again, the carrier replaceable, room on
// its disk for the copy.  Returns when all hold; else prints the save's
// message for the first that fails and ends the program with code 2.
void check_save(const char* carrier_path);

// What one pass through a file (pass_through) does with its list area, as
// its caller chooses: the save replaces the area, the loading of a list
// file reads it.
struct AreaPolicy {
  // Takes the `count` bytes of `bytes`, the area's from index `index` on
  // (LIST_MARKER_LENGTH up to CHECK_GAP_END: the bytes behind the marker,
  // then the check value's two, little-endian); what it writes there is
  // what a copy holds.
  void (*take)(uint8_t* bytes, unsigned index, unsigned count);
  // The file must hold the marker once: the search goes on behind the area,
  // and a file without the marker or with a second one is refused as no
  // program file of TWINLST.  Else a file without it fails the check.
  bool one_marker;
  // How the messages name the file ("Cannot read the list file ... (why)"),
  // as the carrier's word; nullptr: by its path alone.
  const char* named_as;
};

// Reads the whole file at `path` through the save's copy pass under
// `policy`, with no temporary file: the marker sought, the area taken, the
// check compared with list_area.check.  Returns when the file is whole and
// its check right, every handle and buffer given back; else prints why and
// ends the program with code 2.
void pass_through(const char* path, const AreaPolicy& policy);

// ---------------------------------------------------------------- the marker (namelist/marker.cc)

// The marker's two forms: as it begins the area, and as its six bytes are
// stored wherever they would stand behind it (a pattern or a name holding
// "*NAMES"), MARKER_ESCAPE at index MARKER_ESCAPE_AT in place of the 'N',
// so that the marker occurs once in the program file.  MARKER_ESCAPE is in
// no DOS name and no pattern.
enum class MarkerForm : uint8_t { plain, escaped };
constexpr unsigned MARKER_ESCAPE_AT = 1;
constexpr char MARKER_ESCAPE = 'n';

// The marker's byte at `index` (below LIST_MARKER_LENGTH) in `form`.
char marker_byte(unsigned index, MarkerForm form = MarkerForm::plain);

// The one matcher of the marker, a byte at a time, so that it runs over any
// memory and on across blocks.  `matched`: the bytes of the marker in `form`
// that end right in front of `byte` (0 at the start; LIST_MARKER_LENGTH,
// behind a whole marker, counts as 0).  Returns the bytes of it that end
// with `byte`: LIST_MARKER_LENGTH when the whole marker ends there.  No
// occurrence is passed over.
unsigned marker_step(unsigned matched, char byte, MarkerForm form = MarkerForm::plain);

// Writes every occurrence of the marker among the area bytes [from, to)
// in its escaped form.
void keep_marker_single(unsigned from, unsigned to);

// Nonzero when the stored list holds a directory record (its first record
// byte, behind the marker, is DIRECTORY_RECORD).
int stored_list_has_records();

// Nonzero when the list pass 2 collected (up to list_length) holds a file
// record; record texts are upper case, so a FILE_RECORD byte begins one.
int collected_list_has_files();

// Reads the other PC's include and exclude lists from behind the stored
// stream into state.carried; carried_selection is 1 when
// they were there and read as lists, else 0 with the lists empty.  Takes
// this PC's identity and sets list_saved_here when the stored list carries
// it.  Called at start, after dos_init, before pass 2 overwrites the area.
void read_carried_selection();

// Puts this run's include and exclude lists (state.selection) behind the stream that pass 2
// collected, unless they select everything and exclude nothing, and this
// PC's identity behind them when it has one; sets save_length to the bytes
// the save is to take.  When they do not fit the area, prints "Buffer
// Overflow" and ends the run (code 1), as for a stream that does not fit.
void store_selection();
