// Writing the list into the program file: the program file is copied block
// by block into a temporary file beside it, the list area replaced on the
// way by this PC's list, and the copy then takes the program file's place.
//
// While copying, every byte the check covers (all but the area behind the
// marker and the check value) is checked against the value the seal step
// stored behind the area, before the copy may take the program file's place.  The program file itself is never
// written: every failure leaves it as it was, and takes the temporary file
// away again unless its message says the new list is in it.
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
  int program;          // handle of the program file, -1 when not open
  int temporary;        // handle of the temporary file, -1 when not open
  bool temporary_made;  // the temporary file is ours, to be removed on a failure
  uint8_t* buffer;      // the copy buffer, nullptr when not held
  uint16_t size;        // bytes the copy buffer holds
  uint32_t length;      // bytes of the program file, the copy's size
};

enum class Phase { seeking, replacing, copying_rest };

// Where the copy stands; it runs on across block boundaries.
struct CopyState {
  Phase phase;                            // seeking the marker, replacing the area, copying the rest
  unsigned matched;                       // marker bytes matched so far while seeking
  unsigned area_index;                    // next area byte to write while replacing
  uint16_t check;                         // check accumulator over the bytes the check covers
  uint16_t list_length;                   // bytes of the area in use, taken once at the start
  unsigned fallback[LIST_MARKER_LENGTH];  // matched count to fall back to after a mismatch
  bool loading;                           // the area is read into list_area, not written
  uint8_t markers;                        // markers found so far
  uint16_t stored_check;                  // the check value the file holds, while loading
};

// The save's working record stands apart from `state`: only this file's
// procedures touch it, only while save_list or check_save runs, and every way
// out of them (a return or give_up) leaves nothing held; nothing of it lives
// from one call to the next.  It is static rather than on the stack so that
// give_up reaches it from any depth and the path stays off the small DOS
// stack; a handle of -1 says "not open", which an all-zero record could not.
SaveResources held = {-1, -1, false, nullptr, 0, 0};
CopyState copy;
char temporary_path[DOS_PATH_SIZE];

// True while load_list_file reads the list file; never where the host
// names none.
bool loading() { return DOS_LIST_FILES && copy.loading; }

// The file that carries the list as the messages name it: the list file,
// unless that is the program file itself (a program file whose list area
// lies in its file only, see load_list_file).
const char* carrier_word() {
  const bool own = !DOS_LIST_FILES || dos_list_file()[0] == 0 || std::strcmp(dos_list_file(), dos_program_path()) == 0;
  return own ? "program file" : "list file";
}

// ---------------------------------------------------------------- ways out

// Closes what is open, frees the buffer, removes the temporary file made
// (unless the caller has disowned it) and ends the run with exit code 2;
// the caller has printed the message.
[[noreturn]] void give_up() {
  if (held.program >= 0) dos_close(held.program);
  if (held.temporary >= 0) dos_close(held.temporary);
  if (held.temporary_made) dos_delete(temporary_path);
  dos_remove_at_signal(nullptr);
  if (held.buffer != nullptr) dos_free(held.buffer);
  held = {-1, -1, false, nullptr, 0, 0};
  dos_exit(2);
}

[[noreturn]] void cannot_read(const char* program_path) {
  if (loading()) {
    char reason[80];
    dos_failure_reason(reason, sizeof reason);
    dos_printf("\nCannot read the %s %s (%s). Cancelled.\n", carrier_word(), program_path, reason);
  } else {
    dos_printf("\nCannot read %s. Cancelled.\n", program_path);
  }
  give_up();
}

[[noreturn]] void cannot_write() {
  dos_printf("\nCannot write to file %s. Cancelled.\n", temporary_path);
  give_up();
}

// The disk has no room for the copy: found by the check before pass 1, or
// by the save when the disk filled meanwhile; both say it alike.
[[noreturn]] void disk_full(const char* program_path) {
  dos_printf("\nCannot save the list: the disk holding %s has no room for its copy (%lu bytes). Cancelled.\n",
             program_path, static_cast<unsigned long>(held.length));
  give_up();
}

[[noreturn]] void checksum_error() {
  dos_printf("\n\n\tCHECKSUM ERROR (%x:%x)\n", list_area.check, copy.check);
  dos_printf("\tSorry, your program copy is corrupt.\n");
  dos_printf("\tPlease re-download (or re-order, respectively).\n");
  give_up();
}

// ---------------------------------------------------------------- setting up

void open_program(const char* program_path) {
  held.program = dos_open_read(program_path);
  if (held.program < 0) cannot_read(program_path);
}

// The temporary file beside the program file, with the program file's
// permission bits from the start (on media that refuse a change of mode
// later, it could not be given them afterwards).  A signal that ends the
// run from its making on takes it away.
void create_temporary(const char* program_path) {
  dos_remove_at_signal(temporary_path);
  held.temporary = dos_create(temporary_path, program_path);
  if (held.temporary < 0) {
    dos_remove_at_signal(nullptr);
    dos_printf("\nCannot open temporary buffer file. Cancelled.\n");
    give_up();
  }
  held.temporary_made = true;
}

// The buffer holds SAVE_BLOCK_SIZE bytes, or the whole program file when it
// is smaller; when that much is not free, the largest free block.
void take_buffer(const char* program_path) {
  int32_t length = dos_file_length(held.program);
  if (length < 0) cannot_read(program_path);
  held.length = static_cast<uint32_t>(length);
  uint16_t size = SAVE_BLOCK_SIZE;
  if (length < size) size = static_cast<uint16_t>(length);
  held.buffer = static_cast<uint8_t*>(dos_alloc(size));
  if (held.buffer == nullptr) {
    size = dos_largest_free();
    // A block of no bytes could not carry the copy forward.
    held.buffer = size != 0 ? static_cast<uint8_t*>(dos_alloc(size)) : nullptr;
    if (held.buffer == nullptr) {
      dos_printf("\nSorry, not enough free RAM (need %u Bytes)\n", static_cast<unsigned>(size));
      give_up();
    }
  }
  held.size = size;
}

// The marker is the area's own first six bytes; the fallback table lets the
// search go on from the longest part of it that a mismatching byte leaves
// matched, so that no occurrence is passed over ("**NAMES" included).
void start_copy() {
  const ListChar* marker = list_area.bytes;
  copy.phase = Phase::seeking;
  copy.matched = 0;
  copy.area_index = 0;
  copy.check = 0;
  copy.loading = false;
  if (DOS_LIST_FILES) copy.markers = 0;
  copy.list_length = state.save_length > state.list_length ? state.save_length : state.list_length;
  if (copy.list_length < LIST_MARKER_LENGTH) copy.list_length = LIST_MARKER_LENGTH;
  if (copy.list_length > LIST_AREA_SIZE) copy.list_length = LIST_AREA_SIZE;
  copy.fallback[0] = 0;
  unsigned border = 0;
  for (unsigned i = 1; i < LIST_MARKER_LENGTH; i++) {
    while (border > 0 && marker[i] != marker[border]) border = copy.fallback[border - 1];
    if (marker[i] == marker[border]) border++;
    copy.fallback[i] = border;
  }
}

// ---------------------------------------------------------------- the copy

// Seeks the marker from `position` on, folding every byte up to and
// including the marker's last into the check.  Returns the position behind
// the marker once it is found (the phase is then replacing), else `length`.
unsigned seek_marker(const uint8_t* block, unsigned position, unsigned length) {
  const ListChar* marker = list_area.bytes;
  while (position < length) {
    uint8_t byte = block[position++];
    copy.check = check_add(copy.check, byte);
    while (copy.matched > 0 && byte != static_cast<uint8_t>(marker[copy.matched]))
      copy.matched = copy.fallback[copy.matched - 1];
    if (byte == static_cast<uint8_t>(marker[copy.matched])) copy.matched++;
    if (copy.matched == LIST_MARKER_LENGTH) {
      copy.matched = 0;  // loading seeks a second one behind the area
      if (DOS_LIST_FILES && copy.markers != 0) {  // the second: copy_file refuses the file
        copy.markers = 2;
        return length;
      }
      if (DOS_LIST_FILES) copy.markers = 1;
      copy.phase = Phase::replacing;
      copy.area_index = LIST_MARKER_LENGTH;
      return position;
    }
  }
  return length;
}

// Puts this PC's list in place of the area bytes from `position` on: area
// bytes up to list_length, zeros behind them, up to the area's end; the
// check value behind the area, which the check leaves out, passes as it
// stands.  While loading, the area's bytes go into list_area instead and
// the check value (little-endian) is kept, and the search for the marker
// goes on behind it: a file of ours holds it once.  Returns the position
// behind the bytes it went over.
unsigned replace_area(uint8_t* block, unsigned position, unsigned length) {
  while (position < length && copy.area_index < CHECK_GAP_END) {
    unsigned index = copy.area_index++;
    if (loading() && index < LIST_AREA_SIZE)
      list_area.bytes[index] = static_cast<char>(block[position]);
    else if (loading())
      copy.stored_check |= static_cast<uint16_t>(block[position] << (index == LIST_AREA_SIZE ? 0 : 8));
    else if (index < LIST_AREA_SIZE)
      block[position] = index < copy.list_length ? static_cast<uint8_t>(list_area.bytes[index]) : 0;
    position++;
  }
  if (copy.area_index >= CHECK_GAP_END) copy.phase = loading() ? Phase::seeking : Phase::copying_rest;
  return position;
}

// Passes one block through the copy; the bytes behind the check value go
// into the check as they pass.
void copy_block(uint8_t* block, unsigned length) {
  unsigned position = 0;
  if (copy.phase == Phase::seeking) position = seek_marker(block, position, length);
  if (copy.phase == Phase::replacing) position = replace_area(block, position, length);
  if (DOS_LIST_FILES && copy.phase == Phase::seeking) position = seek_marker(block, position, length);  // loading: a second marker
  if (copy.phase == Phase::copying_rest) copy.check = check_add_bytes(copy.check, block + position, length - position);
}

// Reads the program file block by block and writes each block, as the copy
// has changed it, to the temporary file; without a temporary file (the
// check before the passes) the blocks only pass through the copy.  A short
// write, or one of no bytes, is a full disk.
void copy_file(const char* program_path) {
  while (dos_eof(held.program) == 0) {
    int count = dos_read(held.program, held.buffer, held.size);
    if (count < 0) cannot_read(program_path);
    if (count == 0) break;
    copy_block(held.buffer, static_cast<unsigned>(count));
    if (held.temporary < 0) continue;
    int written = dos_write(held.temporary, held.buffer, static_cast<uint16_t>(count));
    if (written >= 0 && written < count) disk_full(program_path);
    if (written != count) cannot_write();
  }
  // A file without the marker cannot be the program as built; one that ends
  // inside its area would give a program file without a whole list.
  if (loading() && copy.markers != 1) {
    dos_printf(copy.markers == 0 ? "\nThe %s %s is no program file of TWINLST: it holds no list area. Cancelled.\n"
                                 : "\nThe %s %s is no program file of TWINLST: it holds the list area's"
                                   " marker more than once. Cancelled.\n",
               carrier_word(), program_path);
    give_up();
  }
  if (copy.phase == Phase::seeking && (!DOS_LIST_FILES || copy.markers == 0)) checksum_error();
  if (copy.phase == Phase::replacing) {
    dos_printf("\nCannot read %s: the file ends inside its name list. Cancelled.\n", program_path);
    give_up();
  }
  // The whole file has passed: the copy is not used unless it holds what
  // the seal step sealed.
  if (loading()) {
    list_area.check = copy.stored_check;  // the list file's own, for its save
    if (copy.check != list_area.check) dos_printf("\nThe %s %s fails its check:", carrier_word(), program_path);
  }
  if (copy.check != list_area.check) checksum_error();
}

// The whole program file through the copy with no temporary file, as the
// check before the passes and the loading of a list file read it; the
// buffer and the handle are given back.
void read_through(const char* program_path) {
  open_program(program_path);
  take_buffer(program_path);
  copy_file(program_path);
  dos_close(held.program);
  held.program = -1;
  dos_free(held.buffer);
  held.buffer = nullptr;
}

// ---------------------------------------------------------------- finishing

// Puts the copy on the disk and then in the program file's place in one
// step, so that the old or the new program file stands whole at every
// moment.  When that last step fails, the new list stays in the copy.
// False when the new program file stands but its folder could not be
// flushed, so that it may not be on the disk yet.
bool finish(const char* program_path) {
  dos_close(held.program);  // only read: its close cannot lose anything
  held.program = -1;
  const int committed = dos_commit(held.temporary);
  if (committed == DOS_DISK_FULL) disk_full(program_path);  // a file system that finds out only now
  if (committed != 0) cannot_write();
  int closed = dos_close(held.temporary);
  held.temporary = -1;
  if (closed != 0) cannot_write();
  dos_free(held.buffer);
  held.buffer = nullptr;
  const int replaced = dos_replace(temporary_path, program_path);
  if (replaced != 0 && replaced != DOS_NOT_FLUSHED) {
    held.temporary_made = false;  // it holds the new list: it stays, as the message says
    dos_remove_at_signal(nullptr);
    dos_printf("\nCannot put the new program file in place of %s; the new list is in %s. Cancelled.\n",
               program_path, temporary_path);
    give_up();
  }
  held.temporary_made = false;  // it is the program file now
  dos_remove_at_signal(nullptr);
  return replaced == 0;
}

// The temporary path must fit and must not name the program file itself,
// which creating it would empty.  Letter case does not tell the two apart:
// on the FAT media the program file often travels on, TWINLST.tmp is
// TWINLST.TMP.
void form_temporary_path(const char* program_path) {
  if (make_temporary_path(program_path, temporary_path) != 0) {
    dos_printf("\nCannot save the list: the temporary file name for %s would be too long. Cancelled.\n",
               program_path);
    give_up();
  }
  if (dos_same_name(temporary_path, program_path)) {
    dos_printf("\nCannot save the list: the program file %s has the extension TMP of its temporary copy. Cancelled.\n",
               program_path);
    give_up();
  }
}

}  // namespace

// ---------------------------------------------------------------- temporary path

// Drive, directory up to the last '\' or '/', base name, and the extension
// from the last '.' behind the directory; the extension becomes TMP.  The
// directory part always ends in its separator, so the parts join again as
// everything in front of the extension followed by ".TMP".
int make_temporary_path(const char* program_path, char* out) {
  size_t length = strlen(program_path);
  size_t directory_end = (length >= 2 && program_path[1] == ':') ? 2 : 0;
  for (size_t i = 0; i < length; i++)
    if (program_path[i] == '\\' || program_path[i] == '/') directory_end = i + 1;
  size_t stem_end = length;
  for (size_t i = directory_end; i < length; i++)
    if (program_path[i] == '.') stem_end = i;
  if (stem_end + sizeof ".TMP" > DOS_PATH_SIZE) {
    out[0] = 0;
    return 1;
  }
  memcpy(out, program_path, stem_end);
  memcpy(out + stem_end, ".TMP", sizeof ".TMP");
  return 0;
}

// ---------------------------------------------------------------- save_list

void save_list(const char* program_path) {
  dos_printf("File list being saved, please wait...");
  start_copy();
  form_temporary_path(program_path);
  open_program(program_path);
  create_temporary(program_path);
  take_buffer(program_path);
  copy_file(program_path);
  if (finish(program_path)) {
    dos_printf("done.\n");
    return;
  }
  char reason[80];
  dos_failure_reason(reason, sizeof reason);
  dos_printf("\nThe list is saved in %s, but it may not be on the disk yet (%s):"
             " wait before the disk is taken out.\n", program_path, reason);
}

// The save's own steps as far as they go without writing: the temporary
// path, reading the whole program file through the marker search and the
// check, whether the copy may replace it, making and removing the copy, and
// room for it on the disk.
void check_save(const char* program_path) {
  start_copy();
  form_temporary_path(program_path);
  read_through(program_path);
  if (dos_replaceable(program_path) != 0) {
    dos_printf("\nCannot save the list: the program file %s cannot be replaced"
               " (it is read-only, or its folder does not allow it). Cancelled.\n", program_path);
    give_up();
  }
  create_temporary(program_path);
  dos_close(held.temporary);
  held.temporary = -1;
  if (dos_delete(temporary_path) != 0) {
    dos_printf("\nCannot save the list: the temporary file %s cannot be removed. Cancelled.\n", temporary_path);
    give_up();
  }
  held.temporary_made = false;
  dos_remove_at_signal(nullptr);
  uint32_t free_bytes = 0;
  if (dos_free_space(program_path, &free_bytes) == 0 && free_bytes < held.length) disk_full(program_path);
}

// The list file as the save reads it, without a temporary file: its area
// into list_area, its check value into list_area.check, once the whole file
// has been read with the marker once and the check value right.
void load_list_file() {
  const char* path = dos_list_file();
  if (path[0] == 0) return;
  // A program file whose list area lies in the file only (the host names
  // the program file itself) holds no whole marker in its image: the first
  // byte is made here, so that the search finds the file's area alone.
  list_area.bytes[0] = '*';
  start_copy();
  copy.loading = true;
  copy.stored_check = 0;
  read_through(path);
}

const char* list_file_path() { return dos_list_file()[0] != 0 ? dos_list_file() : dos_program_path(); }

namespace {

// The path of the temporary copy of `path` into `out` (DOS_PATH_SIZE
// bytes): "" for no path, or for one too long to have a copy.
void temporary_of(const char* path, char* out) {
  if (path[0] == 0 || make_temporary_path(path, out) != 0) out[0] = 0;
}

}  // namespace

void tell_temporary_paths() {
  char list_temporary[DOS_PATH_SIZE];
  list_temporary[0] = 0;
  temporary_of(dos_program_path(), temporary_path);
  if (DOS_LIST_FILES) temporary_of(dos_list_file(), list_temporary);
  dos_set_temporary_paths(temporary_path, list_temporary);
}

// Without its own path the run could neither lock nor save the program
// file; a lock that fails for any reason but another run's holding it would
// let the run go on unguarded.  Either ends the run before anything is
// touched.  The layer learns the temporary copies' names first: it hides
// them, and locks the files that share the name of the locked file's copy.
void claim_program_file() {
  const char* path = list_file_path();
  const char* what = carrier_word();
  char reason[80];
  tell_temporary_paths();
  const int status = path[0] != 0 ? dos_lock_program() : -1;
  if (status == 0) return;
  dos_failure_reason(reason, sizeof reason);
  if (status < 0)
    dos_printf("\nCannot find the program file's own path (%s). Cancelled.\n", reason);
  else if (status == DOS_IN_USE)
    dos_printf("\nThe %s %s is in use by another run. Cancelled.\n", what, path);
  else if (status == DOS_TEMPORARY_IN_USE && make_temporary_path(path, temporary_path) == 0)
    dos_printf("\nThe temporary file %s is in use by the run of another program file. Cancelled.\n",
               temporary_path);
  else
    dos_printf("\nCannot lock the %s %s (%s). Cancelled.\n", what, path, reason);
  dos_exit(2);
}
