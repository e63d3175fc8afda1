// What /l shows of the carried list, and how full the room of a saved list
// is (namelist/view.h).  The list came in with the carrier and may hold
// anything: every reading stays inside the bytes the list memory holds, and
// a text is cut to its buffer.
#include "namelist/view.h"

#include "namelist/namelist.h"
#include "platform/services.h"
#include "run/state.h"
#include "select/select.h"
#include "walk/walk.h"

namespace {

// ---------------------------------------------------------------- the list's bytes

// The list is read through the list memory's services, by position.

// The position of the zero that ends the carried stream, or the end of the
// memory when none does.
ListPos stream_end() { return stored_stream_end(LIST_MARKER_LENGTH); }

// Reads the text of the record whose type byte stands at `at` into `out`
// (`size` bytes, cut to fit, with its zero); the position of the next
// record's type byte, or `end`.
ListPos read_record(ListPos at, ListPos end, char* out, unsigned size) {
  unsigned length = 0;
  for (at++; at < end && !type_byte_at(at); at++)
    if (length + 1 < size) out[length++] = dos_list_get(at);
  out[length] = 0;
  return at;
}

// ---------------------------------------------------------------- texts

// "s" behind a count of other than one.
const char* plural(ListPos count) { return count == 1 ? "" : "s"; }

// Shows a count and its noun: "1 folder", "2,310 files".
void show_count(ListPos count, const char* noun) {
  char digits[GROUPED_SIZE];
  grouped_text(count, digits);
  dos_printf("%s %s%s", digits, noun, plural(count));
}

const char* system_words() {
  switch (state.other_system) {
    case SYSTEM_DOS: return "DOS";
    case SYSTEM_LINUX: return "Linux";
    case SYSTEM_WINDOWS: return "Windows";
    default: return "unknown (a list of an older build, or none saved yet)";
  }
}

const char* saved_here_words() {
  if (state.identity_unreadable) return "cannot tell (its identity cannot be read)";
  return state.list_saved_here ? "saved it (pass 1 compares nothing with it)" : "did not save it";
}

// The carrier's stamp, the date and time that tell a file younger than it.
void show_stamp() {
  const unsigned date = state.stamp_date, time = state.stamp_time;
  if (date == 0) {
    dos_printf("  Saved at:   unknown (the file's date cannot be read)\n");
    return;
  }
  dos_printf("  Saved at:   %04u-%02u-%02u %02u:%02u:%02u (the file's last write)\n", 1980 + (date >> 9),
             (date >> 5) & 15, date & 31, time >> 11, (time >> 5) & 63, (time & 31) * 2);
}

void show_room(const RoomFill& fill) {
  char used[GROUPED_SIZE], room[GROUPED_SIZE];
  grouped_text(fill.used, used);
  grouped_text(fill.room, room);
  dos_printf("%s of %s bytes", used, room);
}

}  // namespace

// ---------------------------------------------------------------- counts

RecordCounts count_records(ListPos end) {
  if (end > dos_list_room()) end = dos_list_room();
  return {count_stored_records(LIST_MARKER_LENGTH, end, DIRECTORY_RECORD),
          count_stored_records(LIST_MARKER_LENGTH, end, FILE_RECORD)};
}

RoomFill room_fill(ListPos used, ListPos files) {
  // The most the list memory holds on this host; the save stores all of it.
  RoomFill fill = {used, dos_list_room_max(), 0, 0};
  if (fill.room == 0) return fill;
  // used * 100 passes 32 bits only beyond 42 MB: then by the hundredth.
  fill.percent = used <= 0xFFFFFFFFu / 100 ? used * 100 / fill.room : used / (fill.room / 100);
  const ListPos free_bytes = fill.room > used ? fill.room - used : 0;
  // Without a file yet, a file record's most: its type byte and 8.3 name.
  const ListPos per_file = files != 0 ? (used + files - 1) / files : 13;
  fill.more_files = free_bytes / (per_file != 0 ? per_file : 1);
  return fill;
}

void grouped_text(ListPos value, char* out) {
  char digits[GROUPED_SIZE];
  int count = 0;
  do {
    if (count % 4 == 3) digits[count++] = ',';
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (int i = 0; i < count; i++) out[i] = digits[count - 1 - i];
  out[count] = 0;
}

// ---------------------------------------------------------------- the views

void show_list_summary(const char* path) {
  dos_printf("\nThe list in %s:\n", path);
  dos_printf("  Saved on:   %s\n", system_words());
  show_stamp();
  dos_printf("  This PC:    %s\n", saved_here_words());
  const RecordCounts counts = count_records(stream_end());
  dos_printf("  Holds:      ");
  if (counts.folders == 0 && counts.files == 0) {
    dos_printf("no folder and no file (the list is empty)\n");
  } else {
    show_count(counts.folders, "folder");
    dos_printf(", ");
    show_count(counts.files, "file");
    dos_printf("\n");
  }
  const RoomFill fill = room_fill(state.carried_length, counts.files);
  dos_printf("  Room:       ");
  show_room(fill);
  dos_printf(" used (%u%%)\n", fill.percent);
}

void show_list_names(const char* dir_pattern, const char* file_pattern) {
  dos_printf("\nThe names of the list in %s%s:\n", dir_pattern, file_pattern);
  const ListPos end = stream_end();
  RecordCounts shown = {0, 0};
  bool in_folder = false;  // the last directory record matched
  char text[DOS_PATH_SIZE + 1];
  for (ListPos at = LIST_MARKER_LENGTH; at < end;) {
    const char type = dos_list_get(at);
    if (!type_byte_at(at)) {
      at++;
      continue;
    }
    at = read_record(at, end, text, sizeof text);
    if (type == DIRECTORY_RECORD) {
      in_folder = match_pattern(text, dir_pattern) == 0;
      if (in_folder) dos_printf("%s\n", text);
      shown.folders += in_folder ? 1 : 0;
    } else if (in_folder && match_pattern(text, file_pattern) == 0) {
      dos_printf("\t%s\n", text);
      shown.files++;
    }
  }
  if (shown.folders == 0) {
    dos_printf("No folder of the list matches %s.\n", dir_pattern);
    return;
  }
  show_count(shown.files, "file");
  dos_printf(" in ");
  show_count(shown.folders, "folder");
  dos_printf(".\n");
}

void tell_list_fill() {
  const RoomFill fill = room_fill(state.save_length, count_records(state.list_length).files);
  if (fill.percent <= FILL_WARNING) return;
  char used[GROUPED_SIZE], room[GROUPED_SIZE], more[GROUPED_SIZE];
  grouped_text(fill.used, used);
  grouped_text(fill.room, room);
  grouped_text(fill.more_files, more);
  char percent[GROUPED_SIZE];
  grouped_text(fill.percent, percent);
  const char* const pieces[] = {"twinlst: the list fills ", percent, "% of its room (", used, " of ", room,
                                " bytes): about ", more, " more files fit"};
  write_error_line(pieces, sizeof pieces / sizeof pieces[0]);
}
