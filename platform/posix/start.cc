// The start of the run, the signals that end it, and the way out: dos_init
// sets the layer up (the drives, the console and the signals' handlers, the
// program file and the list file), a signal that ends the run puts the
// terminal back and removes the file dos_remove_at_signal names, Ctrl-Z
// hands the terminal to the shell for the stop and takes it again on
// continuing, and dos_exit ends the program with the terminal's settings
// back.
//
// The handlers are put in place and the signals raised through the host
// table (`host.sigaction`, `host.raise`, ...), so that a test can catch
// them without a signal reaching the test program.
#include "platform/posix/start.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/services.h"
#include "platform/variables.h"
#include "platform/posix/console.h"
#include "platform/posix/drives.h"
#include "platform/posix/host.h"
#include "platform/posix/listfile.h"
#include "platform/posix/listing.h"
#include "platform/posix/program.h"

namespace {

// ---------------------------------------------------------------- the signals that end a run

// The file a signal that ends the run removes (the save's temporary copy):
// its host path, set while `removal_armed` is 0, so that the handler never
// sees half a path.
char removal_path[PATH_MAX];
volatile sig_atomic_t removal_armed = 0;

// The ways out a signal takes: interrupt, termination, hang-up, the
// terminal's quit key (live, as the interrupt key is, in the run's mode) and
// a reader of standard output that went away.
const int HANDLED_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

// A signal that ends the run: the terminal comes back and the save's copy
// goes, then the program dies of the same signal with the default action,
// so that its parent sees it.  The handler was installed one-shot, so the
// raised signal takes the default action as soon as the handler returns
// and unblocks it.  Only calls that are safe in a handler.
void restore_and_die(int sig) {
  console_settings_back(false);
  if (removal_armed) host.unlinkat(AT_FDCWD, removal_path, 0);
  host.raise(sig);
}

// Installs `handler` for `sig` with `flags`, blocking no further signals.
void install_handler(int sig, void (*handler)(int), int flags) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  host.sigaction(sig, &action, nullptr);
}

// True when the action of `sig` can be read and is not "ignore": a signal
// ignored when the program started stays ignored.
bool signal_taken(int sig) {
  struct sigaction old_action;
  return host.sigaction(sig, nullptr, &old_action) == 0 && old_action.sa_handler != SIG_IGN;
}

// Installs restore_and_die for the signals that end a run, except where the
// signal was ignored when the program started (nohup, a background job).
void install_signal_handlers() {
  for (int sig : HANDLED_SIGNALS)
    if (signal_taken(sig)) install_handler(sig, restore_and_die, SA_RESETHAND);
}

// ---------------------------------------------------------------- Ctrl-Z

void install_stop_handler();

// Ctrl-Z: the terminal gets its settings from before the run back, for the
// shell, and the program then stops for real, by the signal's default
// action.  It goes on here once continued, or at once where the system
// will not stop it (a process group that no shell watches): the terminal
// then waits for SIGCONT to be put in the run's mode again.
void stop_with_terminal_back(int) {
  const int saved_errno = errno;
  console_settings_back(true);
  install_handler(SIGTSTP, SIG_DFL, 0);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  host.sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  host.raise(SIGTSTP);
  install_stop_handler();
  errno = saved_errno;
}

// The program was continued (fg): the terminal goes back to the run's mode,
// and a question that waits is shown again.
void resume_run_mode(int) {
  const int saved_errno = errno;
  console_continued();
  errno = saved_errno;
}

void install_stop_handler() { install_handler(SIGTSTP, stop_with_terminal_back, SA_RESTART); }

// Ctrl-Z and its way back, unless stopping was ignored when the program
// started (a shell without job control).
void install_job_control_handlers() {
  if (!signal_taken(SIGTSTP)) return;
  install_handler(SIGCONT, resume_run_mode, SA_RESTART);
  install_stop_handler();
}

}  // namespace

// ---------------------------------------------------------------- start of the run

void console_and_signals_init() {
  // On a pipe too: a signal during the save must not leave its copy behind.
  install_signal_handlers();
  if (!console_keep_terminal()) return;
  // Ctrl-Z's handlers are in place before the mode changes, as the way
  // back is.
  install_job_control_handlers();
  console_enter_run_mode();
}

void dos_remove_at_signal(const char* path) {
  removal_armed = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (path == nullptr || path[0] != '/' || std::strlen(path) >= sizeof removal_path) return;
  std::strcpy(removal_path, path);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  removal_armed = 1;
}

// ---------------------------------------------------------------- variables

namespace {

// Names on standard error each TWINLST_ variable that the run leaves
// unread, a name typed wrong (TWINLST_DRIVE_c) most often: Linux's
// variables are told apart by the case of their letters.
void name_unknown_variables() {
  char** entries = host.environment();
  for (char** entry = entries; entry != nullptr && *entry != nullptr; entry++) {
    const char* equals = std::strchr(*entry, '=');
    const size_t length = equals != nullptr ? static_cast<size_t>(equals - *entry) : std::strlen(*entry);
    if (!variable_unknown(*entry, length, false)) continue;
    char notice[512];
    unknown_variable_notice(*entry, length, notice, sizeof notice);
    dos_write_error(notice);
  }
}

}  // namespace

// ---------------------------------------------------------------- the layer

void layer_forget() {
  searches_reset();
  drives_forget();
  program_path_forget();
  list_file_forget();
  program_identity_forget();
}

// Linux hands the program its arguments as they were typed.
const char* dos_argument(int, const char* given) { return given; }

// The program file's identity is taken once both its path and the list
// file's are known.
int dos_init() {
  layer_forget();
  name_unknown_variables();
  drives_init();
  console_and_signals_init();
  program_path_init();
  list_file_init();
  program_identity_init();
  return dos_current_drive() != 0 ? 0 : 1;
}

// ---------------------------------------------------------------- the way out

// The table's exit does not return; where a replacement does, the process
// ends all the same, as dos_exit never returns.
void dos_exit(int code) {
  console_restore();
  if (host.exit) host.exit(code);
  _exit(code);
}
