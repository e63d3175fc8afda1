// The console side of the Windows host layer: the keyboard, the text shown,
// the notices, the console's width, and the end of a run whose window
// closes with it.
//
// A console is polled (PeekConsoleInputW) and read by its events
// (ReadConsoleInputW): one key per key press, nothing echoed by Windows,
// ESC seen at any time; an arrow or function key is one key that is not y,
// and a key that only changes the state (Shift, Ctrl, Alt, the locks) is no
// key.  The console's own mode is not changed, so nothing needs putting
// back.  Standard input that is no console is read as a pipe: every byte
// but CR and LF, which separate answers, is one answer, the ESC polls see
// no key, and at the end of the input every prompt reads as no.  Text goes
// to a console as UTF-16 (WriteConsoleW), so host names show as they are,
// and to a pipe or file as the UTF-8 bytes it is, its lines ended by CR LF
// as the DOS program's.  Messages and notices name host paths as Windows
// shows them, never in the layer's long form.  There is no stop by Ctrl-Z
// to come back from, so no question is shown again.
//
// A console that fails is never taken for an answer: a read that fails
// gives DOS_KEY_FAILED, and so does the next answer's read after a write to
// standard output that failed (the question may not have been shown).
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/win32/console.h"

#include "platform/host_printf.h"
#include "platform/services.h"
#include "platform/win32/failure.h"
#include "platform/win32/host.h"
#include "platform/win32/text.h"

namespace {

constexpr int KEY_NONE = -1;          // end of input
constexpr int KEY_FAILED = DOS_KEY_FAILED;  // the read failed: no key, and no end of input either
constexpr int KEY_ESC = 27;
constexpr int KEY_OTHER = 0;          // an arrow or function key, or a character beyond ASCII
constexpr int DEFAULT_WIDTH = 80;

struct Console {
  bool known = false;
  HANDLE input = INVALID_HANDLE_VALUE;
  HANDLE output = INVALID_HANDLE_VALUE;
  HANDLE error = INVALID_HANDLE_VALUE;
  bool input_console = false;
  bool output_console = false;
  bool error_console = false;
  bool window_held = false;  // the run's end asked for its key already
  DWORD output_failure = 0;          // a write to standard output failed since the last answer: its error
  bool output_failure_told = false;  // that failure was named on standard error, once for the run
};

Console console;

// True while standard output's last line has no line end yet (a question
// waits for its answer): written by the run, read by the control handler's
// thread.
std::atomic<bool> line_open{false};

bool is_console(HANDLE h) {
  DWORD mode;
  return h != INVALID_HANDLE_VALUE && h != nullptr && win32.get_console_mode(h, &mode);
}

void know_console() {
  if (console.known) return;
  console.input = win32.get_std_handle(STD_INPUT_HANDLE);
  console.output = win32.get_std_handle(STD_OUTPUT_HANDLE);
  console.error = win32.get_std_handle(STD_ERROR_HANDLE);
  console.input_console = is_console(console.input);
  console.output_console = is_console(console.output);
  console.error_console = is_console(console.error);
  console.known = true;
}

// The bytes for a pipe or a file: every LF with a CR before it, so that
// the lines end as the DOS program's do.
std::string with_cr_lf(const char* text, size_t count) {
  std::string bytes;
  bytes.reserve(count + count / 16);
  for (size_t i = 0; i < count; i++) {
    if (text[i] == '\n') bytes += '\r';
    bytes += text[i];
  }
  return bytes;
}

// The error of a write that stored nothing though it succeeded.
DWORD error_of(BOOL done) { return done ? ERROR_WRITE_FAULT : GetLastError(); }

// All `count` bytes to `h`; 0 when they were written, else the error of
// the write that failed or stored nothing, which ends the call (so that a
// write that keeps failing is never waited for).  No handle has nothing to
// fail.
DWORD write_to(HANDLE h, bool to_console, const char* text, size_t count) {
  if (h == INVALID_HANDLE_VALUE || h == nullptr || count == 0) return 0;
  if (to_console) {
    std::wstring wide = widen(text, count);
    const wchar_t* at = wide.data();
    size_t left = wide.size();
    while (left > 0) {
      DWORD written = 0;
      const BOOL done = win32.write_console(h, at, static_cast<DWORD>(left), &written, nullptr);
      if (!done || written == 0) return error_of(done);
      at += written;
      left -= written;
    }
    return 0;
  }
  const std::string bytes = with_cr_lf(text, count);
  text = bytes.data();
  count = bytes.size();
  while (count > 0) {
    DWORD written = 0;
    const BOOL done = win32.write_file(h, text, static_cast<DWORD>(count), &written, nullptr);
    if (!done || written == 0) return error_of(done);
    text += written;
    count -= written;
  }
  return 0;
}

void write_err(const char* text, size_t count) {
  know_console();
  write_to(console.error, console.error_console, text, count);
}

// A write to standard output failed with `error`: kept for the next answer,
// and named on standard error the first time (standard error may still
// reach the user when standard output is a full disk's file).
void note_output_failure(DWORD error) {
  if (console.output_failure == 0) console.output_failure = error;
  if (console.output_failure_told) return;
  console.output_failure_told = true;
  char words[256];
  failure_words(error, words, sizeof words);
  const std::string notice = std::string("twinlst: cannot write to standard output (") + words + ")\n";
  write_err(notice.data(), notice.size());
}

// All `count` bytes to standard output (UTF-16 to a console, bytes as they
// stand, LF as CR LF, to a pipe or file) or to standard error.
void write_out(const char* text, size_t count) {
  know_console();
  const DWORD error = write_to(console.output, console.output_console, text, count);
  if (error != 0) note_output_failure(error);
  if (count > 0) line_open = text[count - 1] != '\n';
}

// A message to standard output, its host paths shown as Windows shows them.
void write_message(const char* text, size_t count) {
  const std::string shown = plain_paths(text, count);
  write_out(shown.data(), shown.size());
}

// The key an input event gives: a key press's character, KEY_ESC for the
// ESC key by its key code (Wine's console gives it the character 0),
// KEY_OTHER for an arrow or function key; false for every other event (a
// key let go, the mouse, a change of size, a key that only shifts).
bool key_of(const INPUT_RECORD& event, int* key) {
  if (event.EventType != KEY_EVENT || !event.Event.KeyEvent.bKeyDown) return false;
  const KEY_EVENT_RECORD& k = event.Event.KeyEvent;
  switch (k.wVirtualKeyCode) {
    case VK_SHIFT: case VK_CONTROL: case VK_MENU: case VK_CAPITAL: case VK_NUMLOCK: case VK_SCROLL:
    case VK_LWIN: case VK_RWIN: case VK_APPS:
      return false;
    case VK_ESCAPE:
      *key = KEY_ESC;
      return true;
    default:
      break;
  }
  wchar_t c = k.uChar.UnicodeChar;
  *key = c != 0 && c < 0x80 ? static_cast<int>(c) : KEY_OTHER;
  return true;
}

// A console has no end of input: a read that fails, or gives no event
// though it waits for one, is a console that failed.
int read_console_key() {
  for (;;) {
    INPUT_RECORD event;
    DWORD got = 0;
    const BOOL done = win32.read_console_input(console.input, &event, 1, &got);
    if (!done || got != 1) {
      note_failure(done ? ERROR_READ_FAULT : GetLastError());
      return KEY_FAILED;
    }
    int key;
    if (key_of(event, &key)) return key;
  }
}

// CR and LF only separate answers: one a byte or one a line.  A read of no
// bytes, or a pipe whose writer is gone, is the end of the input; any
// other failure is no end but a failed read.
int read_pipe_byte() {
  for (;;) {
    unsigned char byte;
    DWORD got = 0;
    if (!win32.read_file(console.input, &byte, 1, &got, nullptr)) {
      const DWORD error = GetLastError();
      if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return KEY_NONE;
      note_failure(error);
      return KEY_FAILED;
    }
    if (got != 1) return KEY_NONE;
    if (byte != '\r' && byte != '\n') return byte;
  }
}

int read_key() {
  know_console();
  return console.input_console ? read_console_key() : read_pipe_byte();
}

}  // namespace

void console_init() { know_console(); }

void dos_question_about(const char*) {}

void dos_write_error(const char* text) {
  std::string line;
  const std::string shown = plain_paths(text, strlen(text));
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(shown.c_str()); *p != 0; p++) {
    if (*p >= 0x20 && *p != 0x7F) {
      line += static_cast<char>(*p);
      continue;
    }
    char escape[5];
    std::snprintf(escape, sizeof escape, "\\x%02X", *p);
    line += escape;
  }
  line += '\n';
  write_err(line.data(), line.size());
}

void console_forget() {
  console = Console{};
  line_open = false;
}

// A console gets CR LF, as a pipe does: Wine's console shows a line end of
// LF alone only once more text follows it, and none follows the run's end.
void console_end_line() {
  if (!line_open) return;
  know_console();
  if (console.output_console)
    write_out("\r\n", 2);
  else
    write_out("\n", 1);  // CR LF, as every line end to a pipe
}

// ---------------------------------------------------------------- keyboard

int dos_key_waiting() {
  know_console();
  // Through a pipe, keys sent ahead are the prompts' answers, never ESC polls.
  if (!console.input_console) return 0;
  for (;;) {
    INPUT_RECORD event;
    DWORD got = 0;
    if (!win32.peek_console_input(console.input, &event, 1, &got) || got == 0) return 0;
    int key;
    if (key_of(event, &key)) return 1;
    // Not a key: taken out, so that the next look sees what follows.
    if (!win32.read_console_input(console.input, &event, 1, &got)) return 0;
  }
}

int dos_read_key() { return read_key(); }

// An answer counts only to a question shown whole: after a write to
// standard output that failed, none is read.
int dos_read_key_echo() {
  const DWORD lost = console.output_failure;
  console.output_failure = 0;
  if (lost != 0) {
    note_failure(lost);
    return KEY_FAILED;
  }
  int key = read_key();
  if (key >= 0 && key != KEY_OTHER && key != KEY_ESC) {
    char byte = static_cast<char>(key);
    write_out(&byte, 1);
  }
  return key;
}

// ---------------------------------------------------------------- console

void dos_printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  print_formatted(write_message, win32.malloc, win32.free, format, args);
  va_end(args);
}

void dos_write_console(const char* text, int count) {
  if (count > 0) write_out(text, static_cast<size_t>(count));
}

int dos_console_width() {
  know_console();
  if (!console.output_console) return 0;  // a pipe or a file: no line to fit
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!win32.get_console_screen_buffer_info(console.output, &info)) return DEFAULT_WIDTH;
  int width = info.srWindow.Right - info.srWindow.Left + 1;
  return width > 0 ? width : DEFAULT_WIDTH;
}

// ---------------------------------------------------------------- the window's end

namespace {

constexpr char CLOSE_PROMPT[] = "Press any key to close this window.";

// True under Wine, whose ntdll alone exports wine_get_version.  Wine gives
// the console of a run typed into a terminal this one process as well, so
// no run there waits.
bool under_wine() {
  HMODULE ntdll = win32.get_module_handle(L"ntdll.dll");
  return ntdll != nullptr && win32.get_proc_address(ntdll, "wine_get_version") != nullptr;
}

// True when the console's window closes as the run ends: the run reads and
// writes a console of which it is the only process (Explorer opened the
// window for it; a shell the run was typed into shares its console).
bool window_closes_with_the_run() {
  know_console();
  if (!console.input_console || !console.output_console) return false;
  DWORD processes[2];
  return win32.get_console_process_list(processes, 2) == 1 && !under_wine();
}

}  // namespace

void console_hold_window() {
  if (console.window_held || !window_closes_with_the_run()) return;
  console.window_held = true;
  console_end_line();
  write_out(CLOSE_PROMPT, sizeof CLOSE_PROMPT - 1);
  // A key typed before the line is no answer to it; where the buffer
  // cannot be emptied, such a key ends the wait, as any key would.
  win32.flush_console_input_buffer(console.input);
  read_console_key();  // a key press, or a failed read (the console gone): the run ends either way
}
