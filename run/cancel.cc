// The two ways a run is cut short from inside a pass: the ESC poll that the
// walking code makes at every step, and the cancellation that puts the user
// back where the run began; and the answers to the questions, which a
// console that failed cuts short in the same way.
#include "platform/services.h"
#include "run/state.h"

namespace {

constexpr int KEY_ESC = 27;  // the key that cancels a run

// ---------------------------------------------------------------- ESC poll

// A console that cannot be read, or could not show the question, gives no
// answer: the run ends as for ESC, before anything more is deleted.
[[noreturn]] void console_failed() {
  char reason[80];
  dos_failure_reason(reason, sizeof reason);
  dos_printf("\nThe console failed (%s), so no answer is taken from it. Cancelled.\n", reason);
  cancel_run();
}

}  // namespace

// One keyboard query when no key waits; a waiting key is read without echo
// and dropped unless it is ESC.
void poll_escape() {
  if (!dos_key_waiting()) return;
  const int key = dos_read_key();
  if (key == DOS_KEY_FAILED) console_failed();
  if (key != KEY_ESC) return;
  dos_printf("\nESC key pressed --> Cancelled.\n");
  cancel_run();
}

// ---------------------------------------------------------------- answers

int read_answer() {
  const int key = dos_read_key_echo();
  if (key == DOS_KEY_FAILED) console_failed();
  return key;
}

// ---------------------------------------------------------------- cancellation

// Before the walk has begun there is no start position: nothing is changed.
// Failures of either step are ignored; the run ends with 1 whatever happens.
void cancel_run() {
  if (state.start_drive >= 'A' && state.start_drive <= 'Z') {
    dos_select_drive(dos_drive_number(state.start_drive));
  }
  if (state.start_dir[0] != 0) dos_change_directory(state.start_dir);
  dos_exit(1);
}
