// The record sink of pass 1: this PC's directories and files against the
// list brought from the other PC, and the deletion dialogue for each file
// that is absent there.
//
// The stored list came in with the program file and may hold anything: every
// search here stays inside the LIST_AREA_SIZE bytes of the area, whether or
// not they hold the zero that ends the stream, and nothing writes into it.
#include <cstring>

#include "driver/state.h"
#include "namelist/namelist.h"
#include "platform/dos.h"
#include "walk/walk.h"

namespace {

constexpr int KEY_SIZE = 256;  // search key: 'f', the name, its zero

// ---------------------------------------------------------------- bounded search

// First occurrence of the `length` bytes of `key` in [from, to), or nullptr.
const char* find_text(const char* from, const char* to, const char* key, size_t length) {
  if (length == 0 || to < from || static_cast<size_t>(to - from) < length) return nullptr;
  const char* last = to - length;  // the last place a match can begin
  for (const char* at = from; at <= last; at++) {
    at = static_cast<const char*>(memchr(at, key[0], static_cast<size_t>(last - at) + 1));
    if (at == nullptr) return nullptr;
    if (memcmp(at, key, length) == 0) return at;
  }
  return nullptr;
}

// The zero that ends the stored stream, or the end of the area when an area
// crafted by hand holds no zero.
const char* stream_end() {
  const char* end = static_cast<const char*>(memchr(list_area.bytes, 0, LIST_AREA_SIZE));
  return end != nullptr ? end : list_area.bytes + LIST_AREA_SIZE;
}

// ---------------------------------------------------------------- records

// Sets the comparison cursor to the first stored path that begins with
// `path`: the directory's own record, or the leading part of a deeper one.
void compare_directory(const char* path) {
  show_status(path);
  const char* end = stream_end();
  const char* match = find_text(list_area.bytes, end, path, strlen(path));
  if (match == nullptr) {
    state.directory_found = 0;
    dos_printf("%s <-- Not found on other PC. Skipped.\n", path);
    return;
  }
  // The block runs from the matched path to the next directory record's 'd'
  // or the stream's end; the scan starts at the match itself.
  const char* block_end = match;
  while (block_end < end && *block_end != 'd') block_end++;
  state.directory_found = 1;
  state.block_start = match;
  state.block_end = block_end;
}

// A file counts as present when some file record of the directory block
// begins with its name; an absent one is offered for deletion.
void compare_file(const char* name) {
  if (state.directory_found == 0) return;
  char key[KEY_SIZE];
  size_t length = strlen(name);
  // A directory search gives at most 12 characters; a name that would not
  // fit the key cannot be compared and is never offered.
  if (length + 2 > sizeof key) return;
  key[0] = 'f';
  memcpy(key + 1, name, length + 1);
  const char* area_end = list_area.bytes + LIST_AREA_SIZE;
  const char* from = state.block_start;
  const char* to = state.block_end;
  if (from < list_area.bytes || to > area_end || from > to) return;  // no cursor of this area
  if (find_text(from, to, key, length + 1) == nullptr) offer_delete(name);
}

}  // namespace

// ---------------------------------------------------------------- compare_record

void compare_record(char type, const char* text) {
  poll_escape();
  if (type == 'd')
    compare_directory(text);
  else
    compare_file(text);
}

// ---------------------------------------------------------------- the dialogue

namespace {

// Only the lower-case y answers yes inside the dialogue; every other key,
// the upper-case Y, Enter, ESC and the end of input included, is a no.
bool ask(const char* prompt) {
  dos_printf("%s", prompt);
  return dos_read_key_echo() == 'y';
}

// Younger than the program file by the packed date and time words, which
// compare as the calendar does.
bool younger_than_program(uint16_t date, uint16_t time) {
  if (date != state.stamp_date) return date > state.stamp_date;
  return time > state.stamp_time;
}

uint16_t description_flags(const DosFind& found) {
  uint16_t flags = 1;
  if (found.attrib & DOS_ARCHIVE) flags |= 2;
  if (found.attrib & DOS_HIDDEN) flags |= 4;
  if (found.attrib & DOS_READ_ONLY) flags |= 8;
  if (found.attrib & DOS_SYSTEM) flags |= 16;
  if (younger_than_program(found.date, found.time)) flags |= 32;
  return flags;
}

// Asks whether to give up the rest of the current directory.
void ask_skip() {
  if (ask("\n\tSkip rest of directory ? (y=yes, else no): ")) state.skip_rest_of_directory = 1;
  dos_printf("\n\n");
}

// The file is deleted after a yes; a read-only one loses that attribute
// first, its other attributes kept (whether that works is not looked at:
// the delete tells).
void delete_file(const char* name, uint8_t attrib) {
  if (attrib & DOS_READ_ONLY) dos_make_writable(name);
  if (dos_delete(name) == 0) {
    dos_printf(" --> Deleted.\n");
    return;
  }
  dos_printf("\n\t *** NOT deleted (no access rights) ***\n");
  ask_skip();
}

// A kept file may be marked as updated, so that the user's copying takes it
// to the other PC; hidden, system and read-only stay as they were.
void keep_file(const char* name, uint8_t attrib) {
  dos_printf(" *** NOT deleted ***\n");
  if (attrib & DOS_ARCHIVE) return;
  if (ask("\tMark file as 'Updated' ? (y=yes, else no): ")) {
    dos_set_attributes(name, static_cast<uint8_t>(attrib | DOS_ARCHIVE));
    dos_printf(" --> Marked.\n");
    return;
  }
  ask_skip();
}

}  // namespace

// ---------------------------------------------------------------- offer_delete

namespace {

// Room for a host name as the dialogue shows it: 255 bytes, each escaped
// as four at most, and the zero.
constexpr int HOST_NAME_SIZE = 4 * 255 + 1;

}  // namespace

void offer_delete(const char* name) {
  // The name must address exactly the entry the walk showed; a name holding
  // wildcards would be read as a pattern and could reach another file.
  if (strpbrk(name, "*?") != nullptr) return;
  DosFind found;
  if (dos_find_first(name, 0xFFFF, &found) != 0) return;  // gone since the walk listed it
  dos_find_close(&found);
  if (strncmp(found.name, name, sizeof found.name) != 0) return;
  // The program file and its temporary copy are never offered: deleting
  // either would lose the program and the list it carries.
  if (dos_is_program_file(name) != 0) return;
  char host_name[HOST_NAME_SIZE];
  const bool name_the_host_file = dos_host_name(name, host_name, sizeof host_name) == 1;
  dos_printf("\n\t%s <-- DOS reports that this file is...", name);
  describe_attributes(description_flags(found));
  if (name_the_host_file) dos_printf("\n\t\tHost name: %s", host_name);
  if (ask("\n\tDelete it ? (y=yes, else no): "))
    delete_file(name, found.attrib);
  else
    keep_file(name, found.attrib);
}

// ---------------------------------------------------------------- describe_attributes

void describe_attributes(uint16_t flags) {
  if (flags == 1) dos_printf("\n\t\tNormal (neither changed, nor hidden, etc.)");
  if (flags & 2) dos_printf("\n\t\tUpdated or new");
  if (flags & 4) dos_printf("\n\t\tHidden");
  if (flags & 8) dos_printf("\n\t\tRead-only");
  if (flags & 16) dos_printf("\n\t\tSystem");
  if (flags & 32) dos_printf("\n\t\tYounger than TWINLST.EXE");
}
