// The name list: the list area carried inside the program file, the record
// sink of each pass, and the carrier, the file whose list area a run reads
// and saves into.
#pragma once

#include <cstdint>

#include "namelist/blocks.h"
#include "platform/services.h"
#include "platform/short_names.h"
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

// Makes the list memory the area (dos_list_attach), giving back any memory
// it grew into: the run does it once at start, before any other use of the
// list, and a test of the list before each case.
void attach_list_area();

// Makes the gap of the list memory from `front` up to *back (the first of
// the bytes kept behind it, which stand up to the room's end: the long
// names' bases and the folders left out pass 2 keeps, or none) hold at
// least `bytes`, growing the memory where it does not (dos_list_reserve,
// the room doubled as often as it takes, up to dos_list_room_max()): the
// bytes in front of `front` stay at their positions, the kept ones move to
// the new room's end and *back follows them.  True when the gap holds
// them; false, nothing changed, when the memory cannot be had (the list
// then overflows).
bool widen_gap(ListPos front, ListPos* back, ListPos bytes);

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

// check_add_bytes over the same `count` bytes from two accumulators, each
// taken on in place.
void check_add_bytes_twice(uint16_t* first, uint16_t* second, const uint8_t* bytes, unsigned long count);

// Begins the list pass 2 collects: empty, the record stream starting right
// behind the marker, no long name's basis and no folder left out kept.
// Pass 2 calls it before its walk.
inline void begin_list() {
  state.list_length = LIST_MARKER_LENGTH;
  state.bases_length = 0;
  state.left_out_length = 0;
}

// Pass 2 sink: appends the record's type and DOS text at list_length; on
// overflow prints the message and ends the run (code 1).  A
// LEFT_OUT_DIRECTORY takes back what was stored of the folder and keeps it
// among the folders left out (namelist/left_out.h); it is named
// (name_left_out).  Always answers SINK_GO_ON.
SinkReply store_record(const Record& record);

// The list does not fit the area: prints "Buffer Overflow" and ends the run
// (code 1); the program file keeps its previous list.
[[noreturn]] void list_overflow();

// Pass 1 sink: a directory record sets the comparison cursor; a file record
// absent from the stored block is offered for deletion, and the answer of
// that dialogue is the sink's (SINK_SKIP_REST_OF_DIRECTORY when the user
// gives up the rest of the directory).  Names a LEFT_OUT_DIRECTORY
// (name_left_out).  A directory absent from the stored list is "Not found
// on other PC", or "Left out on other PC" when it is, or lies below, a
// folder the other PC left out.  The host path and host name of a record
// take part in the other PC's selection and tell the dialogue which host
// file it is.
SinkReply compare_record(const Record& record);

// Whether the file record `file` of the directory compare_record found
// last counts as present in the other PC's list (its whole name in the
// directory's block, or held there across systems, held_across_systems):
// compare_record offers it only when not.  True without a cursor of the
// area.
bool stored_on_other_pc(const Record& file);

// Pass 1's index of the stored list, taken before its walk and given back
// after it: with it, a directory's record and a file's within its block are
// found without scanning the list, the same records the scan finds.  When no
// memory can be had for it, and before begin_comparison, every search scans
// the area.  The stored list must not change while the index is held.
// begin_comparison first tells, once, what the other PC's list cannot tell
// (tell_comparison_limits).
void begin_comparison();
void end_comparison();

// Pass 1's survey, a first walk through compare_record between
// begin_survey and end_survey: it compares as the offers' walk does but
// shows and asks nothing (nor does the walk name a folder it leaves out),
// and counts the files it compares and those of them absent from the other
// PC's list.  begin_survey sets the dialogue's counts to zero too.
// end_survey gives whether the offers' walk is to follow: true, unasked,
// unless the list lacks more than half of the files compared and more than
// SURVEY_QUIET_ABSENT of them; then it asks whether the list is the one
// the user meant to bring, and only a y goes on.
constexpr unsigned SURVEY_QUIET_ABSENT = 20;
void begin_survey();
bool end_survey();

// After the offers' walk, when the dialogue asked about any file, one line
// sums its answers up: "Pass 1: <n> files offered: <n> moved to the trash,
// <n> deleted, <n> marked as updated, <n> kept." (the counts that are not
// zero).
void tell_offers();

// The deletion dialogue for the file record `file` of the current
// directory (its host name, when given, tells which of the entries under a
// shared DOS name it is): SINK_SKIP_REST_OF_DIRECTORY when the user gave up
// the rest of the directory (a y to the skip question, or an s to any of
// its questions, which is a no there), else SINK_GO_ON.  Counts what it
// asked about and what became of it, for tell_offers.
SinkReply offer_delete(const Record& file);

// Shows `text` on the status line, overwriting the last one in place; the
// length shown stays in state.last_status_length, across the passes.
void show_status(const char* text);

// Blanks out a terminal's status line at a walk's end, so that nothing of
// it stands behind the text that follows; a pipe or a file gets nothing.
void clear_status();

// Names the folder left out `folder` (a LEFT_OUT_DIRECTORY) on the status
// line when it is selected and too deep for DOS: "<path> <-- Too deep for
// DOS. Skipped."; the walk names every other one on standard error.
void name_left_out(const Record& folder);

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
// check value right; the area then begins with the whole marker, whatever
// the image was built with.  Else prints why and ends the program with code
// 2, nothing touched.  Without a list file, nothing.  Called at start,
// after claim_carrier (or, for /l, which only reads, without it), before
// read_carried_selection.
void load_list_file();

// Works out the paths of the temporary copies of the program file and of
// the list file (make_temporary_path) and of their aside files
// (make_aside_path) and tells them to the layer (dos_set_temporary_paths,
// dos_set_aside_paths), which hides them and locks by them.  Called by
// claim_carrier; a test of the layer calls it after dos_init.
void tell_temporary_paths();

// ---------------------------------------------------------------- the list's extension (namelist/extension.cc)

// A list of up to LIST_AREA_SIZE bytes lies in the area as it always has.
// A longer one, L[0, n), continues behind the program file's last byte,
// behind everything a loader reads, in the extension:
//   the area: L's marker; at LIST_MARKER_LENGTH a zero (an empty stream, so
//     that a build without the extension reads no list); from EXTENSION_AT
//     the block 'X' 'L' 'S' 1 in the shape of namelist/blocks.h with three
//     texts, n and e (the extension's length) in decimal, the extension's
//     check in four lower-case hex digits, and the empty text, ending at H;
//     from H to the area's end L[6, 6 + LIST_AREA_SIZE - H);
//   the extension, e bytes: the rest of L, EXTENSION_ZEROS zeros, and two
//     bytes that bring the file's check, taken on in file order over the
//     extension, back to the value it had at the extension's start.
// The extension's check is check_add from 0 over all its bytes but those
// two; the file's check value covers the program part, [0, file length -
// e), as for a file without an extension, and a build that takes the check
// over the whole file finds it right as well.
constexpr char EXTENSION_TAG[] = {'X', 'L', 'S', 1};
constexpr unsigned EXTENSION_AT = LIST_MARKER_LENGTH + 1;  // area index of the block's tag
constexpr unsigned EXTENSION_ZEROS = 4;                    // zeros behind the list's bytes
constexpr unsigned EXTENSION_CLOSING = 2;                  // the two bytes that close the file's check
constexpr unsigned EXTENSION_DIGITS = 10;                  // digits of a ListPos at most
constexpr unsigned EXTENSION_CHECK_DIGITS = 4;
// The block at most, and the area bytes behind the marker a reader needs
// to tell it: the zero in front of it and the block.
constexpr unsigned EXTENSION_HEADER_MAX = 4 + 2 * (EXTENSION_DIGITS + 1) + EXTENSION_CHECK_DIGITS + 1 + 1;
constexpr unsigned EXTENSION_HEAD_BYTES = 1 + EXTENSION_HEADER_MAX;

// Where a list of list_length bytes lies in the area and the extension.
struct ExtensionLayout {
  ListPos list_length;  // n, the list's bytes, its marker included
  ListPos length;       // e, the extension's bytes; 0: the list fits the area, no extension
  uint16_t check;       // the extension's check
  unsigned end;         // H, the area index behind the XLS block: L[6] stands there
};

// The first position of L that the extension holds.
inline ListPos extension_list_start(const ExtensionLayout& layout) {
  return LIST_MARKER_LENGTH + LIST_AREA_SIZE - layout.end;
}

// The layout of a list of `list_length` bytes, its check 0 (the caller
// works it out): length 0 when the list fits the area.
ExtensionLayout lay_out_extension(ListPos list_length);

// Writes the XLS block of `layout` (length nonzero) at `out`
// (EXTENSION_HEADER_MAX bytes); its length, layout.end - EXTENSION_AT.
unsigned extension_header_text(const ExtensionLayout& layout, char* out);

// Reads the area's EXTENSION_HEAD_BYTES bytes behind the marker, `bytes`:
// 1 with *out the layout when they hold the zero and an XLS block that
// this build writes, its numbers agreeing; 0 (no extension) when they do
// not begin with the zero and the tag; -1 when they do but the block is
// not so (damaged).  *out is all zeros unless 1.
int read_extension_header(const uint8_t* bytes, ExtensionLayout* out);

// The two bytes (out[0] first in the file) that bring the check from
// `running` back to `wanted`.
void extension_closing_bytes(uint16_t running, uint16_t wanted, uint8_t* out);

// ---------------------------------------------------------------- the save (namelist/save.cc)

// Forms the temporary file's path beside `path`: the same drive, directory
// and base name, the extension TMP.  `out` holds DOS_PATH_SIZE (260) bytes.
// 0 on success; nonzero when the path would not fit, and out then holds "".
int make_temporary_path(const char* path, char* out);

// Forms the aside file's path beside `path` as make_temporary_path forms
// the temporary one, with the extension OLD: where the Windows save puts
// the old file while the new one takes its name.  The same results.
int make_aside_path(const char* path, char* out);

// Writes the list (save_length bytes, at least list_length) into the
// carrier at `carrier_path` through its temporary copy: into the area
// alone when it fits, else into the area and a new extension behind the
// carrier's program part (the old extension is not copied).  Room on the
// disk for the new copy is checked before the copy gets its first byte.
// Returns only on success, after "done.\n"; every failure prints its
// message and ends the program with code 2.
void save_list(const char* carrier_path);

// Tries, before pass 1 touches anything, what save_list will need: the
// carrier read whole with its marker and check value right, the temporary
// file made beside it and removed again, the carrier replaceable (where the
// host's replace puts the old file aside first, the carrier free to be
// renamed and its aside name free, or an old aside file removed), room on
// its disk for a copy as large as the carrier.  Returns when all hold; else prints the save's
// message for the first that fails (the file in the way named) and ends
// the program with code 2.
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
  // How the messages name the file, "list file" or "program file" ("Cannot
  // read the list file ... (why)"); nullptr: by its path alone.
  const char* named_as;
  // Once the area's XLS block has told a whole extension that the file at
  // `path` holds, before its first byte: makes room for the list of
  // layout.list_length bytes and puts the list's bytes that the area holds
  // at their positions; false, when that room cannot be had, after saying
  // so (the pass then ends the run).  nullptr: the extension only passes
  // through the checks.
  bool (*begin_extension)(const ExtensionLayout& layout, const char* path);
  // Takes the `count` list bytes of the extension that go to position `at`
  // on (the list's bytes only: not the zeros and the closing bytes).
  void (*take_extension)(const uint8_t* bytes, ListPos at, unsigned count);
};

// Reads the whole file at `path` through the save's copy pass under
// `policy`, with no temporary file: the marker sought, the area taken, the
// check of the program part compared with list_area.check, and when the
// area holds the XLS block, the extension taken (begin_extension,
// take_extension) with its own check and the file's compared.  Returns when
// the file is whole and its checks right, every handle and buffer given
// back, state.carried_extension the extension's length (0: none); else
// prints why (the CHECKSUM ERROR messages for an extension that is not
// whole and right) and ends the program with code 2.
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

// Where the byte that tells the two forms apart stands in a marker whose
// last byte stands at `last`.
constexpr ListPos marker_escape_index(ListPos last) { return last + 1 - LIST_MARKER_LENGTH + MARKER_ESCAPE_AT; }

// The one matcher of the marker, a byte at a time, so that it runs over any
// memory and on across blocks.  `matched`: the bytes of the marker in `form`
// that end right in front of `byte` (0 at the start; LIST_MARKER_LENGTH,
// behind a whole marker, counts as 0).  Returns the bytes of it that end
// with `byte`: LIST_MARKER_LENGTH when the whole marker ends there.  No
// occurrence is passed over.
unsigned marker_step(unsigned matched, char byte, MarkerForm form = MarkerForm::plain);

// Writes every occurrence of the marker among the list's bytes [from, to)
// in its escaped form.
void keep_marker_single(ListPos from, ListPos to);

// The marker as keep_marker_single stored it, in its escaped form, made the
// marker again wherever it stands in the `length` bytes of `text`.
void unescape_marker(char* text, int length);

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
// it; takes this PC's code page (take_this_system) and reads the tagged
// blocks behind (the other PC's system, its long names' bases), and sets
// carried_length to where the reading ended.  Called at start, after
// dos_init, before pass 2 overwrites the area.
void read_carried_selection();

// Puts this run's include and exclude lists (state.selection) behind the stream that pass 2
// collected, unless they select everything and exclude nothing, this PC's
// identity behind them when it has one, and the tagged blocks behind that
// (this PC's system, the long names' bases pass 2 kept, the folders pass 2
// left out, namelist/left_out.h, this PC's machine, namelist/machine.h);
// sets save_length to the bytes the save is to take.  When they do not fit
// the list memory, grown as far as it can be, prints "Buffer Overflow" and
// ends the run (code 1), as for a stream that does not fit.
void store_selection();

// ---------------------------------------------------------------- the system that saved the list (namelist/system_block.cc)

// Takes this PC's code page and its upper-case table (dos_code_page) into
// state, for the save and for pass 1.  Called by read_carried_selection.
void take_this_system();

// The tag of the block of the system that saved the list.
constexpr char SYSTEM_TAG[] = {'S', 'Y', 'S', 1};

// Stores the SYS block (this PC's system, the name rule's version and, on
// DOS, its code page and upper-case table) at area index `at`, which moves
// behind it, below the long names' bases pass 2 keeps at the area's end;
// `fits` turns false when it does not find room (the save then overflows).
// Called by store_selection, behind the identity.
void put_system_block(ListPos& at, bool& fits);

// Forgets what an earlier reading said of the other PC's system: unknown,
// name rule 2, no code page, as a list without the block says.
void forget_other_system();

// Reads the SYS block whose tag stands at `block`, of `texts` texts in the
// shape of a block (pass_over_block), into state's other_ fields; false,
// nothing taken, when they are not what the block holds.
bool read_system_block(ListPos block, int texts);

// ---------------------------------------------------------------- long names' bases (namelist/long_names.cc)

// In pass 2, after store_record stored `record` with its type byte at
// area index `index`: keeps the basis and extension of a long name (a
// file's host name, or a directory's last folder, that is no 8.3 name) for
// the LNB block, at the area's end.  A directory record begins the
// directory whose files follow.  Ends the run with a list overflow when the
// stream and the bases do not fit together.  Nothing on a system without
// long names.
void keep_long_name(const Record& record, ListPos index);

// The area index at which the bases pass 2 keeps begin, in front of the
// folders left out (left_out_start, namelist/left_out.h): the stream and
// the blocks in front of them must end below it (left_out_start() when
// none is kept).
ListPos bases_start();

// In pass 2, when the records from area index `index` on were taken back
// (the stream ends there again): the bases kept for them go too, so that
// records stored there later are not taken for them.
void forget_bases_from(ListPos index);

// One long name of the other PC's list, as its LNB block gives it.
struct LongNameBase {
  bool folder;                              // the directory's own name, not one of its files
  bool own;                                 // basis[.extension] is the name's own short name
  char basis[SHORT_BASIS_SIZE];             // code-page bytes, upper case
  char extension[SHORT_EXTENSION_SIZE];
};

// Forgets what an earlier reading said of the other PC's bases: none.
void forget_other_bases();

// The tag of the block of the long names' bases.
constexpr char LONG_NAMES_TAG[] = {'L', 'N', 'B', 1};

// Reads the LNB block whose tag stands at `block`, of `texts` texts in the
// shape of a block: where its bases lie, for pass 1; false, nothing taken,
// when they are not what the block holds.
bool read_long_names_block(ListPos block, int texts);

// Stores the bases pass 2 kept as the LNB block at area index `at`, which
// moves behind it (nothing when it kept none): they move from the area's
// end, in front of the folders left out, to there.  `fits` turns false when
// the block does not find room.  Called by store_selection, behind the
// SYS block and before the folders left out move into theirs.
void put_long_names_block(ListPos& at, bool& fits);

// Sets *cursor to the other PC's bases of the long names of the directory
// whose record's type byte stands at area index `directory`; false when its
// list holds none for it.
bool find_bases(ListPos directory, ListPos* cursor);

// The next of them into *out, the cursor moved on; false at their end.
bool next_base(ListPos* cursor, LongNameBase* out);

// ---------------------------------------------------------------- the stored records (namelist/records.cc)

// The first record of `type` in [from, to) whose text is the whole of the
// `length` bytes of `text`, by a scan of the list: the position of its
// text, or LIST_NOWHERE.
ListPos find_stored_record(ListPos from, ListPos to, char type, const char* text, size_t length);

// True when the list's byte at `at` begins a record: FILE_RECORD or
// DIRECTORY_RECORD.
bool type_byte_at(ListPos at);

// True when the record whose type byte stands at `at` has the whole of the
// `length` bytes of `text` as its text: they stand behind it within [.., to)
// and the next record's type byte or `to` follows them.
bool whole_record_at(ListPos at, ListPos to, const char* text, size_t length);

// The directory block whose path text stands at list position `text_at`:
// up to the next directory record's 'd', or `end` (the stream's end).
StoredBlock stored_block_at(ListPos text_at, ListPos end);

// The position of the first zero at or after `from` (at most the list's
// room), the zero that ends the stored stream; the list's room when a list
// crafted by hand holds none.
ListPos stored_stream_end(ListPos from);

// The records of `type` in [from, to): the bytes equal to it.
ListPos count_stored_records(ListPos from, ListPos to, char type);

// ---------------------------------------------------------------- names across systems (namelist/across.cc)

// Says, in a line of its own, what pass 1 cannot compare with the other
// PC's list and so never offers: long names against a list made by another
// name rule.  Nothing when it can compare everything.
void tell_comparison_limits();

// When the directory record `directory` of this PC has no record of its
// whole path in the other PC's list (whose stream ends at `end`): the
// directory blocks of that list that may stand for it all the same, each
// folder on its path compared as held_across_systems compares a file's
// name, into state.twins (twin_count of them; twins_beyond when there are
// more than TWIN_LIMIT).  None when no folder on its path has another form
// on the other PC's system.
void find_twins(const Record& directory, ListPos end);

// After the file's own name was not found in its directory's block: true
// when it counts as there all the same, under the form the other PC's
// system gives it, or as a name that list cannot tell (never offered).
bool held_across_systems(const Record& file);
