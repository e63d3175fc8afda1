// The keyboard and the console of the DOS build, by int 21h: keys by
// function 06h, standard input redirected from a file as a pipe, and text
// to handles 1 and 2; the console in raw mode for the run.
#include <cstdarg>
#include <cstring>

#include "platform/dos/console.h"
#include "platform/dos/int21.h"
#include "platform/services.h"

namespace {

// The bits of a handle's device word (IOCTL function 0) that the console
// looks at.
constexpr uint16_t RAW = 0x20;     // a device in raw mode: DOS acts on no Ctrl-C, Ctrl-S or Ctrl-P
constexpr uint16_t DEVICE = 0x80;  // a device, not a file

// What the console found at start (console_start), and a key read ahead.
struct Console {
  uint16_t found[2];  // the device words of handles 0 and 1 as found; 0 once given back
  int held_key;       // a key dos_key_waiting read, for the next read; -1 none
};

Console console;

bool input_is_device() { return (console.found[0] & DEVICE) != 0; }
bool output_is_device() { return (console.found[1] & DEVICE) != 0; }

// IOCTL function 0 on `handle`: its device word.  One that DOS does not
// give counts as a device in raw mode, which is left as it is.
uint16_t device_word(uint16_t handle) {
  DosRegisters r = {0x4400, handle, 0, 0, 0, 0};
  return int21(r) ? DEVICE | RAW : r.dx;
}

// IOCTL function 1 on handles 0 and 1 where either is a device found in
// cooked mode (the console, or the device the output is redirected to):
// the lower half of its device word, with `raw` or as found.
void set_device_mode(uint16_t raw) {
  for (uint16_t handle = 0; handle < 2; handle++) {
    const uint16_t word = console.found[handle];
    if ((word & (DEVICE | RAW)) != DEVICE) continue;
    DosRegisters r = {0x4401, handle, 0, static_cast<uint8_t>(word | raw), 0, 0};
    int21(r);
  }
}

// ---------------------------------------------------------------- console output

constexpr int OUTPUT_SIZE = 128;  // bytes gathered before a write

static_assert(sizeof(long) == sizeof(int), "the l of %lu changes nothing");

// Output gathered for one write to handle 1 (2 for standard error), with
// "\n" already turned into CR LF.
struct Output {
  char bytes[OUTPUT_SIZE];
  int length;
  uint16_t handle = 1;

  void flush() {
    if (length == 0) return;
    DosRegisters r = {0x4000, handle, static_cast<uint16_t>(length), near_offset(bytes), 0, 0};
    int21(r);
    length = 0;
  }
  void put(char c) {
    if (length >= OUTPUT_SIZE - 1) flush();
    if (c == '\n') bytes[length++] = '\r';
    bytes[length++] = c;
  }
  void put_text(const char* text, int count) {
    for (int i = 0; i < count; i++) put(text[i]);
  }
  void pad(char c, int count) {
    for (; count > 0; count--) put(c);
  }
};

// A conversion's text placed in its field: right-aligned with blanks or
// zeros, or left-aligned with '-'.
struct Field {
  bool left;
  bool zeros;
  int width;
};

void put_field(Output& out, const Field& field, const char* text, int length) {
  int room = field.width > length ? field.width - length : 0;
  if (!field.left) out.pad(field.zeros ? '0' : ' ', room);
  out.put_text(text, length);
  if (field.left) out.pad(' ', room);
}

// Digits of `value` in `base` into the end of `buf`; the first digit.
char* put_digits(char* end, uint32_t value, unsigned base) {
  do {
    *--end = "0123456789abcdef"[value % base];
    value /= base;
  } while (value != 0);
  return end;
}

void format(Output& out, const char* f, va_list args) {
  for (; *f != 0; f++) {
    if (*f != '%') {
      out.put(*f);
      continue;
    }
    Field field = {false, false, 0};
    for (f++; *f == '-' || *f == '0'; f++) (*f == '-' ? field.left : field.zeros) = true;
    for (; *f >= '0' && *f <= '9'; f++) field.width = field.width * 10 + (*f - '0');
    if (*f == 'l') f++;  // a long is as wide as an int here: %lu is %u
    char digits[12];
    char* end = digits + sizeof digits;
    switch (*f) {
      case 's': {
        const char* text = va_arg(args, const char*);
        if (text == nullptr) text = "(null)";
        put_field(out, field, text, static_cast<int>(strlen(text)));
        break;
      }
      case 'c': {
        char c = static_cast<char>(va_arg(args, int));
        put_field(out, field, &c, 1);
        break;
      }
      case 'd': {
        int value = va_arg(args, int);
        uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
        char* start = put_digits(end, magnitude, 10);
        if (value < 0) *--start = '-';
        put_field(out, field, start, static_cast<int>(end - start));
        break;
      }
      case 'u':
      case 'x': {
        char* start = put_digits(end, va_arg(args, unsigned), *f == 'u' ? 10 : 16);
        put_field(out, field, start, static_cast<int>(end - start));
        break;
      }
      case 0:
        return;
      default:  // "%%", and anything this subset does not know, as it stands
        out.put(*f);
    }
  }
}

// ---------------------------------------------------------------- keyboard

constexpr int KEY_END = -1;  // the end of redirected input
constexpr int KEY_ESC = 27;
constexpr int KEY_CTRL_C = 3;
constexpr int NO_KEY = -1;
constexpr int EXTENDED_KEY = 0;  // an extended key, whatever its scan code

// A byte of the keyboard by function 06h, NO_KEY when none is waiting
// (DOS sets the zero flag).
int console_byte() {
  DosRegisters r{};
  r.ax = 0x0600;
  r.dx = 0xFF;
  return (dos_int21(&r) & DOS_ZERO) != 0 ? NO_KEY : (r.ax & 0xFF);
}

// A key read from the keyboard by function 06h: it waits for nothing and,
// unlike 01h, 08h and 0Bh, checks for no Ctrl-C and does not act on Ctrl-P
// or Ctrl-S, so the key comes to the program as it was typed.  An extended
// key (an arrow, an Alt combination: 0, then its scan code on the next
// call) is one key, EXTENDED_KEY.  NO_KEY when none is waiting.
int direct_key() {
  const int key = console_byte();
  if (key != EXTENDED_KEY) return key;
  console_byte();  // its scan code, which answers nothing
  return EXTENDED_KEY;
}

// The next key of the keyboard, NO_KEY when none waits; a Ctrl-C typed, or
// one that DOS saw (its int 23h, dos_break), comes as KEY_CTRL_C.
int next_key() {
  if (dos_break_pending) return KEY_CTRL_C;
  int key = console.held_key;
  console.held_key = NO_KEY;
  if (key == NO_KEY) key = direct_key();
  if (key == KEY_CTRL_C) dos_break_pending = 1;
  return key;
}

// Waits for the next key of the keyboard.
int wait_key() {
  int key;
  while ((key = next_key()) == NO_KEY) {
  }
  return key;
}

// One answer from redirected standard input, or KEY_END.  Answers come one
// a byte or one a line: CR and LF separate them and are never one.
int read_input_byte() {
  unsigned char byte = 0;
  do {
    DosRegisters r = {0x3F00, 0, 1, near_offset(&byte), 0, 0};
    if (int21(r) || r.ax != 1) return KEY_END;
  } while (byte == '\r' || byte == '\n');
  return byte;
}

// The next answer: a Ctrl-C or Ctrl-Break noted (dos_break, or typed at
// the keyboard) comes first, as KEY_CTRL_C, whichever way the answers come.
int next_answer() {
  return input_is_device() || dos_break_pending ? wait_key() : read_input_byte();
}

// A key shows what DOS's echo would show, but for ESC, Enter (CR, and LF
// for Ctrl-Enter), which would move the cursor off the question, and an
// extended key, which has no character.
bool shown(int key) { return key > 0 && key != KEY_ESC && key != '\r' && key != '\n'; }

}  // namespace

// ---------------------------------------------------------------- start and end

void console_start() {
  console.held_key = NO_KEY;
  console.found[0] = device_word(0);
  console.found[1] = device_word(1);
  set_device_mode(RAW);
}

void console_end() {
  set_device_mode(0);
  console.found[0] = console.found[1] = 0;
}

// ---------------------------------------------------------------- keyboard and console

// From a file, as through a pipe: the keys are the prompts' answers, so the
// ESC polls see none, but a Ctrl-C or Ctrl-Break that DOS saw waits as a
// key, from the keyboard as from a file.
int dos_key_waiting() {
  if (dos_break_pending) return 1;
  if (!input_is_device()) return 0;
  if (console.held_key != NO_KEY) return 1;
  console.held_key = direct_key();
  return console.held_key != NO_KEY;
}

// Ctrl-C and Ctrl-Break read as ESC, so the ESC poll cancels the run as
// for ESC itself.  A Ctrl-C byte of an answer file is a byte like another.
int dos_read_key() {
  const int key = next_answer();
  if (key != KEY_CTRL_C || !dos_break_pending) return key;
  dos_break_pending = 0;
  return KEY_ESC;
}

// At a prompt, Ctrl-C and Ctrl-Break answer as ESC (no) and stay noted for
// the next ESC poll, which cancels the run.  From a file the byte is shown
// as the keyboard's echo would show it.
int dos_read_key_echo() {
  int key = next_answer();
  if (key == KEY_CTRL_C && dos_break_pending) key = KEY_ESC;
  if (shown(key)) {
    char c = static_cast<char>(key);
    dos_write_console(&c, 1);
  }
  return key;
}

void dos_printf(const char* format_text, ...) {
  Output out;
  out.length = 0;
  va_list args;
  va_start(args, format_text);
  format(out, format_text, args);
  va_end(args);
  out.flush();
}

// Output redirected to a file has no line to fit; the screen is as wide as
// the BIOS says (the columns of its text mode, at 40:4Ah), 80 where it
// says nothing.
int dos_console_width() {
  if (!output_is_device()) return 0;
  const int columns = peek_far(0x40, 0x4A);
  return columns != 0 ? columns : 80;
}

// DOS stops no program to go on later: no question is shown again.
void dos_question_about(const char*) {}

void dos_write_console(const char* text, int count) {
  Output out;
  out.length = 0;
  out.put_text(text, count);
  out.flush();
}

void dos_write_error(const char* text) {
  Output out;
  out.length = 0;
  out.handle = 2;
  static const char digits[] = "0123456789ABCDEF";
  for (const char* p = text; *p != 0; p++) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c >= 0x20 && c != 0x7F) {
      out.put(*p);
      continue;
    }
    out.put_text("\\x", 2);
    out.put(digits[c >> 4]);
    out.put(digits[c & 15]);
  }
  out.put('\n');
  out.flush();
}
