// The record sink of pass 1: this PC's directories and files against the
// list brought from the other PC, and the deletion dialogue for each file
// that is absent there.
//
// A directory or a file counts as found only where its whole stored name
// matches, never where a longer stored name merely begins with it.  When the
// list carried the other PC's selection, only what that selection takes in
// too is compared: the rest was never collected there; that test sees the
// host path and host name each record carries beside its DOS text, as the
// other PC's own walk did.
//
// The stored list came in with the program file and may hold anything: every
// search here stays inside the LIST_AREA_SIZE bytes of the area, whether or
// not they hold the zero that ends the stream, and nothing writes into it.
#include <cstring>

#include "namelist/left_out.h"
#include "namelist/namelist.h"
#include "platform/services.h"
#include "run/state.h"
#include "select/select.h"
#include "walk/walk.h"

namespace {

// The position of the zero that ends the stored stream, or the list's
// room when a list crafted by hand holds no zero.
ListPos stream_end() { return stored_stream_end(0); }

// ---------------------------------------------------------------- the index

// Pass 1's index of the stored list: open hash tables of list positions, in
// memory of its own (dos_index_alloc), sized to the list: the directory
// table, made by begin_comparison, holds every directory record of the
// stream; the file table behind it, made for the stream's largest block,
// holds the file records of the block matched last.  Each is a power of two
// at most two thirds full; where the index cannot have that many entries
// (DOS_INDEX_ENTRIES_MAX), the directory table takes at most half of them
// and the file table the rest.  A slot holds the position of a record's
// type byte, LIST_NOWHERE when empty; its text runs up to the next type
// byte or the range's end.  Records go in in stream order and none is
// taken out, so along a name's probe sequence the first record that is the
// whole name is also the first in the stream: the one find_stored_record finds.
// That holds for a name without a type byte in it; a name holding one might
// match across records, and it is sought by find_stored_record, as is every name
// of a range with more records than its table can take.

constexpr ListPos EMPTY_SLOT = LIST_NOWHERE;  // no list position
constexpr ListPos MIN_SLOTS = 16;

bool type_byte(char c) { return c == FILE_RECORD || c == DIRECTORY_RECORD; }

uint32_t hash_add(uint32_t hash, char c) { return ((hash << 5) + hash) ^ static_cast<uint8_t>(c); }

// A name the tables can answer for: not empty, no type byte in it.
bool indexable(const char* text, size_t length) {
  if (length == 0) return false;
  for (size_t i = 0; i < length; i++)
    if (type_byte(text[i])) return false;
  return true;
}

// Slots for `records` records, a power of two at most two thirds full, so
// that every probe sequence meets an empty slot; 0 when more than `room`.
ListPos slots_for(ListPos records, ListPos room) {
  ListPos slots = MIN_SLOTS;
  while (slots <= room && slots < records + records / 2) slots *= 2;
  return slots <= room ? slots : 0;
}

// The largest power of two of at least MIN_SLOTS slots in `room`, else 0.
ListPos slots_in(ListPos room) {
  if (room < MIN_SLOTS) return 0;
  ListPos slots = MIN_SLOTS;
  while (slots <= room / 2) slots *= 2;
  return slots;
}

// The most file records a directory block of [0, end) holds.
ListPos largest_block(ListPos end) {
  ListPos most = 0;
  for (ListPos from = 0; from < end;) {
    ListPos next = dos_list_find(from + 1, end - from - 1, DIRECTORY_RECORD);
    if (next == LIST_NOWHERE) next = end;
    const ListPos files = count_stored_records(from, next, FILE_RECORD);
    if (files > most) most = files;
    from = next;
  }
  return most;
}

// The records of `type` in [from, to) into the `slots` slots of `table`.
void fill_table(IndexEntry* table, ListPos slots, ListPos from, ListPos to, char type) {
  const ListPos mask = slots - 1;
  for (ListPos slot = 0; slot < slots; slot++) table[slot] = EMPTY_SLOT;
  for (ListPos at = from; at < to;) {
    at = dos_list_find(at, to - at, type);
    if (at == LIST_NOWHERE) return;
    ListPos text = at + 1;
    uint32_t hash = 0;
    for (char c; text < to && !type_byte(c = dos_list_get(text)); text++) hash = hash_add(hash, c);
    ListPos slot = hash & mask;
    while (table[slot] != EMPTY_SLOT) slot = (slot + 1) & mask;
    table[slot] = at;
    at = text;
  }
}

// find_stored_record through a table of the records of [.., to): the position of
// the first record whose text is the whole of `text`, or LIST_NOWHERE.
ListPos find_indexed(const IndexEntry* table, ListPos slots, ListPos to, const char* text, size_t length) {
  const ListPos mask = slots - 1;
  uint32_t hash = 0;
  for (size_t i = 0; i < length; i++) hash = hash_add(hash, text[i]);
  for (ListPos slot = hash & mask; table[slot] != EMPTY_SLOT; slot = (slot + 1) & mask) {
    const ListPos at = table[slot];
    if (whole_record_at(at, to, text, length)) return at + 1;
  }
  return LIST_NOWHERE;
}

// The record find_stored_record(from, to, ...) gives, through `table` when it has
// slots and the name suits it.
ListPos find_name(const IndexEntry* table, ListPos slots, ListPos from, ListPos to, char type, const char* text,
                  size_t length) {
  if (slots != 0 && indexable(text, length)) return find_indexed(table, slots, to, text, length);
  return find_stored_record(from, to, type, text, length);
}

// The file table of the block the cursor spans, when the index is held and
// has room for it; else none, and its files are sought by the scan.
void index_block() {
  state.block_slots = 0;
  if (state.list_index == nullptr) return;
  const ListPos records = count_stored_records(state.block_start, state.block_end, FILE_RECORD);
  const ListPos slots = slots_for(records, state.index_entries - state.directory_slots);
  if (slots == 0) return;
  fill_table(state.list_index + state.directory_slots, slots, state.block_start, state.block_end, FILE_RECORD);
  state.block_slots = slots;
}

// ---------------------------------------------------------------- the other PC's selection

// A directory that the other PC did not select is not in its list for that
// reason alone; without carried lists every directory may be.
bool other_pc_selects_directory(const Record& directory) {
  if (state.carried_selection == 0) return true;
  return drive_selected_by(state.carried, directory.text[0]) &&
         directory_selected_by(state.carried, directory.text, directory.host_path);
}

bool other_pc_selects_file(const Record& file) {
  return state.carried_selection == 0 ||
         file_selected_by(state.carried, state.compare_path, file.text, file.host_path, file.host_name);
}

// ---------------------------------------------------------------- records

// A line that passes over a directory ("<path> <-- <why> on other PC
// (<reason>). Skipped.", without the brackets when there is no reason),
// and below it the directory's host path when a folder on its way is shown
// under an alias, as the dialogue's Host name line gives a file's, so that
// the user finds it on the host.
// The walk hands the sink a directory as its current one.
void pass_over_directory(const char* path, const char* why, const char* reason = nullptr) {
  if (state.surveying) return;
  const bool said = reason != nullptr && reason[0] != 0;
  dos_printf("%s <-- %s on other PC%s%s%s. Skipped.\n", path, why, said ? " (" : "", said ? reason : "", said ? ")" : "");
  if constexpr (DOS_HOST_NAMES) {
    char host_path[DOS_HOST_NAME_SIZE];
    if (dos_host_name("", host_path, sizeof host_path) == 1) dos_printf("\tHost name: %s\n", host_path);
  }
}

// Sets state.twins to the other PC's blocks that stand for the directory:
// the block of its own path's record (up to the next directory record's
// 'd' or the stream's end `end`), else the blocks of the forms its path
// takes on the other PC's system (find_twins).  A path too long to be kept
// for its files' test has none.  False, having said why, when there is
// none to compare with: a folder the other PC left out (or one below it)
// is told as such before any other form is sought, any other as not found.
bool find_directory_blocks(const Record& directory, size_t length, ListPos end) {
  const char* path = directory.text;
  state.twin_count = 0;
  state.twins_beyond = 0;
  ListPos match = LIST_NOWHERE;
  if (length < sizeof state.compare_path)
    match = find_name(state.list_index, state.directory_slots, 0, end, DIRECTORY_RECORD, path, length);
  if (match != LIST_NOWHERE) {
    state.twins[0] = stored_block_at(match, end);
    state.twin_count = 1;
    return true;
  }
  const char* reason = left_out_on_other_pc(path);
  if (reason != nullptr) {
    pass_over_directory(path, "Left out", reason);
    return false;
  }
  if (length < sizeof state.compare_path) find_twins(directory, end);
  if (state.twin_count == 0) pass_over_directory(path, "Not found");
  return state.twin_count != 0;
}

// Sets the comparison cursor to the first of the directory's blocks in the
// other PC's list (find_directory_blocks).  A directory the other PC did
// not select is passed over as such; a path too long to be kept for its
// files' test counts as not found.
void compare_directory(const Record& directory) {
  const char* path = directory.text;
  if (!state.surveying) show_status(path);
  const size_t length = strlen(path);
  const ListPos end = state.list_index != nullptr ? state.index_stream_end : stream_end();
  state.directory_found = 0;
  if (!other_pc_selects_directory(directory)) {
    pass_over_directory(path, "Not selected");
    return;
  }
  state.short_names_told = 0;
  if (!find_directory_blocks(directory, length, end)) return;
  memcpy(state.compare_path, path, length + 1);
  state.directory_found = 1;
  state.block_start = state.twins[0].start;
  state.block_end = state.twins[0].end;
  index_block();
}

// An absent file that the other PC selected too is offered for deletion;
// the survey only counts it, and counts the files it compares.
SinkReply compare_file(const Record& file) {
  if (state.directory_found == 0 || !other_pc_selects_file(file)) return SINK_GO_ON;
  if (state.surveying) state.survey_compared++;
  if (stored_on_other_pc(file)) return SINK_GO_ON;
  if (!state.surveying) return offer_delete(file);
  state.survey_absent++;
  return SINK_GO_ON;
}

}  // namespace

// A file counts as present when a file record of the directory block holds
// its whole name, or when it is held there across systems.
bool stored_on_other_pc(const Record& file) {
  const ListPos from = state.block_start;
  const ListPos to = state.block_end;
  if (to > dos_list_room() || from > to) return true;  // no cursor of this list
  const IndexEntry* table = state.list_index + state.directory_slots;
  if (find_name(table, state.block_slots, from, to, FILE_RECORD, file.text, strlen(file.text)) != LIST_NOWHERE)
    return true;
  return held_across_systems(file);
}

// ---------------------------------------------------------------- begin_comparison

void begin_comparison() {
  end_comparison();
  tell_comparison_limits();
  const ListPos end = stream_end();
  const ListPos directories = slots_for(count_stored_records(0, end, DIRECTORY_RECORD), DOS_INDEX_ENTRIES_MAX / 2);
  ListPos files = slots_for(largest_block(end), DOS_INDEX_ENTRIES_MAX - directories);
  if (files == 0) files = slots_in(DOS_INDEX_ENTRIES_MAX - directories);
  state.list_index = dos_index_alloc(directories + files);
  if (state.list_index == nullptr) return;
  state.index_stream_end = end;
  state.index_entries = directories + files;
  state.directory_slots = directories;
  if (directories != 0) fill_table(state.list_index, directories, 0, end, DIRECTORY_RECORD);
}

void end_comparison() {
  dos_index_free(state.list_index);
  state.list_index = nullptr;
  state.index_entries = 0;
  state.directory_slots = 0;
  state.block_slots = 0;
}

// ---------------------------------------------------------------- compare_record

SinkReply compare_record(const Record& record) {
  poll_escape();
  if (record.type == FILE_RECORD) return compare_file(record);
  if (record.type == DIRECTORY_RECORD)
    compare_directory(record);
  else if (!state.surveying)
    name_left_out(record);
  return SINK_GO_ON;
}

// ---------------------------------------------------------------- the survey

void begin_survey() {
  state.surveying = 1;
  state.survey_compared = 0;
  state.survey_absent = 0;
  state.offered = 0;
  state.deleted = 0;
  state.moved = 0;
  state.marked = 0;
}

// A list that lacks more than half of the files compared here, and more
// than SURVEY_QUIET_ABSENT of them, is most likely not the one the user
// meant to bring (an old one, another PC's, an empty one).
bool end_survey() {
  state.surveying = 0;
  const unsigned absent = state.survey_absent;
  const unsigned compared = state.survey_compared;
  if (absent <= SURVEY_QUIET_ABSENT || absent <= compared / 2) return true;
  dos_printf("\nThe other PC's list lacks %u of the %u files compared here:\n\tis it the list you meant to bring?"
             " Go on ? (y=yes, else no): ",
             absent, compared);
  if (read_answer() == 'y') {
    dos_printf(" --> Going on.\n");
    return true;
  }
  dos_printf(" --> Nothing is offered: pass 1 ends here.\n");
  return false;
}

void tell_offers() {
  if (state.offered == 0) return;
  const unsigned counts[] = {state.moved, state.deleted, state.marked,
                             state.offered - state.moved - state.deleted - state.marked};
  const char* const words[] = {"moved to the trash", "deleted", "marked as updated", "kept"};
  dos_printf("\nPass 1: %u file%s offered", static_cast<unsigned>(state.offered), state.offered == 1 ? "" : "s");
  const char* between = ": ";
  for (size_t i = 0; i < sizeof counts / sizeof counts[0]; i++) {
    if (counts[i] == 0) continue;
    dos_printf("%s%u %s", between, counts[i], words[i]);
    between = ", ";
  }
  dos_printf(".\n");
}

// ---------------------------------------------------------------- the dialogue

namespace {

// An answer of the dialogue: only the lower-case y is a yes, and the
// lower-case s a no that gives up the rest of the directory too; every
// other key, the upper-case Y, Enter, ESC and the end of input included,
// is a no.  A console that failed ends the run (read_answer).  A class of
// its own, so that no answer is taken for a bool, which would read an s as
// a yes.
enum class Answer : unsigned char { NO, YES, SKIP };

Answer ask(const char* prompt) {
  dos_printf("%s", prompt);
  const int key = read_answer();
  return key == 'y' ? Answer::YES : key == 's' ? Answer::SKIP : Answer::NO;
}

// After an s: no more questions in this directory.
SinkReply skip_rest() {
  dos_printf("\n\tRest of directory skipped.\n\n");
  return SINK_SKIP_REST_OF_DIRECTORY;
}

// Younger than the program file by the packed date and time words, which
// compare as the calendar does.
bool younger_than_program(uint16_t date, uint16_t time) {
  if (date != state.stamp_date) return date > state.stamp_date;
  return time > state.stamp_time;
}

uint16_t description_flags(const DosFind& found) {
  uint16_t flags = DESCRIBE_NORMAL;
  if (found.attrib & DOS_ARCHIVE) flags |= DESCRIBE_UPDATED;
  if (found.attrib & DOS_HIDDEN) flags |= DESCRIBE_HIDDEN;
  if (found.attrib & DOS_READ_ONLY) flags |= DESCRIBE_READ_ONLY;
  if (found.attrib & DOS_SYSTEM) flags |= DESCRIBE_SYSTEM;
  if (younger_than_program(found.date, found.time)) flags |= DESCRIBE_YOUNGER;
  return flags;
}

// Asks whether to give up the rest of the current directory.
SinkReply ask_skip() {
  const Answer skip = ask("\n\tSkip rest of directory ? (y=yes, else no): ");
  if (skip == Answer::SKIP) return skip_rest();
  dos_printf("\n\n");
  return skip == Answer::YES ? SINK_SKIP_REST_OF_DIRECTORY : SINK_GO_ON;
}

// Why a change of the file was refused: it is a link, which is never
// changed (a change could reach what it leads to), the file was changed
// meanwhile (gone, replaced, written to), or the host did not allow it.
const char* refusal(int status) {
  if (DOS_TELLS_LINKS && status == DOS_ENTRY_IS_LINK) return "it is a link";
  return status == DOS_ENTRY_CHANGED ? "changed since it was shown" : "no access rights";
}

SinkReply keep_file(const char* name, uint8_t attrib);

// An s at a question whether to delete: the file stays, unmarked, and so
// does the rest of the directory.
SinkReply keep_and_skip() {
  dos_printf(" *** NOT deleted ***");
  return skip_rest();
}

// A yes that failed (`status`): the user hears why, and the skip question follows.
SinkReply not_deleted(int status) {
  dos_printf("\n\t *** NOT deleted (%s) ***\n", refusal(status));
  return ask_skip();
}

// After a yes, where the host has a trash, the file moves there as it is,
// read-only and all; where no trash can take it, the user says whether it
// goes for good, and a no keeps it.  Elsewhere the file is deleted; a
// read-only one loses that attribute first, its other attributes kept
// (whether that works is not looked at: the delete tells).  A file that
// stays gets its read-only attribute back.
SinkReply delete_file(const char* name, uint8_t attrib) {
  if constexpr (DOS_HAS_TRASH) {
    const int moved = dos_trash(name);
    if (moved == 0) {
      dos_printf(" --> Moved to the trash.\n");
      state.moved++;
      return SINK_GO_ON;
    }
    if (moved != DOS_NO_TRASH) return not_deleted(moved);
    const Answer for_good = ask("\n\tNo trash can take this file: delete it for good ? (y=yes, else no): ");
    if (for_good == Answer::NO) return keep_file(name, attrib);
    if (for_good == Answer::SKIP) return keep_and_skip();
  }
  const bool made_writable = (attrib & DOS_READ_ONLY) && dos_make_writable(name) == 0;
  const int status = dos_delete(name);
  if (status == 0) {
    dos_printf(" --> Deleted.\n");
    state.deleted++;
    return SINK_GO_ON;
  }
  if (made_writable) dos_set_attributes(name, attrib);
  return not_deleted(status);
}

// A kept file may be marked as updated, so that the user's copying takes it
// to the other PC; hidden, system and read-only stay as they were.  When the
// mark cannot be set, the user hears so and is asked the skip question.
SinkReply keep_file(const char* name, uint8_t attrib) {
  dos_printf(" *** NOT deleted ***\n");
  if (attrib & DOS_ARCHIVE) return SINK_GO_ON;
  const Answer mark = ask("\tMark file as 'Updated' ? (y=yes, else no): ");
  if (mark == Answer::SKIP) return skip_rest();
  if (mark == Answer::YES) {
    const int status = dos_set_attributes(name, static_cast<uint8_t>(attrib | DOS_ARCHIVE));
    if (status == 0) {
      dos_printf(" --> Marked.\n");
      state.marked++;
      return SINK_GO_ON;
    }
    dos_printf("\n\t *** NOT marked (%s) ***\n", refusal(status));
  }
  return ask_skip();
}

}  // namespace

// ---------------------------------------------------------------- offer_delete

SinkReply offer_delete(const Record& file) {
  const char* name = file.text;
  // The name must address exactly the entry the walk showed; a name holding
  // wildcards would be read as a pattern and could reach another file.
  if (strpbrk(name, "*?") != nullptr) return SINK_GO_ON;
  DosFind found;
  if (dos_find_first(name, DOS_EVERY_ENTRY, &found) != 0) return SINK_GO_ON;  // gone since the walk listed it
  dos_find_close(&found);
  if (strncmp(found.name, name, sizeof found.name) != 0) return SINK_GO_ON;
  // The program file and its temporary copy are never offered: deleting
  // either would lose the program and the list it carries.
  if (dos_is_program_file(name) != 0) return SINK_GO_ON;
  char host_name[DOS_HOST_NAME_SIZE];
  // The record's host name tells which of the entries under a shared name this is.
  const int told = dos_host_name(name, host_name, sizeof host_name, file.host_name);
  // Nothing can be changed through a name that stands for other entries
  // too: such an entry is named, never offered.
  if (DOS_HOST_NAMES && told == DOS_HOST_NAME_SHARED) {
    dos_printf("\n\t%s <-- Shares its DOS name with another entry here, so it is never deleted or marked:"
               " rename one of them on the host.\n\t\tHost name: %s\n", name, host_name);
    return SINK_GO_ON;
  }
  const bool name_the_host_file = told == 1;
  dos_printf("\n\t%s <-- DOS reports that this file is...", name);
  describe_attributes(description_flags(found));
  if (name_the_host_file) dos_printf("\n\t\tHost name: %s", host_name);
  dos_question_about(name);  // shown again with its questions after a stop
  state.offered++;
  const Answer answer = ask("\n\tDelete it ? (y=yes, else no): ");
  if (answer == Answer::YES) return delete_file(name, found.attrib);
  if (answer == Answer::NO) return keep_file(name, found.attrib);
  return keep_and_skip();
}

// ---------------------------------------------------------------- describe_attributes

void describe_attributes(uint16_t flags) {
  if (flags == DESCRIBE_NORMAL) dos_printf("\n\t\tNormal (neither changed, nor hidden, etc.)");
  if (flags & DESCRIBE_UPDATED) dos_printf("\n\t\tUpdated or new");
  if (flags & DESCRIBE_HIDDEN) dos_printf("\n\t\tHidden");
  if (flags & DESCRIBE_READ_ONLY) dos_printf("\n\t\tRead-only");
  if (flags & DESCRIBE_SYSTEM) dos_printf("\n\t\tSystem");
  if (flags & DESCRIBE_YOUNGER) dos_printf("\n\t\tYounger than TWINLST.EXE");
}
