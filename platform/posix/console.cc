// The console side of the host layer: the keyboard over standard input, the
// console over standard output and its width, notices on standard error,
// and the terminal's mode for the run with its ways back (console.h): on
// every way out, and across a stop by Ctrl-Z, whose signals start.cc
// handles.
//
// Keys, text and the terminal go through the host table (`host.read`,
// `host.write`, `host.poll`, `host.tcsetattr`, ...), so that a test can
// feed keys, catch what is shown and make the terminal fail.
//
// A console that fails is never taken for an answer: a read that fails
// gives DOS_KEY_FAILED, and so does the next answer's read after a write
// to standard output that failed (the question may not have been shown).
// No read or write is retried without end.
#include "platform/posix/console.h"

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <errno.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/services.h"
#include "platform/host_printf.h"
#include "platform/posix/failure.h"
#include "platform/posix/host.h"

namespace {

// ---------------------------------------------------------------- console state

constexpr int KEY_NONE = -1;               // end of input
constexpr int KEY_FAILED = DOS_KEY_FAILED;  // the read failed: no key, and no end of input either
constexpr int KEY_ESC = 27;                // the key that cancels a run
constexpr int KEY_SEQUENCE = 0;            // an arrow or function key, as one key
constexpr int SEQUENCE_WAIT_MS = 25;       // how long the rest of an escape sequence may lag
constexpr int SEQUENCE_MAX_BYTES = 32;     // a sequence longer than this is cut off
constexpr int DEFAULT_WIDTH = 80;          // columns of a terminal that does not tell
constexpr int QUESTION_LINE_SIZE = 256;    // the console's last line kept, for a question shown again
constexpr int TRIES_WITHOUT_PROGRESS = 100;  // interrupted or blocked calls in a row before one counts as failed
constexpr int WRITE_WAIT_MS = 100;           // how long a blocked write waits for room before it tries again

struct ConsoleState {
  struct termios saved;        // the terminal's settings before the run
  struct termios run_mode;     // the settings the run reads keys in
  int terminal_changed;        // `saved` must be put back on the way out
  int stdin_terminal;          // standard input is a terminal (set by console_keep_terminal)
  int terminal_override;       // a test's answer for stdin_terminal: -1 none, 0 or 1
  int held_key;                // a byte read after a lone ESC, to be given next; -1 none
  int output_failure;          // errno of a write to standard output that failed since the last answer; 0 none
  int output_failure_told;     // that failure was named on standard error, once for the run
};

ConsoleState console = {{}, {}, 0, 0, -1, -1, 0, 0};

// What a question waiting for its answer shows again once the run is
// continued after a stop (Ctrl-Z, fg): the console's last unfinished line,
// which is the question, and what it is about.  The lines change only while
// no question waits, so the handler that shows them never sees half a line.
struct Question {
  char line[QUESTION_LINE_SIZE];   // the output since its last line end, cut to fit
  int line_length;
  char about[QUESTION_LINE_SIZE];  // dos_question_about's text, cut to fit; "" none
  int about_length;
  volatile sig_atomic_t waiting;   // a question reads its answer now
};

Question question = {{0}, 0, {0}, 0, 0};

int input_is_terminal() {
  if (console.terminal_override >= 0) return console.terminal_override;
  return console.stdin_terminal;
}

// ---------------------------------------------------------------- terminal mode

// Nonzero when the run's process group owns the terminal: a job sent to
// the background leaves the terminal's settings to the job in front.
int terminal_is_ours() { return host.tcgetpgrp(STDIN_FILENO) == host.getpgrp(); }

void restore_at_exit() { console_restore(); }

// The question that waits, shown again on lines of its own: what it is
// about, then the question.
void show_question_again() {
  write_all_to(STDOUT_FILENO, "\n", 1);
  if (question.about_length > 0) {
    write_all_to(STDOUT_FILENO, "\t", 1);
    write_all_to(STDOUT_FILENO, question.about, static_cast<size_t>(question.about_length));
    write_all_to(STDOUT_FILENO, "\n", 1);
  }
  write_all_to(STDOUT_FILENO, question.line, static_cast<size_t>(question.line_length));
}

// ---------------------------------------------------------------- output

// Keeps the console's last unfinished line, as far as it fits.
void follow_last_line(const char* text, size_t count) {
  for (size_t i = 0; i < count; i++) {
    if (text[i] == '\n' || text[i] == '\r')
      question.line_length = 0;
    else if (question.line_length < QUESTION_LINE_SIZE)
      question.line[question.line_length++] = text[i];
  }
}

// A write to standard output failed with `error`: kept for the next
// answer, and named on standard error the first time (standard error may
// still reach the user when standard output is a full disk's file).
void note_output_failure(int error) {
  if (console.output_failure == 0) console.output_failure = error;
  if (console.output_failure_told) return;
  console.output_failure_told = 1;
  write_escaped_error("twinlst: cannot write to standard output (");
  write_escaped_error(strerror(error));
  write_all_to(STDERR_FILENO, ")\n", 2);
}

// All `count` bytes to standard output.
void write_all(const char* text, size_t count) {
  follow_last_line(text, count);
  if (!write_all_to(STDOUT_FILENO, text, count)) note_output_failure(errno);
}

// ---------------------------------------------------------------- keyboard

// Waits up to `timeout_ms` (-1: as long as it takes) for `events` on `fd`.
void wait_for(int fd, short events, int timeout_ms) {
  struct pollfd p = {fd, events, 0};
  host.poll(&p, 1, timeout_ms);
}

// A terminal in the run's mode gives at least one byte to every read (VMIN
// 1): a read of none is a terminal hung up.  From a pipe or a file, and on
// a terminal left in its own mode (where Ctrl-D ends a line of none), it
// is the end of the input.
bool hung_up() { return console.terminal_changed && input_is_terminal(); }

// One byte from standard input, waiting for it; KEY_NONE at the end of
// input, KEY_FAILED (its reason noted) when the read fails.  A read that
// is interrupted, or would block on input left non-blocking, is tried
// again, a bounded number of times in a row.
int read_byte() {
  unsigned char byte;
  for (int tries = 1;; tries++) {
    ssize_t got = host.read(STDIN_FILENO, &byte, 1);
    if (got == 1) return byte;
    if (got == 0 && !hung_up()) return KEY_NONE;
    const int error = got == 0 ? EIO : errno;
    const bool again = error == EINTR || error == EAGAIN || error == EWOULDBLOCK;
    if (!again || tries >= TRIES_WITHOUT_PROGRESS) {
      note_failure(error);
      return KEY_FAILED;
    }
    if (error != EINTR) wait_for(STDIN_FILENO, POLLIN, -1);
  }
}

// Nonzero when a byte of standard input can be read within `timeout_ms`.
int byte_ready(int timeout_ms) {
  struct pollfd p = {STDIN_FILENO, POLLIN, 0};
  for (;;) {
    int ready = host.poll(&p, 1, timeout_ms);
    if (ready < 0 && errno == EINTR) continue;
    return ready > 0 && (p.revents & POLLIN) != 0;
  }
}

// The next byte of an escape sequence, KEY_NONE when none follows at once,
// or KEY_FAILED.
int sequence_byte() {
  if (!byte_ready(SEQUENCE_WAIT_MS)) return KEY_NONE;
  return read_byte();
}

// Reads the rest of a sequence after ESC '[' (parameters and intermediates,
// then one final byte 0x40-0x7E) or after ESC 'O' (one final byte).
void swallow_sequence(int introducer) {
  if (introducer == 'O') {
    sequence_byte();
    return;
  }
  for (int i = 0; i < SEQUENCE_MAX_BYTES; i++) {
    int byte = sequence_byte();
    if (byte < 0 || (byte >= 0x40 && byte <= 0x7E)) return;
  }
}

// After an ESC: an escape sequence is one key that is not ESC, so that an
// arrow key typed during the walk never cancels the run; a lone ESC is ESC.
// A byte that follows at once but starts no sequence, or a read that
// failed, is held for the next read.
int after_escape() {
  int next = sequence_byte();
  if (next == '[' || next == 'O') {
    swallow_sequence(next);
    return KEY_SEQUENCE;
  }
  console.held_key = next;
  return KEY_ESC;
}

// Through a pipe or from a file, answers come one a byte or one a line
// (printf 'y\nn\n', a here-document, a file of DOS lines): a CR or LF
// separates answers and is never one itself.  KEY_NONE at the end,
// KEY_FAILED when a read fails.
int read_piped_key() {
  int key = read_byte();
  while (key == '\r' || key == '\n') key = read_byte();
  return key;
}

// One key: a held byte first, else a byte from standard input.  Only a
// terminal sends escape sequences, and there Enter is a key like any other.
int read_key() {
  if (console.held_key != KEY_NONE) {
    int key = console.held_key;
    console.held_key = KEY_NONE;
    return key;
  }
  if (!input_is_terminal()) return read_piped_key();
  int key = read_byte();
  if (key == KEY_ESC) return after_escape();
  return key;
}

}  // namespace

// ---------------------------------------------------------------- output

// Partial writes are continued; interrupted ones, and ones that would block
// on output left non-blocking (after a wait for room), are tried again, a
// bounded number of times in a row, so that a write that keeps failing is
// never waited for without end.  A write that stores nothing fails.
bool write_all_to(int fd, const char* text, size_t count) {
  for (int tries = 1; count > 0; tries++) {
    ssize_t written = host.write(fd, text, count);
    if (written > 0) {
      text += written;
      count -= static_cast<size_t>(written);
      tries = 0;
      continue;
    }
    const int error = written == 0 ? EIO : errno;
    const bool again = error == EINTR || error == EAGAIN || error == EWOULDBLOCK;
    if (!again || tries >= TRIES_WITHOUT_PROGRESS) {
      errno = error;
      return false;
    }
    if (error != EINTR) wait_for(fd, POLLOUT, WRITE_WAIT_MS);
  }
  return true;
}

// Writes the text in runs, each control byte as its \xNN escape.
void write_escaped_error(const char* text) {
  const char* run = text;  // bytes not yet written that need no escape
  for (const char* p = text;; p++) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c != 0 && c >= 0x20 && c != 0x7F) continue;
    write_all_to(STDERR_FILENO, run, static_cast<size_t>(p - run));
    if (c == 0) break;
    char escape[5];
    std::snprintf(escape, sizeof escape, "\\x%02X", c);
    write_all_to(STDERR_FILENO, escape, 4);
    run = p + 1;
  }
}

void dos_write_error(const char* text) {
  write_escaped_error(text);
  write_all_to(STDERR_FILENO, "\n", 1);
}

// ---------------------------------------------------------------- the terminal's mode for the run

bool console_keep_terminal() {
  console.stdin_terminal = host.isatty(STDIN_FILENO);
  if (!console.stdin_terminal || console.terminal_changed) return false;
  if (host.tcgetattr(STDIN_FILENO, &console.saved) != 0) return false;
  struct termios raw = console.saved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  console.run_mode = raw;
  // The way back is in place before the mode changes, so that a signal at
  // any moment finds it; putting back settings not yet changed is harmless.
  console.terminal_changed = 1;
  return true;
}

bool console_enter_run_mode() {
  // TCSANOW: keys typed ahead stay in the input, for the prompts and polls.
  if (host.tcsetattr(STDIN_FILENO, TCSANOW, &console.run_mode) != 0) {
    console.terminal_changed = 0;
    return false;
  }
  host.atexit(restore_at_exit);
  return true;
}

void console_restore() {
  if (!console.terminal_changed) return;
  host.tcsetattr(STDIN_FILENO, TCSANOW, &console.saved);
  console.terminal_changed = 0;
}

void console_settings_back(bool only_when_ours) {
  if (console.terminal_changed && (!only_when_ours || terminal_is_ours()))
    host.tcsetattr(STDIN_FILENO, TCSANOW, &console.saved);
}

void console_continued() {
  if (console.terminal_changed && terminal_is_ours())
    host.tcsetattr(STDIN_FILENO, TCSANOW, &console.run_mode);
  if (question.waiting) show_question_again();
}

void console_test_terminal(int mode) {
  console.terminal_override = mode;
  console.held_key = KEY_NONE;
  console.output_failure = 0;
  console.output_failure_told = 0;
}

// ---------------------------------------------------------------- keyboard

int dos_key_waiting() {
  // Through a pipe, keys sent ahead are the prompts' answers, never ESC polls.
  if (!input_is_terminal()) return 0;
  if (console.held_key != KEY_NONE) return 1;
  return byte_ready(0);
}

int dos_read_key() { return read_key(); }

void dos_question_about(const char* text) {
  int length = 0;
  for (; text != nullptr && text[length] != 0 && length < QUESTION_LINE_SIZE; length++)
    question.about[length] = text[length];
  question.about_length = length;
}

// An answer counts only to a question shown whole: after a write to
// standard output that failed, none is read.
int dos_read_key_echo() {
  const int lost = console.output_failure;
  console.output_failure = 0;
  if (lost != 0) {
    note_failure(lost);
    return KEY_FAILED;
  }
  question.waiting = 1;
  int key = read_key();
  question.waiting = 0;
  // ESC is not shown: the terminal would take it, and the letter after it,
  // for a command of its own.
  if (key >= 0 && key != KEY_SEQUENCE && key != KEY_ESC) {
    char byte = static_cast<char>(key);
    write_all(&byte, 1);
  }
  return key;
}

// ---------------------------------------------------------------- console

void dos_printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  print_formatted(write_all, host.malloc, host.free, format, args);
  va_end(args);
}

void dos_write_console(const char* text, int count) {
  if (count <= 0) return;
  write_all(text, static_cast<size_t>(count));
}


// Asked at every call: one query of standard output, so that a terminal
// resized during the run is followed at its next status line.
int dos_console_width() {
  struct winsize size;
  if (host.window_size(STDOUT_FILENO, &size) != 0) return 0;  // a pipe or a file
  return size.ws_col != 0 ? size.ws_col : DEFAULT_WIDTH;
}
