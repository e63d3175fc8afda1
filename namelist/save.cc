// Writing the list into the carrier: the carrier is copied block by block
// into a temporary file beside it, the list area replaced on the way by this
// PC's list, and the copy then takes the carrier's place.
//
// While copying, every byte the check covers (all but the area behind the
// marker and the check value) is checked against the value the seal step
// stored behind the area, before the copy may take the carrier's place.  The
// carrier itself is never written: every failure leaves it as it was, and
// takes the temporary file away again unless its message says the new list
// is in it.
//
// The copy is one pass with two callers, each with its own AreaPolicy: the
// save, which replaces the area, and the loading of a list file at start
// (namelist/carrier.cc), which reads it and wants the marker once.
//
// A list longer than the area continues in the extension behind the
// program part (namelist.h, "the list's extension"): the pass tells it by
// the area's XLS block, compares the check value at the program part's
// end, hands the extension's list bytes to the loading and compares its
// own check; the save copies the program part alone and appends the new
// list's extension, when it has one.
//
// Before pass 1 touches anything, check_save tries every step of the save
// that can be tried without writing the list, so that a save bound to fail
// ends the run while the user's deletions would still reach the other PC.
#include <cstring>

#include "namelist/namelist.h"
#include "platform/services.h"
#include "run/state.h"

namespace {

// ---------------------------------------------------------------- what the save holds

// The handles and the buffer of a save, so that every way out can give them
// back before the program ends.
struct SaveResources {
  int carrier;          // handle of the carrier, -1 when not open
  int temporary;        // handle of the temporary file, -1 when not open
  bool temporary_made;  // the temporary file is ours, to be removed on a failure
  uint8_t* buffer;      // the copy buffer, nullptr when not held
  uint16_t size;        // bytes the copy buffer holds
  uint32_t length;      // bytes of the carrier, the copy's size
};

enum class Phase { seeking, taking, copying_rest, extension };

// Where the copy stands; it runs on across block boundaries.
struct CopyState {
  const AreaPolicy* policy;  // what the pass does with the area, as its caller chose
  Phase phase;               // seeking the marker, taking the area, copying the rest, passing the extension
  unsigned matched;          // marker bytes matched so far while seeking (marker_step)
  unsigned area_index;       // next area byte to take
  uint16_t check;            // check accumulator over the bytes the check covers, in file order
  uint8_t markers;           // markers found so far: 0, 1, or 2 for more
  uint32_t at;               // file offset of the block passing through
  uint32_t program_end;      // file offset behind the program part: where its extension begins, else past any offset
  uint8_t head[EXTENSION_HEAD_BYTES];  // the file's area bytes behind the marker, where an XLS block would stand
  ExtensionLayout carried;   // the file's extension, as its XLS block tells it (length 0: none)
  uint16_t program_check;    // the check at the program part's end
  uint16_t extension_check;  // the extension's own check so far
  uint32_t extension_at;     // bytes of the extension passed
  ExtensionLayout fresh;     // the list the save writes, taken once at the start (length 0: no extension)
  char fresh_head[EXTENSION_HEADER_MAX];  // its XLS block
  uint8_t closing[EXTENSION_CLOSING];     // the bytes that close the new copy's check
  uint32_t copy_length;      // bytes of the new copy: the program part and the new extension
};

// The save's working record stands apart from `state`: only this file's
// procedures touch it, only while a pass runs, and every way out of them (a
// return or give_up) leaves nothing held; nothing of it lives from one call
// to the next.  It is static rather than on the stack so that give_up
// reaches it from any depth and the path stays off the small DOS stack; a
// handle of -1 says "not open", which an all-zero record could not.
SaveResources held = {-1, -1, false, nullptr, 0, 0};
CopyState copy;
char temporary_path[DOS_PATH_SIZE];

// The choices that only the loading of a list file makes: never where the
// host names none, so that the DOS program leaves out their code and texts.
bool one_marker() { return DOS_LIST_FILES && copy.policy->one_marker; }
const char* named_as() { return DOS_LIST_FILES ? copy.policy->named_as : nullptr; }

// ---------------------------------------------------------------- ways out

// Closes what is open, frees the buffer, removes the temporary file made
// (unless the caller has disowned it) and ends the run with exit code 2;
// the caller has printed the message.
[[noreturn]] void give_up() {
  if (held.carrier >= 0) dos_close(held.carrier);
  if (held.temporary >= 0) dos_close(held.temporary);
  if (held.temporary_made) dos_delete(temporary_path);
  dos_remove_at_signal(nullptr);
  if (held.buffer != nullptr) dos_free(held.buffer);
  held = {-1, -1, false, nullptr, 0, 0};
  dos_exit(2);
}

[[noreturn]] void cannot_read(const char* carrier_path) {
  if (named_as() != nullptr) {
    char reason[80];
    dos_failure_reason(reason, sizeof reason);
    dos_printf("\nCannot read the %s %s (%s). Cancelled.\n", named_as(), carrier_path, reason);
  } else {
    dos_printf("\nCannot read %s. Cancelled.\n", carrier_path);
  }
  give_up();
}

// The copy cannot be made beside the carrier (a read-only medium, a folder
// of programs the user cannot write): where, why, and what the user can do.
[[noreturn]] void cannot_open_temporary() {
  char reason[80];
  dos_failure_reason(reason, sizeof reason);
  const char* list_file_hint = DOS_LIST_FILES ? ", or name a list file in a folder you can write in TWINLST_LIST_FILE" : "";
  dos_printf("\nCannot open temporary buffer file %s (%s). Run with /N2 to compare and delete without saving%s."
             " Cancelled.\n", temporary_path, reason, list_file_hint);
  give_up();
}

[[noreturn]] void cannot_write() {
  dos_printf("\nCannot write to file %s. Cancelled.\n", temporary_path);
  give_up();
}

// The disk has no room for the copy of `bytes`: found by the check before
// pass 1, or by the save before its copy or when the disk filled
// meanwhile; all say it alike.
[[noreturn]] void disk_full(const char* carrier_path, uint32_t bytes) {
  dos_printf("\nCannot save the list: the disk holding %s has no room for its copy (%lu bytes). Cancelled.\n",
             carrier_path, static_cast<unsigned long>(bytes));
  give_up();
}

// The check value stored (or the extension's, its XLS block's) against the
// one computed.
[[noreturn]] void checksum_error(uint16_t stored, uint16_t computed) {
  dos_printf("\n\n\tCHECKSUM ERROR (%x:%x)\n", stored, computed);
  dos_printf("\tSorry, your program copy is corrupt.\n");
  dos_printf("\tPlease re-download (or re-order, respectively).\n");
  give_up();
}

// A file whose marker was found fails a check: the loading says which file.
[[noreturn]] void check_failed(const char* carrier_path, uint16_t stored, uint16_t computed) {
  if (named_as() != nullptr) dos_printf("\nThe %s %s fails its check:", named_as(), carrier_path);
  checksum_error(stored, computed);
}

// ---------------------------------------------------------------- setting up

void open_carrier(const char* carrier_path) {
  held.carrier = dos_open_read(carrier_path);
  if (held.carrier < 0) cannot_read(carrier_path);
}

// A block of `wanted` bytes, or when that much is not free the largest
// free block, its size in *size; nullptr when not even that can be had
// (*size then tells what was asked last).
uint8_t* take_block(uint16_t wanted, uint16_t* size) {
  *size = wanted;
  uint8_t* block = static_cast<uint8_t*>(dos_alloc(wanted));
  if (block != nullptr) return block;
  *size = dos_largest_free();
  // A block of no bytes could not carry a read forward.
  return *size != 0 ? static_cast<uint8_t*>(dos_alloc(*size)) : nullptr;
}

// Whether the file at `path` holds the list area's marker, as every copy of
// a program file does: the copy an earlier save left, a save cut short, or
// one whose message said the new list is in it.  False when it cannot be
// read.
bool holds_marker(const char* path) {
  const int handle = dos_open_read(path);
  if (handle < 0) return false;
  uint16_t size = 0;
  uint8_t* block = take_block(SAVE_BLOCK_SIZE, &size);
  unsigned matched = 0;
  int count = 0;
  while (block != nullptr && matched < LIST_MARKER_LENGTH && (count = dos_read(handle, block, size)) > 0) {
    for (int i = 0; i < count && matched < LIST_MARKER_LENGTH; i++)
      matched = marker_step(matched, static_cast<char>(block[i]));
  }
  if (block != nullptr) dos_free(block);
  dos_close(handle);
  return matched == LIST_MARKER_LENGTH;
}

// Only a copy of a program file is replaced by the temporary file: a file
// of the user's that has its name stops the save, untouched.
void keep_a_file_in_the_way() {
  DosFind found;
  const bool there = dos_find_first(temporary_path, DOS_EVERY_ENTRY, &found, FIND_NAMES) == 0;
  dos_find_close(&found);
  if (!there || holds_marker(temporary_path)) return;
  dos_printf("\nCannot save the list: the file %s is in the way of the save (it is no copy of a program file):"
             " rename or remove it. Cancelled.\n", temporary_path);
  give_up();
}

// The temporary file beside the carrier, with the carrier's permission bits
// from the start (on media that refuse a change of mode later, it could not
// be given them afterwards); a file of that name only when it is a copy of
// a program file.  A signal that ends the run from its making on takes it
// away.
void create_temporary(const char* carrier_path) {
  keep_a_file_in_the_way();
  dos_remove_at_signal(temporary_path);
  held.temporary = dos_create(temporary_path, carrier_path);
  if (held.temporary < 0) {
    dos_remove_at_signal(nullptr);
    cannot_open_temporary();
  }
  held.temporary_made = true;
}

// The buffer holds SAVE_BLOCK_SIZE bytes, or the whole carrier when it is
// smaller; when that much is not free, the largest free block.
void take_buffer(const char* carrier_path) {
  int32_t length = dos_file_length(held.carrier);
  if (length < 0) cannot_read(carrier_path);
  held.length = static_cast<uint32_t>(length);
  uint16_t size = SAVE_BLOCK_SIZE;
  if (length < size) size = static_cast<uint16_t>(length);
  held.buffer = take_block(size, &size);
  if (held.buffer == nullptr) {
    dos_printf("\nSorry, not enough free RAM (need %u Bytes)\n", static_cast<unsigned>(size));
    give_up();
  }
  held.size = size;
}

// The copy begins; `list_length` is the list the save's policy writes
// (LIST_MARKER_LENGTH: an empty one, for a pass that writes nothing).
void start_copy(const AreaPolicy& policy, ListPos list_length) {
  copy = CopyState{};
  copy.policy = &policy;
  copy.phase = Phase::seeking;
  copy.program_end = 0xFFFFFFFF;  // the whole file, unless its XLS block tells an extension
  copy.fresh = lay_out_extension(list_length);
}

// The list the save takes: save_length bytes, at least the stream's, at
// most what the list memory holds.
ListPos saved_length() {
  ListPos length = state.save_length > state.list_length ? state.save_length : state.list_length;
  if (length < LIST_MARKER_LENGTH) length = LIST_MARKER_LENGTH;
  if (length > dos_list_room()) length = dos_list_room();
  return length;
}

// Reads the new list's bytes from `at` on into the buffer, as many as it
// holds up to the list's end; their count.
uint16_t read_fresh_stretch(ListPos at) {
  const ListPos left = copy.fresh.list_length - at;
  const uint16_t count = left < held.size ? static_cast<uint16_t>(left) : held.size;
  dos_list_read(at, held.buffer, count);
  return count;
}

// The new extension's own check and the bytes that close the copy's check,
// which then leaves the carrier's check value standing: the list's bytes
// behind the area and the zeros, read through the buffer.  Its XLS block
// then.
void prepare_extension() {
  ExtensionLayout& fresh = copy.fresh;
  uint16_t own = 0, running = list_area.check;
  for (ListPos at = extension_list_start(fresh); at < fresh.list_length;) {
    const uint16_t count = read_fresh_stretch(at);
    check_add_bytes_twice(&own, &running, held.buffer, count);
    at += count;
  }
  const uint8_t zeros[EXTENSION_ZEROS] = {};
  fresh.check = check_add_bytes(own, zeros, EXTENSION_ZEROS);
  extension_closing_bytes(check_add_bytes(running, zeros, EXTENSION_ZEROS), list_area.check, copy.closing);
  extension_header_text(fresh, copy.fresh_head);
}

// ---------------------------------------------------------------- the copy

// Seeks the marker from `position` on, folding every byte up to and
// including the marker's last into the check.  Returns the position behind
// the marker once it is found (the phase is then taking), else `length`;
// a second marker (sought only under one_marker) ends the search, and
// copy_file refuses the file.
unsigned seek_marker(const uint8_t* block, unsigned position, unsigned length) {
  const uint8_t first = static_cast<uint8_t>(marker_byte(0));
  while (position < length) {
    if (copy.matched == 0) {
      // With nothing matched, only the marker's first byte begins a match:
      // the bytes before the next one go into the check in one stretch.
      unsigned next = position;
      while (next < length && block[next] != first) next++;
      copy.check = check_add_bytes(copy.check, block + position, next - position);
      position = next;
      if (position == length) break;
    }
    const uint8_t byte = block[position++];
    copy.check = check_add(copy.check, byte);
    copy.matched = marker_step(copy.matched, static_cast<char>(byte));
    if (copy.matched < LIST_MARKER_LENGTH) continue;
    if (copy.markers != 0) {
      copy.markers = 2;
      return length;
    }
    copy.markers = 1;
    copy.phase = Phase::taking;
    copy.area_index = LIST_MARKER_LENGTH;
    return position;
  }
  return length;
}

// Behind the area, whose XLS block may tell an extension: the program
// part then ends in front of it.  A block that is not what this build
// writes, or an extension the file cannot hold behind the area, is a
// damaged file; a list the policy cannot make room for ends the run.
// `behind_area` is the file offset behind the check value.
void take_extension_header(const char* carrier_path, uint32_t behind_area) {
  const int found = read_extension_header(copy.head, &copy.carried);
  if (found < 0 || (found > 0 && (copy.carried.length > held.length ||
                                  held.length - copy.carried.length < behind_area)))
    check_failed(carrier_path, list_area.check, copy.check);
  if (found == 0) return;
  copy.program_end = held.length - copy.carried.length;
  if (copy.policy->begin_extension != nullptr && !copy.policy->begin_extension(copy.carried, carrier_path))
    give_up();
}

// Hands the area's bytes from `position` on to the policy, up to the check
// value's end, which the check leaves out, the file's bytes where an XLS
// block would stand kept first.  Behind it the rest is copied, or, under
// one_marker, sought for a second marker.  Returns the position behind the
// bytes it went over.
unsigned take_area(const char* carrier_path, uint8_t* block, unsigned position, unsigned length) {
  unsigned count = length - position;
  if (count > CHECK_GAP_END - copy.area_index) count = CHECK_GAP_END - copy.area_index;
  for (unsigned i = 0; i < count; i++) {
    const unsigned head = copy.area_index + i - LIST_MARKER_LENGTH;
    if (head < EXTENSION_HEAD_BYTES) copy.head[head] = block[position + i];
  }
  copy.policy->take(block + position, copy.area_index, count);
  copy.area_index += count;
  position += count;
  if (copy.area_index != CHECK_GAP_END) return position;
  copy.phase = one_marker() ? Phase::seeking : Phase::copying_rest;
  take_extension_header(carrier_path, copy.at + position);
  return position;
}

// The `count` bytes of the extension at `bytes`: the list's bytes to the
// policy, they and the zeros into the extension's own check, all into the
// file's check.
void pass_extension(const uint8_t* bytes, unsigned count) {
  const ExtensionLayout& carried = copy.carried;
  const uint32_t list_bytes = carried.length - EXTENSION_ZEROS - EXTENSION_CLOSING;
  const uint32_t checked = carried.length - EXTENSION_CLOSING;
  copy.check = check_add_bytes(copy.check, bytes, count);
  for (unsigned i = 0; i < count;) {
    const uint32_t at = copy.extension_at;
    uint32_t run = count - i;
    if (at < list_bytes && run > list_bytes - at) run = list_bytes - at;
    if (at >= list_bytes && at < checked && run > checked - at) run = checked - at;
    if (at < list_bytes && copy.policy->take_extension != nullptr)
      copy.policy->take_extension(bytes + i, extension_list_start(carried) + at, run);
    if (at < checked) copy.extension_check = check_add_bytes(copy.extension_check, bytes + i, run);
    copy.extension_at += run;
    i += run;
  }
}

// Passes one block through the copy; the bytes behind the check value go
// into the check as they pass.  Returns how many of its bytes belong to
// the program part, which a copy holds; the rest are the extension's.
unsigned copy_block(const char* carrier_path, uint8_t* block, unsigned length) {
  unsigned position = 0;
  auto program_bytes = [&]() -> unsigned {
    if (copy.program_end <= copy.at) return 0;
    return copy.program_end - copy.at < length ? copy.program_end - copy.at : length;
  };
  if (copy.phase == Phase::seeking) position = seek_marker(block, position, program_bytes());
  if (copy.phase == Phase::taking) position = take_area(carrier_path, block, position, program_bytes());
  const unsigned program = program_bytes();
  if (copy.phase == Phase::seeking) position = seek_marker(block, position, program);  // one_marker: a second
  if (copy.phase == Phase::copying_rest) copy.check = check_add_bytes(copy.check, block + position, program - position);
  if (copy.phase != Phase::extension && copy.carried.length != 0 && copy.at + program == copy.program_end) {
    copy.program_check = copy.check;
    copy.phase = Phase::extension;
  }
  if (copy.phase == Phase::extension) pass_extension(block + program, length - program);
  copy.at += length;
  return program;
}

// Writes `count` bytes to the temporary file; a short write, or one of no
// bytes, is a full disk.
void write_copy(const char* carrier_path, const uint8_t* bytes, uint16_t count) {
  const int written = dos_write(held.temporary, bytes, count);
  if (written >= 0 && written < count) disk_full(carrier_path, copy.copy_length);
  if (written != count) cannot_write();
}

// Reads the carrier block by block and writes each block's program part,
// as the copy has changed it, to the temporary file; without a temporary
// file (pass_through) the blocks only pass through the copy.
void copy_file(const char* carrier_path) {
  while (dos_eof(held.carrier) == 0) {
    int count = dos_read(held.carrier, held.buffer, held.size);
    if (count < 0) cannot_read(carrier_path);
    if (count == 0) break;
    const unsigned program = copy_block(carrier_path, held.buffer, static_cast<unsigned>(count));
    if (held.temporary >= 0 && program != 0) write_copy(carrier_path, held.buffer, static_cast<uint16_t>(program));
  }
  // A file without the marker cannot be the program as built; one that ends
  // inside its area would give a carrier without a whole list.
  if (one_marker() && copy.markers != 1) {
    dos_printf(copy.markers == 0 ? "\nThe %s %s is no program file of TWINLST: it holds no list area. Cancelled.\n"
                                 : "\nThe %s %s is no program file of TWINLST: it holds the list area's"
                                   " marker more than once. Cancelled.\n",
               named_as(), carrier_path);
    give_up();
  }
  if (copy.markers == 0) checksum_error(list_area.check, copy.check);
  if (copy.phase == Phase::taking) {
    dos_printf("\nCannot read %s: the file ends inside its name list. Cancelled.\n", carrier_path);
    give_up();
  }
  // The whole file has passed: the copy is not used unless it holds what
  // the seal step sealed, and the extension what the save wrote.
  if (copy.carried.length == 0) {
    if (copy.check != list_area.check) check_failed(carrier_path, list_area.check, copy.check);
    return;
  }
  if (copy.program_check != list_area.check) check_failed(carrier_path, list_area.check, copy.program_check);
  if (copy.extension_at != copy.carried.length || copy.extension_check != copy.carried.check)
    check_failed(carrier_path, copy.carried.check, copy.extension_check);
  if (copy.check != list_area.check) check_failed(carrier_path, list_area.check, copy.check);
}

// The save's policy: this PC's list in place of the area bytes, up to the
// area's end; the check value behind the area passes as it stands.  A list
// that fits stands there, zeros behind it; a longer one begins with a zero
// and its XLS block, and goes on behind it.
void put_list(uint8_t* bytes, unsigned index, unsigned count) {
  const ExtensionLayout& fresh = copy.fresh;
  const unsigned end = index + count < LIST_AREA_SIZE ? index + count : LIST_AREA_SIZE;
  while (index < end) {
    unsigned run = end - index;
    if (fresh.length == 0 && index < fresh.list_length) {
      if (run > fresh.list_length - index) run = fresh.list_length - index;
      dos_list_read(index, bytes, static_cast<uint16_t>(run));
    } else if (fresh.length == 0 || index < EXTENSION_AT) {
      if (fresh.length != 0) run = 1;
      memset(bytes, 0, run);
    } else if (index < fresh.end) {
      if (run > fresh.end - index) run = fresh.end - index;
      memcpy(bytes, copy.fresh_head + (index - EXTENSION_AT), run);
    } else {
      dos_list_read(LIST_MARKER_LENGTH + (index - fresh.end), bytes, static_cast<uint16_t>(run));
    }
    bytes += run;
    index += run;
  }
}

constexpr AreaPolicy REPLACE_AREA = {put_list, false, nullptr, nullptr, nullptr};

// Behind the copy of the program part, the new list's extension, when it
// has one: the list's bytes behind the area, the zeros, the closing bytes.
void append_extension(const char* carrier_path) {
  const ExtensionLayout& fresh = copy.fresh;
  if (fresh.length == 0) return;
  for (ListPos at = extension_list_start(fresh); at < fresh.list_length;) {
    const uint16_t count = read_fresh_stretch(at);
    write_copy(carrier_path, held.buffer, count);
    at += count;
  }
  const uint8_t closing[EXTENSION_ZEROS + EXTENSION_CLOSING] = {0, 0, 0, 0, copy.closing[0], copy.closing[1]};
  write_copy(carrier_path, closing, sizeof closing);
}

// Room on the carrier's disk for the new copy, its program part and the
// new extension, before the copy gets its first byte; where the free space
// cannot be told, the writes find out.
void check_room(const char* carrier_path) {
  const uint32_t old_extension = state.carried_extension < held.length ? state.carried_extension : 0;
  copy.copy_length = held.length - old_extension + copy.fresh.length;
  uint32_t free_bytes = 0;
  if (dos_free_space(carrier_path, &free_bytes) == 0 && free_bytes < copy.copy_length)
    disk_full(carrier_path, copy.copy_length);
}

// ---------------------------------------------------------------- finishing

// Puts the copy on the disk and then in the carrier's place in one step, so
// that the old or the new carrier stands whole at every moment.  When that
// last step fails, the new list stays in the copy.  False when the new
// carrier stands but its folder could not be flushed, so that it may not be
// on the disk yet.
bool finish(const char* carrier_path) {
  dos_close(held.carrier);  // only read: its close cannot lose anything
  held.carrier = -1;
  const int committed = dos_commit(held.temporary);
  if (committed == DOS_DISK_FULL) disk_full(carrier_path, copy.copy_length);  // a file system that finds out only now
  if (committed != 0) cannot_write();
  int closed = dos_close(held.temporary);
  held.temporary = -1;
  if (closed != 0) cannot_write();
  dos_free(held.buffer);
  held.buffer = nullptr;
  const int replaced = dos_replace(temporary_path, carrier_path);
  if (replaced != 0 && replaced != DOS_NOT_FLUSHED) {
    held.temporary_made = false;  // it holds the new list: it stays, as the message says
    dos_remove_at_signal(nullptr);
    dos_printf("\nCannot put the new program file in place of %s; the new list is in %s. Cancelled.\n",
               carrier_path, temporary_path);
    give_up();
  }
  held.temporary_made = false;  // it is the carrier now
  dos_remove_at_signal(nullptr);
  return replaced == 0;
}

// The temporary path must fit and must not name the carrier itself, which
// creating it would empty.  Letter case does not tell the two apart: on the
// FAT media the carrier often travels on, TWINLST.tmp is TWINLST.TMP.
void form_temporary_path(const char* carrier_path) {
  if (make_temporary_path(carrier_path, temporary_path) != 0) {
    dos_printf("\nCannot save the list: the temporary file name for %s would be too long. Cancelled.\n",
               carrier_path);
    give_up();
  }
  if (dos_same_name(temporary_path, carrier_path)) {
    dos_printf("\nCannot save the list: the program file %s has the extension TMP of its temporary copy. Cancelled.\n",
               carrier_path);
    give_up();
  }
}

// The carrier, or its folder, that the host failed to look at: the host's reason.
void tell_unseen(const char* carrier_path) {
  char reason[80];
  dos_failure_reason(reason, sizeof reason);
  dos_printf("\nCannot save the list: the program file %s cannot be looked at (%s). Cancelled.\n", carrier_path,
             reason);
}

// Whether the copy can take the carrier's place, as far as the host can
// tell without the replace: else the message names the file in the way,
// the carrier or, where the host's replace puts the old file aside first,
// the file at the aside name.
void check_replaceable(const char* carrier_path) {
  const int status = dos_replaceable(carrier_path);
  if (status == 0) return;
  char aside[DOS_PATH_SIZE];  // the run is near its start: the stack has room for it
  if (DOS_REPLACEABLE_TELLS_WHY && status == DOS_ASIDE_IN_THE_WAY && make_aside_path(carrier_path, aside) == 0)
    dos_printf("\nCannot save the list: the file %s is in the way of the save (it is read-only, in use,"
               " or no program): rename or remove it. Cancelled.\n", aside);
  else if (DOS_REPLACEABLE_TELLS_WHY && status == DOS_HELD_OPEN)
    dos_printf("\nCannot save the list: the program file %s is held open by another program"
               " and cannot be replaced. Cancelled.\n", carrier_path);
  else if (DOS_REPLACEABLE_TELLS_WHY && status == DOS_READ_FAULT)
    tell_unseen(carrier_path);
  else
    dos_printf("\nCannot save the list: the program file %s cannot be replaced"
               " (it is read-only, or its folder does not allow it). Cancelled.\n", carrier_path);
  give_up();
}

// ---------------------------------------------------------------- the copies' names

// Drive, directory up to the last '\' or '/', base name, and the extension
// from the last '.' behind the directory; the extension becomes
// `extension` (a dot and three letters).  The directory part always ends
// in its separator, so the parts join again as everything in front of the
// extension followed by the new one.
int with_extension(const char* path, const char (&extension)[5], char* out) {
  size_t length = strlen(path);
  size_t directory_end = (length >= 2 && path[1] == ':') ? 2 : 0;
  for (size_t i = 0; i < length; i++)
    if (path[i] == '\\' || path[i] == '/') directory_end = i + 1;
  size_t stem_end = length;
  for (size_t i = directory_end; i < length; i++)
    if (path[i] == '.') stem_end = i;
  if (stem_end + sizeof extension > DOS_PATH_SIZE) {
    out[0] = 0;
    return 1;
  }
  memcpy(out, path, stem_end);
  memcpy(out + stem_end, extension, sizeof extension);
  return 0;
}

}  // namespace

int make_temporary_path(const char* path, char* out) { return with_extension(path, ".TMP", out); }

int make_aside_path(const char* path, char* out) { return with_extension(path, ".OLD", out); }

// ---------------------------------------------------------------- the pass without a copy

void pass_through(const char* path, const AreaPolicy& policy) {
  start_copy(policy, LIST_MARKER_LENGTH);
  open_carrier(path);
  take_buffer(path);
  copy_file(path);
  state.carried_extension = copy.carried.length;
  dos_close(held.carrier);
  held.carrier = -1;
  dos_free(held.buffer);
  held.buffer = nullptr;
}

// ---------------------------------------------------------------- save_list

void save_list(const char* carrier_path) {
  dos_printf("File list being saved, please wait...");
  start_copy(REPLACE_AREA, saved_length());
  // Beside the carrier, so that the copy can take its place in one step.
  form_temporary_path(carrier_path);
  open_carrier(carrier_path);
  create_temporary(carrier_path);
  take_buffer(carrier_path);
  if (copy.fresh.length != 0) prepare_extension();
  check_room(carrier_path);
  // The area replaced on the way; the check compared before anything else
  // may happen to the copy.
  copy_file(carrier_path);
  append_extension(carrier_path);
  state.carried_extension = copy.fresh.length;
  if (finish(carrier_path)) {
    dos_printf("done.\n");
    return;
  }
  char reason[80];
  dos_failure_reason(reason, sizeof reason);
  dos_printf("\nThe list is saved in %s, but it may not be on the disk yet (%s):"
             " wait before the disk is taken out.\n", carrier_path, reason);
}

// The save's own steps as far as they go without writing: the temporary
// path, reading the whole carrier through the marker search and the check,
// whether the copy may replace it, making and removing the copy, and room
// for it on the disk.
void check_save(const char* carrier_path) {
  form_temporary_path(carrier_path);
  pass_through(carrier_path, REPLACE_AREA);
  check_replaceable(carrier_path);
  // A copy left by an earlier run goes with it.
  create_temporary(carrier_path);
  dos_close(held.temporary);
  held.temporary = -1;
  if (dos_delete(temporary_path) != 0) {
    dos_printf("\nCannot save the list: the temporary file %s cannot be removed. Cancelled.\n", temporary_path);
    give_up();
  }
  held.temporary_made = false;
  dos_remove_at_signal(nullptr);
  uint32_t free_bytes = 0;
  if (dos_free_space(carrier_path, &free_bytes) == 0 && free_bytes < held.length) disk_full(carrier_path, held.length);
}
