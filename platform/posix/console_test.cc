// The console side of the host layer: keys and escape sequences, echo, the
// key-waiting test, console output, the end of the program, the program path
// and the terminal's settings on every way out.
#include <gtest/gtest.h>

#include <errno.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "platform/services.h"
#include "platform/posix/console.h"
#include "platform/posix/host.h"
#include "platform/posix/start.h"
#include "tests/support/clean_run.h"
#include "tests/support/seam.h"
#include "tests/support/temp_dir.h"

// The cases every host layer meets alike.
#include "platform/services_cases.h"

namespace {

class Console : public CleanRun {};

// ----- keys

struct KeyCase {
  const char* typed;      // bytes on standard input
  std::vector<int> keys;  // what successive dos_read_key calls give
};

const KeyCase KEY_CASES[] = {
    {"ab", {'a', 'b', -1}},
    {"", {-1, -1}},
    {"\x1b", {27, -1}},                 // a lone ESC
    {"\x1bx", {27, 'x', -1}},           // ESC, then a key that starts no sequence
    {"\x1b\x1b", {27, 27, -1}},
    {"\x1b[A", {0, -1}},                // arrow up
    {"\x1bOP", {0, -1}},                // F1
    {"\x1b[15~y", {0, 'y', -1}},        // F5, then a key
    {"\x1b[1;5C\x1b", {0, 27, -1}},     // ctrl-arrow, then ESC
    {"\x1b[", {0, -1}},                 // a sequence cut short by the end of input
    {"\xe9\x7f", {0xe9, 0x7f, -1}},
};

TEST_F(Console, KeysAndEscapeSequences) {
  for (const KeyCase& c : KEY_CASES) {
    Seam seam;
    seam.type(c.typed);
    for (size_t i = 0; i < c.keys.size(); i++) {
      EXPECT_EQ(dos_read_key(), c.keys[i]) << "input " << testing::PrintToString(c.typed)
                                           << " key " << i;
    }
  }
}

// Through a pipe each byte is one answer, read with or without the echo
// (the cases every layer meets alike).
TEST_F(Console, ThroughAPipeEachReadIsOneByte) {
  for (const services_cases::PipeCase& c : services_cases::kPipeAnswers) {
    for (bool echo : {false, true}) {
      SCOPED_TRACE(testing::PrintToString(c.typed) + (echo ? " with the echo" : ""));
      Seam seam;
      seam.piped();
      seam.type(c.typed);
      EXPECT_EQ(dos_key_waiting(), 0);
      for (size_t i = 0; i < c.keys.size(); i++)
        EXPECT_EQ(echo ? dos_read_key_echo() : dos_read_key(), c.keys[i]) << "answer " << i;
      EXPECT_EQ(seam.output(), echo ? c.echo : "");
    }
  }
}

// On a terminal Enter is typed as an answer of its own, a no: line ends
// separate answers only when input is no terminal.
TEST_F(Console, OnATerminalEnterIsAnAnswerOfItsOwn) {
  Seam seam;
  seam.type("\ny\r");
  for (int key : std::vector<int>{'\n', 'y', '\r', -1}) EXPECT_EQ(dos_read_key_echo(), key);
  EXPECT_EQ(seam.output(), "\ny\r");
}

TEST_F(Console, EchoShowsTheKeyButNotEscOrASequenceOrTheEnd) {
  Seam seam;
  seam.type("y\x1b[A\x1bN");
  EXPECT_EQ(dos_read_key_echo(), 'y');
  EXPECT_EQ(dos_read_key_echo(), 0);
  EXPECT_EQ(dos_read_key_echo(), 27);
  EXPECT_EQ(dos_read_key_echo(), 'N');
  EXPECT_EQ(dos_read_key_echo(), -1);
  EXPECT_EQ(seam.output(), "yN");
}

TEST_F(Console, KeyWaitingOnATerminalAndThroughAPipe) {
  Seam seam;
  EXPECT_EQ(dos_key_waiting(), 0);
  seam.type("\x1bq");
  EXPECT_NE(dos_key_waiting(), 0);
  EXPECT_EQ(dos_read_key(), 27);
  EXPECT_NE(dos_key_waiting(), 0);  // the 'q' read after the ESC is held
  seam.piped();
  EXPECT_EQ(dos_key_waiting(), 0);
  EXPECT_EQ(dos_read_key(), -1);    // forgotten when the input changed
}

// ----- output

std::string partial_output;  // what the stingy writer took
int partial_calls;           // its calls so far

// Takes at most 3 bytes a call and is interrupted on every third call.
ssize_t stingy_write(int, const void* buf, size_t count) {
  if (++partial_calls % 3 == 0) {
    errno = EINTR;
    return -1;
  }
  size_t n = count < 3 ? count : 3;
  partial_output.append(static_cast<const char*>(buf), n);
  return static_cast<ssize_t>(n);
}

TEST_F(Console, PartialAndInterruptedWritesAreCompleted) {
  Seam seam;
  host.write = stingy_write;
  partial_output.clear();
  dos_printf("%s=%d|%x|%c", "count", 42, 255u, '!');
  dos_write_console("raw\0bytes", 9);
  EXPECT_EQ(partial_output, std::string("count=42|ff|!raw\0bytes", 22));
}

TEST_F(Console, LongTextIsShownWhole) {
  Seam seam;
  std::string long_text(5000, 'L');
  dos_printf("<%s>", long_text.c_str());
  EXPECT_EQ(seam.output(), "<" + long_text + ">");
}

void* no_memory(size_t) {
  errno = ENOMEM;
  return nullptr;
}

// A text too long for dos_printf's own buffer takes a block of the heap;
// without one, its beginning is shown all the same.
TEST_F(Console, LongTextWithoutMemoryIsShownAsFarAsTheBufferHoldsIt) {
  Seam seam;
  host.malloc = no_memory;
  const std::string long_text = "<" + std::string(5000, 'L') + ">";
  dos_printf("%s", long_text.c_str());
  const std::string shown = seam.output();
  EXPECT_GT(shown.size(), 0u);
  EXPECT_LT(shown.size(), long_text.size());
  EXPECT_EQ(long_text.compare(0, shown.size(), shown), 0) << "not the text's beginning";
}

// The terminal size that the fake query reports, and the descriptor asked.
struct WidthCase {
  int result;             // what the query returns
  unsigned short columns; // the width it reports
  int width;              // what dos_console_width gives
};

const WidthCase WIDTH_CASES[] = {
    {0, 132, 132},
    {0, 40, 40},
    {0, 0, 80},    // a terminal that does not know its width
    {-1, 132, 0},  // no terminal: a pipe or a file, no line to fit
};

const WidthCase* width_case = nullptr;
int width_fd = -1;

int fake_window_size(int fd, struct winsize* size) {
  width_fd = fd;
  *size = {};
  size->ws_col = width_case->columns;
  if (width_case->result != 0) errno = ENOTTY;
  return width_case->result;
}

TEST_F(Console, WidthIsStandardOutputsColumnsOrNoneOnAPipe) {
  Seam seam;
  host.window_size = fake_window_size;
  for (const WidthCase& c : WIDTH_CASES) {
    width_case = &c;
    width_fd = -1;
    EXPECT_EQ(dos_console_width(), c.width) << c.result << " " << c.columns;
    EXPECT_EQ(width_fd, STDOUT_FILENO);
  }
}

// ----- the end

TEST_F(Console, DosExitEndsWithTheCode) {
  Seam seam;
  for (int code : {0, 1, 2}) EXPECT_EQ(exit_code_of([&] { dos_exit(code); }), code);
}

// ----- the terminal's settings

// How a child with a pseudo-terminal as standard input ends its run.
enum class Ending { DOS_EXIT, SIGNAL, IGNORED_SIGNAL };

struct TerminalCase {
  Ending ending;  // the way out
  int sig;        // the signal sent, for SIGNAL and IGNORED_SIGNAL
};

const TerminalCase TERMINAL_CASES[] = {
    {Ending::DOS_EXIT, 0},          {Ending::SIGNAL, SIGINT},
    {Ending::SIGNAL, SIGTERM},      {Ending::SIGNAL, SIGHUP},
    {Ending::IGNORED_SIGNAL, SIGHUP},
    {Ending::SIGNAL, SIGQUIT},      // the terminal's own quit key, live in the run's mode
    {Ending::SIGNAL, SIGPIPE},      // standard output's reader went away
};

constexpr int CHILD_WRONG_MODE = 40;    // the run's mode was not as it must be
constexpr int CHILD_SURVIVED = 41;      // a signal that should end it did not
constexpr int CHILD_EXIT_CODE = 2;      // what the child passes to dos_exit

// In the child: standard input on the terminal `slave`, the run set up,
// then ended as the case says.  Never returns.
[[noreturn]] void child_run(int slave, const TerminalCase& c) {
  dup2(slave, STDIN_FILENO);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) signal(sig, SIG_DFL);
  if (c.ending == Ending::IGNORED_SIGNAL) signal(c.sig, SIG_IGN);
  host_reset();
  console_and_signals_init();
  struct termios mode;
  if (tcgetattr(STDIN_FILENO, &mode) != 0 || (mode.c_lflag & (ICANON | ECHO)) != 0 ||
      (mode.c_oflag & OPOST) == 0) {
    _exit(CHILD_WRONG_MODE);
  }
  if (c.ending != Ending::DOS_EXIT) {
    kill(getpid(), c.sig);
    if (c.ending == Ending::SIGNAL) _exit(CHILD_SURVIVED);
  }
  dos_exit(CHILD_EXIT_CODE);
}

TEST_F(Console, TerminalSettingsComeBackOnEveryWayOut) {
  for (const TerminalCase& c : TERMINAL_CASES) {
    int master, slave;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    struct termios before;
    ASSERT_EQ(tcgetattr(slave, &before), 0);
    ASSERT_NE(before.c_lflag & ICANON, 0u);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) child_run(slave, c);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (c.ending == Ending::SIGNAL) {
      ASSERT_TRUE(WIFSIGNALED(status)) << c.sig << " status " << status;
      EXPECT_EQ(WTERMSIG(status), c.sig);
    } else {
      ASSERT_TRUE(WIFEXITED(status)) << status;
      EXPECT_EQ(WEXITSTATUS(status), CHILD_EXIT_CODE);
    }
    struct termios after;
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag) << c.sig;
    EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
    close(master);
    close(slave);
  }
}

// ----- a terminal that fails

// A terminal whose settings cannot be read or set, or standard input that
// cannot be told to be one: the run goes on with the terminal as it was,
// and nothing is put back on the way out.
struct TerminalFault {
  const char* what;
  int is_terminal;               // what isatty gives
  bool settings_read;            // tcgetattr succeeds
  bool mode_taken;               // tcsetattr succeeds
  bool keys_as_on_a_terminal;    // a key typed ahead is waiting, as on a terminal (a pipe has none)
  std::vector<bool> modes_set;   // each mode tcsetattr was asked for: true with line editing
};

const TerminalFault TERMINAL_FAULTS[] = {
    {"a terminal", 1, true, true, true, {false, true}},  // the run's mode, then the settings back
    {"the run's mode refused", 1, true, false, true, {false}},
    {"settings that cannot be read", 1, false, true, true, {}},
    {"standard input not told to be a terminal", 0, true, true, false, {}},
};

const TerminalFault* terminal_fault = nullptr;
std::vector<bool> modes_set;

int fake_isatty(int) {
  if (!terminal_fault->is_terminal) errno = ENOTTY;
  return terminal_fault->is_terminal;
}

int fake_tcgetattr(int, struct termios* mode) {
  if (!terminal_fault->settings_read) return errno = EIO, -1;
  *mode = {};
  mode->c_lflag = ICANON | ECHO;
  return 0;
}

int fake_tcsetattr(int, int, const struct termios* mode) {
  modes_set.push_back((mode->c_lflag & ICANON) != 0);
  return terminal_fault->mode_taken ? 0 : (errno = EIO, -1);
}

// The run's handlers are kept out of the test program.
int no_handlers(int, const struct sigaction*, struct sigaction* old) {
  if (old != nullptr) *old = {};  // SIG_DFL
  return 0;
}

int no_atexit(void (*)()) { return 0; }

// The console started on a terminal that behaves as `fault` says: what the
// console finds counts, and the run's handlers stay out of the test program.
void start_on_terminal(const TerminalFault& fault) {
  console_test_terminal(-1);
  terminal_fault = &fault;
  host.isatty = fake_isatty;
  host.tcgetattr = fake_tcgetattr;
  host.tcsetattr = fake_tcsetattr;
  host.sigaction = no_handlers;
  host.atexit = no_atexit;
  console_and_signals_init();
}

TEST_F(Console, ATerminalThatFailsIsLeftAsItWas) {
  for (const TerminalFault& c : TERMINAL_FAULTS) {
    SCOPED_TRACE(c.what);
    Seam seam;
    modes_set.clear();
    start_on_terminal(c);
    seam.type("x");
    EXPECT_EQ(dos_key_waiting() != 0, c.keys_as_on_a_terminal);
    EXPECT_EQ(exit_code_of([] { dos_exit(0); }), 0);
    EXPECT_EQ(modes_set, c.modes_set);
  }
}

// ----- a console that fails

// What the reads of standard input give, one step a read: a byte, no bytes
// (NO_BYTES), or a failure (-errno); the last step repeats.
constexpr int NO_BYTES = 256;
std::vector<int> read_steps;
size_t read_calls = 0;

ssize_t scripted_read(int fd, void* buf, size_t count) {
  if (fd != STDIN_FILENO) return read(fd, buf, count);
  const int step = read_steps[std::min(read_calls++, read_steps.size() - 1)];
  if (step < 0) return errno = -step, -1;
  if (step == NO_BYTES) return 0;
  *static_cast<unsigned char*>(buf) = static_cast<unsigned char>(step);
  return 1;
}

// A read that fails is no key and no end of input: DOS_KEY_FAILED, with or
// without the echo, and the keys behind it stay unread.  Reads that are
// interrupted, or find non-blocking input empty, are tried again, but not
// without end.  A terminal in the run's mode gives a byte to every read: one
// of none is a terminal hung up.
struct ReadFault {
  const char* what;
  bool run_mode;           // standard input is a terminal in the run's mode, else a pipe
  std::vector<int> steps;  // what the reads give
  std::vector<int> keys;   // what the successive reads of a key give
  const char* reason;      // dos_failure_reason after a failed read
};

const ReadFault READ_FAULTS[] = {
    {"an I/O error between two keys", false, {'y', -EIO, 'n'}, {'y', DOS_KEY_FAILED}, "Input/output error"},
    {"standard input closed", false, {-EBADF}, {DOS_KEY_FAILED}, "Bad file descriptor"},
    {"interrupted three times, then a key", false, {-EINTR, -EINTR, -EINTR, 'y', NO_BYTES}, {'y', -1}, ""},
    {"interrupted without end", false, {-EINTR}, {DOS_KEY_FAILED}, "Interrupted system call"},
    {"non-blocking input without a key yet", false, {-EAGAIN, 'n', NO_BYTES}, {'n', -1}, ""},
    {"the end of a pipe", false, {'y', NO_BYTES}, {'y', -1, -1}, ""},
    {"a terminal hung up", true, {'y', NO_BYTES}, {'y', DOS_KEY_FAILED}, "Input/output error"},
};

TEST_F(Console, AReadThatFailsIsNoKey) {
  for (const ReadFault& c : READ_FAULTS) {
    for (bool echo : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (echo ? " with the echo" : ""));
      Seam seam;
      if (c.run_mode) {
        start_on_terminal(TERMINAL_FAULTS[0]);
      } else {
        seam.piped();
      }
      read_steps = c.steps;
      read_calls = 0;
      host.read = scripted_read;
      for (size_t i = 0; i < c.keys.size(); i++)
        EXPECT_EQ(echo ? dos_read_key_echo() : dos_read_key(), c.keys[i]) << "read " << i;
      if (c.keys.back() == DOS_KEY_FAILED) {
        char reason[80];
        dos_failure_reason(reason, sizeof reason);
        EXPECT_STREQ(reason, c.reason);
      }
      EXPECT_LE(read_calls, c.steps.size() + 100) << "retried without end";
      console_restore();
    }
  }
}

// Writes to standard output that fail as the case says, from the byte
// `stored` on; standard error caught.
struct WriteFault {
  const char* what;
  int error;          // errno of the writes that fail; 0: they store nothing but do not fail
  size_t stored;      // bytes stored before the writes begin to fail
  const char* reason;  // the host's words for the failure
};

const WriteFault WRITE_FAULTS[] = {
    {"an I/O error", EIO, 0, "Input/output error"},
    {"a full disk, part of the question stored", ENOSPC, 5, "No space left on device"},
    {"interrupted without end", EINTR, 0, "Interrupted system call"},
    {"blocked without end", EAGAIN, 0, "Resource temporarily unavailable"},
    {"writes that store nothing", 0, 0, "Input/output error"},
};

const WriteFault* write_fault = nullptr;
size_t stored_so_far = 0;
std::string standard_error;

ssize_t failing_write(int fd, const void* buf, size_t count) {
  if (fd == STDERR_FILENO) {
    standard_error.append(static_cast<const char*>(buf), count);
    return static_cast<ssize_t>(count);
  }
  if (fd != STDOUT_FILENO) return write(fd, buf, count);
  if (stored_so_far < write_fault->stored) {
    const size_t n = std::min(count, write_fault->stored - stored_so_far);
    stored_so_far += n;
    return static_cast<ssize_t>(n);
  }
  if (write_fault->error == 0) return 0;
  return errno = write_fault->error, -1;
}

// A question whose text could not be written takes no answer: the next
// read of one gives DOS_KEY_FAILED and reads no key (nothing waits for a
// key to a question never shown), and standard error names the failure
// once.  Once the console takes text again, answers are read again.
TEST_F(Console, AQuestionThatCouldNotBeShownTakesNoAnswer) {
  for (const WriteFault& c : WRITE_FAULTS) {
    SCOPED_TRACE(c.what);
    Seam seam;
    seam.type("yn");
    const auto shown = host.write;
    write_fault = &c;
    stored_so_far = 0;
    standard_error.clear();
    host.write = failing_write;
    const std::string notice = std::string("twinlst: cannot write to standard output (") + c.reason + ")\n";
    for (int question = 0; question < 2; question++) {
      dos_printf("\n\tDelete it ? (y=yes, else no): ");
      EXPECT_EQ(dos_read_key_echo(), DOS_KEY_FAILED) << "question " << question;
      char reason[80];
      dos_failure_reason(reason, sizeof reason);
      EXPECT_STREQ(reason, c.reason);
      EXPECT_EQ(seam.keys_left(), 2u) << "a key was read for a question not shown";
      EXPECT_EQ(standard_error, notice) << "named once";
    }
    host.write = shown;
    dos_printf("\n\tDelete it ? (y=yes, else no): ");
    EXPECT_EQ(dos_read_key_echo(), 'y');
    EXPECT_EQ(dos_read_key(), 'n') << "the poll's read needs no question";
  }
}

// ----- the save's copy when a signal ends the run

struct RemovalCase {
  bool terminal;  // standard input is a terminal, else a pipe
  int sig;        // the signal that ends the run
  bool armed;     // the file was handed to dos_remove_at_signal (and not taken back)
};

const RemovalCase REMOVAL_CASES[] = {
    {false, SIGTERM, true}, {false, SIGINT, true}, {false, SIGHUP, true},
    {false, SIGPIPE, true}, {true, SIGTERM, true},  {true, SIGINT, true},
    {false, SIGTERM, false},  // taken back: it stays
};

// In the child: standard input on `input`, the run set up, `path` handed
// over (and for an unarmed case taken back), then the signal.
[[noreturn]] void child_removal(int input, const RemovalCase& c, const std::string& path) {
  dup2(input, STDIN_FILENO);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) signal(sig, SIG_DFL);
  host_reset();
  console_and_signals_init();
  dos_remove_at_signal(path.c_str());
  if (!c.armed) dos_remove_at_signal(nullptr);
  kill(getpid(), c.sig);
  _exit(CHILD_SURVIVED);
}

TEST_F(Console, ASignalThatEndsTheRunRemovesTheFileHandedOver) {
  const std::string folder = make_temp_dir("twinlst-removal");
  ASSERT_FALSE(folder.empty());
  const std::string path = folder + "/TWINLST.TMP";
  for (const RemovalCase& c : REMOVAL_CASES) {
    SCOPED_TRACE(std::to_string(c.sig) + (c.terminal ? " on a terminal" : " through a pipe") +
                 (c.armed ? "" : ", taken back"));
    FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    int master = -1, input = -1, pipe_ends[2] = {-1, -1};
    if (c.terminal) {
      ASSERT_EQ(openpty(&master, &input, nullptr, nullptr, nullptr), 0);
    } else {
      ASSERT_EQ(pipe(pipe_ends), 0);
      input = pipe_ends[0];
    }
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) child_removal(input, c, path);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), c.sig);
    EXPECT_EQ(access(path.c_str(), F_OK) == 0, !c.armed);
    for (int fd : {master, input, pipe_ends[1]})
      if (fd >= 0) close(fd);
    unlink(path.c_str());
  }
  rmdir(folder.c_str());
}

// The handlers of the run, caught as they are put in place, and the
// signals they raise, kept from reaching the test program.
void (*caught_handlers[NSIG])(int);
std::vector<int> raised;

int catch_handlers(int sig, const struct sigaction* action, struct sigaction* old) {
  if (old != nullptr) *old = {};  // SIG_DFL
  if (action != nullptr) caught_handlers[sig] = action->sa_handler;
  return 0;
}

int record_raise(int sig) {
  raised.push_back(sig);
  return 0;
}

int no_terminal(int) { return errno = ENOTTY, 0; }

int refuse_unlink(int, const char*, int) { return errno = EACCES, -1; }

// A copy that cannot be removed keeps no signal from ending the run.
TEST_F(Console, ASignalEndsTheRunWhenTheFileHandedOverCannotBeRemoved) {
  const std::string folder = make_temp_dir("twinlst-removal");
  ASSERT_FALSE(folder.empty());
  const std::string path = folder + "/TWINLST.TMP";
  for (const bool removable : {true, false}) {
    SCOPED_TRACE(removable ? "removable" : "not removable");
    FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    std::fill(std::begin(caught_handlers), std::end(caught_handlers), nullptr);
    raised.clear();
    host.isatty = no_terminal;
    host.sigaction = catch_handlers;
    host.raise = record_raise;
    if (!removable) host.unlinkat = refuse_unlink;
    console_and_signals_init();
    dos_remove_at_signal(path.c_str());
    ASSERT_NE(caught_handlers[SIGTERM], nullptr);
    caught_handlers[SIGTERM](SIGTERM);
    EXPECT_EQ(raised, std::vector<int>{SIGTERM}) << "the run ends by the signal that came";
    EXPECT_EQ(access(path.c_str(), F_OK) == 0, !removable);
    dos_remove_at_signal(nullptr);
    host_reset();
    unlink(path.c_str());
  }
  rmdir(folder.c_str());
}

}  // namespace
