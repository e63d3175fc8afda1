// The selection and the identity that travel with the list: the save
// stores this run's include and exclude lists and this PC's identity in the
// list area, behind the zero that ends the record stream, and the next run
// reads them back before pass 2 overwrites the area.  A file absent from the
// other PC's list is only known to be absent there when that PC selected
// it; a list that this PC saved itself tells nothing of the other PC.
//
// Behind the stream's ending zero, each block only when it is stored:
//   the selection: the tag 'S' 'E' 'L' 1; the include list, each entry as
//   its directory pattern, a zero, its file pattern, a zero, the list ended
//   by an empty directory pattern (a zero); the exclude list, in the same
//   form.  Left out only when it selects everything and excludes nothing,
//   which reads as no selection;
//   the identity: the tag 'P' 'C' 'I' 1 and 8 bytes, each 0x80 and seven
//   bits of the PC's digest (56 bits, low bits first; no byte of them is a
//   zero or a character of the marker).  Left out when the PC has none.
// Then the tagged blocks of namelist/blocks.h, each only when it has
// something to say: the system that saved the list (SYS,
// namelist/system_block.cc; always), the bases of its long names (LNB,
// namelist/long_names.cc), the folders this PC left out (OUT,
// namelist/left_out.cc), this PC's machine and drives (PCM,
// namelist/machine.cc).
// Zeros follow.  A build that knows only the selection reads it as before
// and stops behind it.  The marker's six bytes occur nowhere behind the
// marker: a pattern holding them is stored with MARKER_ESCAPE for the 'N'.
// A program file as built, or saved without the blocks, holds zeros there.
// The blocks came in with the program file and may hold anything: what does
// not read as lists the command line could have built counts as absent, and
// nothing is read outside the area.
#include <cstring>

#include "namelist/blocks.h"
#include "namelist/left_out.h"
#include "namelist/machine.h"
#include "namelist/namelist.h"
#include "platform/services.h"
#include "run/state.h"

namespace {

constexpr char SELECTION_TAG[] = {'S', 'E', 'L', 1};  // begins the stored lists
constexpr unsigned TAG_LENGTH = sizeof SELECTION_TAG;
constexpr char IDENTITY_TAG[] = {'P', 'C', 'I', 1};  // begins the stored identity
constexpr unsigned IDENTITY_LENGTH = 8;              // bytes of the stored identity behind its tag

// The identity as it is stored: seven bits of the digest in each byte, low
// bits first, the top bit set.  Bit by bit over two 32-bit halves, as the
// DOS build has no 64-bit shift.
void identity_bytes(uint64_t identity, char* out) {
  const uint32_t half[2] = {static_cast<uint32_t>(identity), static_cast<uint32_t>(identity / 0x100000000ull)};
  for (unsigned i = 0; i < IDENTITY_LENGTH; i++) {
    unsigned byte = 0x80;
    for (unsigned b = 0; b < 7; b++) {
      const unsigned bit = 7 * i + b;
      byte |= ((half[bit / 32] >> (bit % 32)) & 1) << b;
    }
    out[i] = static_cast<char>(byte);
  }
}

// The include list holds the entry of everything and nothing is excluded:
// stored or not, the lists read the same.
bool selects_everything() {
  const PatternList& include = state.selection.include;
  if (state.selection.exclude.dirs[0][0] != 0) return false;
  for (int n = 0; n < LIST_SLOTS && include.dirs[n][0] != 0; n++)
    if (std::strcmp(include.dirs[n], "?:*\\") == 0 && std::strcmp(include.files[n], "*.*") == 0) return true;
  return false;
}

// A byte the command line can put into a pattern: no lower-case letter (the
// patterns are upper-cased) and no control byte (the listing prints them).
bool pattern_byte(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u >= 0x20 && u != 0x7F && !(u >= 'a' && u <= 'z');
}

bool pattern_bytes(const char* text, size_t length) {
  for (size_t i = 0; i < length; i++)
    if (!pattern_byte(text[i])) return false;
  return true;
}

// An entry as the command line builds it: a directory pattern of a drive
// character, a colon and a path ending in a backslash, and a file pattern
// without a backslash, each of 1 to 63 characters.
bool valid_entry(const char* dir, size_t dir_length, const char* file, size_t file_length) {
  return dir_length >= 3 && dir_length < SLOT_SIZE && dir[1] == ':' && dir[dir_length - 1] == '\\' &&
         pattern_bytes(dir, dir_length) && file_length >= 1 && file_length < SLOT_SIZE &&
         std::memchr(file, '\\', file_length) == nullptr && pattern_bytes(file, file_length);
}

// ---------------------------------------------------------------- reading

// Where the reading stands in the list; it never passes `end`.
struct Reader {
  ListPos at;   // next byte to read
  ListPos end;  // the list's end
};

// Reads one zero-terminated text of at most SLOT_SIZE - 1 characters into
// `slot`, the marker's escaped 'N' read back; its length, or -1 when no zero
// ends it in time.
int read_text(Reader& r, char* slot) {
  if (r.at >= r.end) return -1;
  const ListPos room = r.end - r.at;
  const ListPos zero = dos_list_find(r.at, room < SLOT_SIZE ? room : SLOT_SIZE, 0);
  if (zero == LIST_NOWHERE) return -1;
  const int length = static_cast<int>(zero - r.at);
  dos_list_read(r.at, slot, static_cast<uint16_t>(length + 1));
  r.at = zero + 1;
  unescape_marker(slot, length);
  return length;
}

// Reads one list into the slots; the number of entries, or -1 when it does
// not read as a list (a bad entry, more than LIST_SLOTS, the area's end).
int read_list(Reader& r, PatternList& list) {
  for (int n = 0;; n++) {
    char dir[SLOT_SIZE];
    const int dir_length = read_text(r, dir);
    if (dir_length < 0) return -1;
    if (dir_length == 0) return n;  // the empty pattern that ends the list
    if (n == LIST_SLOTS) return -1;
    const int file_length = read_text(r, list.files[n]);
    if (file_length < 0 || !valid_entry(dir, static_cast<size_t>(dir_length), list.files[n],
                                        static_cast<size_t>(file_length)))
      return -1;
    std::memcpy(list.dirs[n], dir, static_cast<size_t>(dir_length) + 1);
  }
}

// Reads the tagged blocks from `at` on (blocks.h), each known one by its
// own reader, until the bytes are no block or a block is malformed.
void read_blocks(ListPos at, ListPos end) {
  for (BlockReader r = {at, end}; block_tag_at(r);) {
    const ListPos block = r.at;
    const int texts = pass_over_block(r);
    if (texts < 0) return;
    if (dos_list_equal(block, SYSTEM_TAG, BLOCK_TAG_LENGTH) && !read_system_block(block, texts)) return;
    if (dos_list_equal(block, LONG_NAMES_TAG, BLOCK_TAG_LENGTH) && !read_long_names_block(block, texts)) return;
    if (dos_list_equal(block, LEFT_OUT_TAG, BLOCK_TAG_LENGTH) && !read_left_out_block(block, texts)) return;
    if (dos_list_equal(block, MACHINE_TAG, BLOCK_TAG_LENGTH) && !read_machine_block(block, texts)) return;
  }
}

void clear_carried() {
  state.carried_selection = 0;
  std::memset(&state.carried, 0, sizeof state.carried);
  state.carried_left_out = 0;
}

// ---------------------------------------------------------------- storing

// The length of a slot's pattern; SLOT_SIZE when no zero ends it.
size_t slot_length(const char* slot) {
  size_t length = 0;
  while (length < SLOT_SIZE && slot[length] != 0) length++;
  return length;
}

// Where the storing stands; `fits` turns false once a byte would not find
// room in the area, `readable` once an entry would not read back.
struct Writer {
  ListPos at;     // next list position to write
  bool fits;      // everything so far was written
  bool readable;  // every entry so far reads back as the command line built it

  // In front of the long names' bases and the folders left out pass 2 kept.
  void put(const char* bytes, size_t length) {
    BlockWriter w = {at, bases_start(), fits};
    put_block_bytes(w, bytes, static_cast<unsigned>(length));
    at = w.at;
    fits = w.fits;
  }
  // A list as read_list reads it: entries, then the empty pattern.
  void put_list(const PatternList& list) {
    for (int n = 0; n < LIST_SLOTS && list.dirs[n][0] != 0; n++) {
      const size_t dir_length = slot_length(list.dirs[n]);
      const size_t file_length = slot_length(list.files[n]);
      if (!valid_entry(list.dirs[n], dir_length, list.files[n], file_length)) readable = false;
      put(list.dirs[n], dir_length + 1);
      put(list.files[n], file_length + 1);
    }
    put("", 1);
  }
};

}  // namespace

// ---------------------------------------------------------------- interface

void read_carried_selection() {
  clear_carried();
  forget_other_system();
  forget_other_bases();
  take_this_system();
  state.list_saved_here = 0;
  state.identity_known = dos_pc_identity(&state.identity) == 0 ? 1 : 0;
  take_machine_identity();
  const ListPos list_end = dos_list_room();
  const ListPos stream_end = dos_list_find(LIST_MARKER_LENGTH, list_end - LIST_MARKER_LENGTH, 0);
  if (stream_end == LIST_NOWHERE) return;
  Reader r = {stream_end + 1, list_end};
  if (r.end - r.at >= TAG_LENGTH && dos_list_equal(r.at, SELECTION_TAG, TAG_LENGTH)) {
    r.at += TAG_LENGTH;
    if (read_list(r, state.carried.include) <= 0 || read_list(r, state.carried.exclude) < 0) {
      clear_carried();
      return;
    }
    state.carried_selection = 1;
  }
  char identity[IDENTITY_LENGTH];
  identity_bytes(state.identity, identity);
  if (r.end - r.at >= TAG_LENGTH + IDENTITY_LENGTH && dos_list_equal(r.at, IDENTITY_TAG, TAG_LENGTH)) {
    if (state.identity_known && dos_list_equal(r.at + TAG_LENGTH, identity, IDENTITY_LENGTH)) state.list_saved_here = 1;
    r.at += TAG_LENGTH + IDENTITY_LENGTH;
  }
  read_blocks(r.at, r.end);  // the tagged blocks behind them
  if (state.machine_block) state.list_saved_here = state.machine_saved_here;  // it decides over the PCI block
}

void store_selection() {
  const ListPos stream_end = state.list_length < LIST_MARKER_LENGTH ? LIST_MARKER_LENGTH : state.list_length;
  state.save_length = stream_end;
  const bool lists = !selects_everything();
  Writer w = {stream_end, true, true};
  w.put("", 1);  // the zero that ends the stream
  if (lists) {
    w.put(SELECTION_TAG, TAG_LENGTH);
    w.put_list(state.selection.include);
    w.put_list(state.selection.exclude);
  }
  if (state.identity_known) {
    char identity[IDENTITY_LENGTH];
    identity_bytes(state.identity, identity);
    w.put(IDENTITY_TAG, TAG_LENGTH);
    w.put(identity, IDENTITY_LENGTH);
  }
  put_system_block(w.at, w.fits);
  put_long_names_block(w.at, w.fits);
  put_left_out_block(w.at, w.fits);
  put_machine_block(w.at, w.fits);
  if (!w.readable) {
    dos_printf("\nA name holds a control character: the selection cannot be stored with the list. Cancelled.\n");
    cancel_run();
  }
  if (!w.fits) list_overflow();
  keep_marker_single(stream_end, w.at);
  state.save_length = w.at;
}
