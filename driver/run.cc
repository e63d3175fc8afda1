// The whole run: the banner, the command line, the two passes in their fixed
// order and the writing of the list into the carrier.
#include "driver/driver.h"
#include "namelist/namelist.h"
#include "platform/services.h"
#include "run/state.h"
#include "select/select.h"
#include "walk/walk.h"

namespace {

// ---------------------------------------------------------------- the drives named

// A drive that the include list names by its letter ("D:", "D:\WORK\") is
// one the user counts on: walked as absent, it would leave its files out of
// the list the save stores, and the other PC would offer them all as
// deleted here.  One that cannot be read (no disk in it, no drive behind
// the letter) ends the run before pass 1, nothing touched.  A drive named
// by a wildcard ("?:", "*.BAK") is walked when it is there, as the walk
// finds it.
void check_named_drives() {
  const PatternList& include = state.selection.include;
  for (int n = 0; n < LIST_SLOTS && include.dirs[n][0] != 0; n++) {
    const char letter = include.dirs[n][0];
    if (letter < 'A' || letter > 'Z' || !drive_selected_by(state.selection, letter)) continue;
    if (dos_drive_readable(dos_drive_number(letter)) == 0) continue;
    dos_printf("\nDrive %c: cannot be read (no disk in it?). Cancelled.\n", letter);
    dos_exit(2);
  }
}

// ---------------------------------------------------------------- the passes

// Pass 1, Delete Files: only when the list brought from the other PC holds
// a directory record, was not saved on this PC, and not under /n1.  A PC
// whose identity cannot be read cannot tell its own list from the other
// PC's, and would offer its own files against it: it compares nothing.
// The walk hands its records to compare_record.
void run_pass1() {
  state.pass_index = 0;
  dos_printf("Pass 1 out of 2: ");
  if (state.skip_pass1) {
    dos_printf("(skipped due to user request)\n");
  } else if (DOS_MACHINE_BLOCK && stored_list_has_records() && state.identity_unreadable) {
    dos_printf("(skipped: this PC cannot tell whether it saved the list)\n");
  } else if (stored_list_has_records() && state.list_saved_here) {
    dos_printf("(skipped: the list was saved on this PC)\n");
  } else if (stored_list_has_records()) {
    dos_printf("Comparing file lists...\n");
    begin_comparison();
    walk_drives(compare_record);
    clear_status();
    end_comparison();
  } else {
    dos_printf("(skipped due to empty file list)\n");
  }
}

// Pass 2, Collect Names: this PC's list is begun afresh, rebuilt through
// store_record and replaces the stored one, whatever pass 1 did, and this
// run's selection is stored behind it; not under /n2.  save_list returns
// only when the list was written.
void run_pass2() {
  state.pass_index++;
  dos_printf("Pass 2 out of 2: ");
  if (state.skip_pass2) {
    dos_printf("(skipped due to user request)\n");
    return;
  }
  dos_printf("Building this PC's file list...\n");
  begin_list();
  begin_noting_matches();
  walk_drives(store_record);
  clear_status();
  name_unmatched_patterns();  // a name typed that matches nothing, most often mistyped
  store_selection();
  if (state.save_length > SAVE_ROOM) list_overflow();  // more than the save can store
  // A selection that took in no file of this PC (most often a name typed
  // that matches nothing) saves folders only, over the list the carrier
  // brought: the user hears so before the stick leaves.
  if (!collected_list_has_files())
    dos_write_error("twinlst: no file of this PC was selected; the list saved holds folders only");
  save_list(carrier_path());
}

}  // namespace

// ---------------------------------------------------------------- the run

int run_program(int argc, char** argv) {
  attach_list_area();
  dos_printf("\nTWINLST - the file lists of two PCs, kept in step\n");
  if (argc < 2) {
    print_usage();
    dos_exit(1);
  }
  // The keyboard and the program path are set up even without a drive, so
  // that the usage text, the refusals of the command line and the
  // confirmation come first.  Without drives pass 2 would store an empty
  // list over the one carried here from the other PC: the run stops before
  // any pass, with nothing touched.
  int drives_missing = dos_init();
  // The usage text, the version and a refused argument show only a text:
  // another run holding the carrier does not hold them up.
  read_command_line(argc, argv);
  claim_carrier();
  load_list_file();
  if (!confirm_command_line()) dos_exit(1);
  if (drives_missing) {
    dos_printf("\nNo drive is available (see the TWINLST_DRIVE_<letter> variables).\n");
    dos_exit(2);
  }
  if (!state.skip_pass1 || !state.skip_pass2) check_named_drives();
  if (!state.skip_pass2) check_save(carrier_path());  // a save bound to fail stops the run here
  run_pass1();
  run_pass2();
  return 0;
}
