// The start and the end of a DOS run: the command line from the program
// segment prefix, the run's handlers of Ctrl-C and critical errors, and the
// way out.  The entry code (start.S) calls dos_start first of all.
#include "platform/dos/console.h"
#include "platform/dos/files.h"
#include "platform/dos/int21.h"
#include "platform/dos/program.h"
#include "platform/dos/start.h"
#include "platform/services.h"

// ---------------------------------------------------------------- the command line

namespace {

constexpr uint16_t PSP_TAIL_LENGTH = 0x80;  // byte: length of the command tail
constexpr uint16_t PSP_TAIL = 0x81;         // the command tail, up to 127 bytes
constexpr int TAIL_SIZE = 128;
constexpr int MAX_ARGS = TAIL_SIZE / 2 + 2;  // program path, arguments, nullptr

struct CommandLine {
  char tail[TAIL_SIZE];  // the command tail, split in place
  char* argv[MAX_ARGS];  // program path, then each argument
  int argc;
};

CommandLine line;

// The arguments are the words of the command tail, split at blanks and tabs
// (the shell has taken the redirections out), behind `program`.
void read_arguments(char* program) {
  int length = peek_far(dos_psp_segment, PSP_TAIL_LENGTH);
  if (length > TAIL_SIZE - 1) length = TAIL_SIZE - 1;
  for (int i = 0; i < length; i++) line.tail[i] = static_cast<char>(peek_far(dos_psp_segment, PSP_TAIL + i));
  line.tail[length] = 0;
  line.argv[0] = program;
  line.argc = 1;
  char* at = line.tail;
  while (*at != 0 && line.argc < MAX_ARGS - 1) {
    while (*at == ' ' || *at == '\t' || *at == '\r') *at++ = 0;
    if (*at == 0) break;
    line.argv[line.argc++] = at;
    while (*at != 0 && *at != ' ' && *at != '\t' && *at != '\r') at++;
  }
  line.argv[line.argc] = nullptr;
}

}  // namespace

extern "C" int dos_start(char*** argv) {
  read_arguments(program_start());
  console_start();
  install_handlers();
  *argv = line.argv;
  return line.argc;
}

// ---------------------------------------------------------------- the run's handlers

namespace {

// DOS's handlers of int 23h and int 24h, as segment << 16 | offset; 0
// while none was taken.
uint32_t old_break, old_critical;

// Function 35h (the handler of an interrupt, which DOS gives in ES:BX) or
// 25h (a new one, which DOS takes in DS:DX), as `ax` says, with `vector`
// (segment << 16 | offset) in DS:DX.  Gives ES:BX in the same form.
uint32_t vector_call(uint16_t ax, uint32_t vector) {
  DosRegisters r = {ax, 0, 0, static_cast<uint16_t>(vector), 0, 0};
  return (dos_int21_segment(&r, static_cast<uint16_t>(vector >> 16)) & 0xFFFF0000u) | r.bx;
}

// A handler of start.S as a vector.
uint32_t handler_vector(void (*handler)()) {
  uint32_t code;  // the code segment, where the handlers lie, in the upper half
  asm("movl %%cs, %0\n\tshll $16, %0" : "=r"(code));
  return code | near_offset(reinterpret_cast<const void*>(handler));
}

}  // namespace

void install_handlers() {
  old_break = vector_call(0x3523, 0);
  old_critical = vector_call(0x3524, 0);
  vector_call(0x2523, handler_vector(dos_break));
  vector_call(0x2524, handler_vector(dos_critical_error));
}

void restore_handlers() {
  if (old_critical >> 16 != 0) vector_call(0x2524, old_critical);
  if (old_break >> 16 != 0) vector_call(0x2523, old_break);
  old_critical = old_break = 0;
}

// ---------------------------------------------------------------- start and end

// Everything was set up before main (dos_start); DOS maps its own drives.
int dos_init() { return 0; }

// The console's mode and DOS's handlers come back at every end, and a lock
// is given up.
void dos_exit(int code) {
  console_end();
  restore_handlers();
  unlock_file();
  DosRegisters r = {static_cast<uint16_t>(0x4C00 | (code & 0xFF)), 0, 0, 0, 0, 0};
  int21(r);
  for (;;) {
  }
}

// No signal ends a DOS run: nothing to arrange.
void dos_remove_at_signal(const char*) {}
