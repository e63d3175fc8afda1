// DOS services of the DOS build, by int 21h: the start of the run (command
// line and program path from the program segment prefix), the keyboard,
// the console and the end of the run.
#include <cstdarg>
#include <cstring>

#include "platform/dos-internal.h"
#include "platform/dos.h"

namespace {

// ---------------------------------------------------------------- the start

constexpr uint16_t PSP_ENVIRONMENT = 0x2C;  // word: segment of the environment
constexpr uint16_t PSP_TAIL_LENGTH = 0x80;  // byte: length of the command tail
constexpr uint16_t PSP_TAIL = 0x81;         // the command tail, up to 127 bytes
constexpr int TAIL_SIZE = 128;
constexpr int MAX_ARGS = TAIL_SIZE / 2 + 2;  // program path, arguments, nullptr

struct Console {
  char program_path[DOS_PATH_SIZE];  // from behind the environment's strings
  char tail[TAIL_SIZE];              // the command tail, split in place
  char* argv[MAX_ARGS];              // program path, then each argument
  int argc;
  bool input_is_device;              // standard input is not redirected from a file
};

Console console;

uint16_t peek_word(uint16_t segment, uint16_t offset) {
  return static_cast<uint16_t>(peek_far(segment, offset) | peek_far(segment, offset + 1) << 8);
}

// The environment block: strings "NAME=value", each with its zero, and an
// empty one; then (DOS 3 and later) a word count and the program's full
// path.  A block that does not hold them leaves the path "".
void read_program_path() {
  const uint16_t env = peek_word(dos_psp_segment, PSP_ENVIRONMENT);
  uint16_t at = 0;
  while (at < 0x7FF0 && (peek_far(env, at) != 0 || peek_far(env, at + 1) != 0)) at++;
  at += 2;
  if (at >= 0x7FF0 || peek_word(env, at) == 0) return;
  at += 2;
  int i = 0;
  for (; i < DOS_PATH_SIZE - 1; i++) {
    char c = static_cast<char>(peek_far(env, static_cast<uint16_t>(at + i)));
    if (c == 0) break;
    console.program_path[i] = c;
  }
  console.program_path[i] = 0;
}

// The arguments are the words of the command tail, split at blanks and tabs
// (the shell has taken the redirections out).
void read_arguments() {
  int length = peek_far(dos_psp_segment, PSP_TAIL_LENGTH);
  if (length > TAIL_SIZE - 1) length = TAIL_SIZE - 1;
  for (int i = 0; i < length; i++) console.tail[i] = static_cast<char>(peek_far(dos_psp_segment, PSP_TAIL + i));
  console.tail[length] = 0;
  console.argv[0] = console.program_path;
  console.argc = 1;
  char* at = console.tail;
  while (*at != 0 && console.argc < MAX_ARGS - 1) {
    while (*at == ' ' || *at == '\t' || *at == '\r') *at++ = 0;
    if (*at == 0) break;
    console.argv[console.argc++] = at;
    while (*at != 0 && *at != ' ' && *at != '\t' && *at != '\r') at++;
  }
  console.argv[console.argc] = nullptr;
}

// IOCTL function 0: bit 7 of the device word is set for a device, clear
// for a file.
bool input_is_device() {
  DosRegisters r = {0x4400, 0, 0, 0, 0, 0};
  if (int21(r)) return true;
  return (r.dx & 0x80) != 0;
}

// ---------------------------------------------------------------- console output

constexpr int OUTPUT_SIZE = 128;  // bytes gathered before a write

static_assert(sizeof(long) == sizeof(int), "the l of %lu changes nothing");

// Output gathered for one write to handle 1, with "\n" already turned into
// CR LF.
struct Output {
  char bytes[OUTPUT_SIZE];
  int length;

  void flush() {
    if (length == 0) return;
    DosRegisters r = {0x4000, 1, static_cast<uint16_t>(length), near_offset(bytes), 0, 0};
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

// One byte from redirected standard input, or KEY_END.
int read_input_byte() {
  unsigned char byte = 0;
  DosRegisters r = {0x3F00, 0, 1, near_offset(&byte), 0, 0};
  if (int21(r) || r.ax != 1) return KEY_END;
  return byte;
}

}  // namespace

// ---------------------------------------------------------------- start and end

int console_args(char*** argv) {
  *argv = console.argv;
  return console.argc;
}

void console_start() {
  read_program_path();
  read_arguments();
  console.input_is_device = input_is_device();
}

// Everything was set up at start (console_start); DOS maps its own drives.
int dos_init() { return 0; }

const char* dos_program_path() { return console.program_path; }

void dos_exit(int code) {
  DosRegisters r = {static_cast<uint16_t>(0x4C00 | (code & 0xFF)), 0, 0, 0, 0, 0};
  int21(r);
  for (;;) {
  }
}

// ---------------------------------------------------------------- keyboard and console

// From a file, as through a pipe: the keys are the prompts' answers, so the
// ESC polls see none.
int dos_key_waiting() {
  if (!console.input_is_device) return 0;
  DosRegisters r = {0x0B00, 0, 0, 0, 0, 0};
  int21(r);
  return (r.ax & 0xFF) != 0;
}

int dos_read_key() {
  if (!console.input_is_device) return read_input_byte();
  DosRegisters r = {0x0800, 0, 0, 0, 0, 0};
  int21(r);
  return r.ax & 0xFF;
}

// From a file the byte is shown as the keyboard's echo would show it; ESC
// is never shown.
int dos_read_key_echo() {
  if (console.input_is_device) {
    DosRegisters r = {0x0100, 0, 0, 0, 0, 0};
    int21(r);
    return r.ax & 0xFF;
  }
  int key = read_input_byte();
  if (key != KEY_END && key != KEY_ESC) {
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

int dos_console_width() { return 80; }

void dos_write_console(const char* text, int count) {
  Output out;
  out.length = 0;
  out.put_text(text, count);
  out.flush();
}

// Standard error is handle 2, written as the console's text is: "\n" as
// CR LF, in pieces of OUTPUT_SIZE bytes.
void dos_write_error(const char* text) {
  char piece[OUTPUT_SIZE];
  uint16_t length = 0;
  for (;; text++) {
    if (*text == 0 || length >= OUTPUT_SIZE - 1) {
      DosRegisters r = {0x4000, 2, length, near_offset(piece), 0, 0};
      if (length > 0) int21(r);
      length = 0;
      if (*text == 0) return;
    }
    if (*text == '\n') piece[length++] = '\r';
    piece[length++] = *text;
  }
}

// ---------------------------------------------------------------- the C++ entry

// Called by the entry code (start-dos.S) with the segments set and the
// program's data cleared: reads the start-up facts and hands the entry code
// the argument count for main; *argv gets the arguments.
extern "C" int dos_start(char*** argv) {
  console_start();
  return console_args(argv);
}
