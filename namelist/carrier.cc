// The carrier: the file whose list area the run reads, compares with and
// saves into, the list file when the host names one, else the program file.
// Here are its path, its claim for this run alone, the names of the
// temporary copies, and the loading of a list file's area at start, which
// reads the file through the save's copy pass (namelist/save.cc).
#include <cstring>

#include "namelist/namelist.h"
#include "platform/services.h"
#include "run/state.h"

namespace {

// How the messages name the carrier: the list file, unless that is the
// program file itself (a program file whose list area lies in its file
// only, see load_list_file).
const char* carrier_word() {
  const bool own = !DOS_LIST_FILES || dos_list_file()[0] == 0 || std::strcmp(dos_list_file(), dos_program_path()) == 0;
  return own ? "program file" : "list file";
}

// The loading's policy: the area's bytes into list_area, the check value
// the file holds into list_area.check, against which the pass compares the
// file's own check; the file itself only read.
void read_area(uint8_t* bytes, unsigned index, unsigned count) {
  for (unsigned i = 0; i < count; i++, index++) {
    if (index < LIST_AREA_SIZE)
      dos_list_put(index, static_cast<char>(bytes[i]));
    else if (index == LIST_AREA_SIZE)
      list_area.check = static_cast<uint16_t>((list_area.check & 0xFF00) | bytes[i]);
    else
      list_area.check = static_cast<uint16_t>((list_area.check & 0x00FF) | bytes[i] << 8);
  }
}

// One kind of copy of the program file and of the list file, as `make`
// forms it from a path (make_temporary_path, make_aside_path), told to the
// layer through `tell`: "" for a file without a path, or one too long to
// have the copy.
void tell_copies(int (*make)(const char*, char*), void (*tell)(const char*, const char*)) {
  char program_copy[DOS_PATH_SIZE];
  char list_copy[DOS_PATH_SIZE];
  program_copy[0] = list_copy[0] = 0;
  if (dos_program_path()[0] != 0) make(dos_program_path(), program_copy);
  if (DOS_LIST_FILES && dos_list_file()[0] != 0) make(dos_list_file(), list_copy);
  tell(program_copy, list_copy);
}

}  // namespace

// ---------------------------------------------------------------- the carrier's path

const char* carrier_path() { return dos_list_file()[0] != 0 ? dos_list_file() : dos_program_path(); }

// ---------------------------------------------------------------- temporary paths

void tell_temporary_paths() {
  tell_copies(make_temporary_path, dos_set_temporary_paths);
  tell_copies(make_aside_path, dos_set_aside_paths);
}

// ---------------------------------------------------------------- the claim

// Without its own path the run could neither lock nor save the carrier; a
// lock that fails for any reason but another run's holding it would let the
// run go on unguarded.  Either ends the run before anything is touched.  The
// layer learns the temporary copies' names first: it hides them, and locks
// the files that share the name of the locked file's copy.
void claim_carrier() {
  const char* path = carrier_path();
  const char* what = carrier_word();
  char reason[80];
  char temporary[DOS_PATH_SIZE];
  tell_temporary_paths();
  const int status = path[0] != 0 ? dos_lock_program() : -1;
  if (status == 0) return;
  dos_failure_reason(reason, sizeof reason);
  if (status < 0)
    dos_printf("\nCannot find the program file's own path (%s). Cancelled.\n", reason);
  else if (status == DOS_IN_USE)
    dos_printf("\nThe %s %s is in use by another run. Cancelled.\n", what, path);
  else if (status == DOS_TEMPORARY_IN_USE && make_temporary_path(path, temporary) == 0)
    dos_printf("\nThe temporary file %s is in use by the run of another program file. Cancelled.\n", temporary);
  else if (status == DOS_ERR_FILE_NOT_FOUND)
    dos_printf("\nThe %s %s is not there (is the disk or stick that holds it not in its drive, or not mounted?)."
               " Cancelled.\n", what, path);
  else
    dos_printf("\nCannot lock the %s %s (%s). Cancelled.\n", what, path, reason);
  dos_exit(2);
}

// ---------------------------------------------------------------- the loading of a list file

// The list file as the save reads it, without a temporary file: its area
// into list_area, its check value into list_area.check, once the whole file
// has been read with the marker once and the check value right.  The area
// then begins with the whole marker, as the rest of the name list reads it,
// also where the image was built without the marker's first byte (its list
// area lies in its file only, DOS_AREA_IN_FILE_ONLY).
void load_list_file() {
  const char* path = dos_list_file();
  if (path[0] == 0) return;
  const AreaPolicy read = {read_area, true, carrier_word()};
  pass_through(path, read);
  for (unsigned i = 0; i < LIST_MARKER_LENGTH; i++) dos_list_put(i, marker_byte(i));
}
