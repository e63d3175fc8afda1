// What the DOS build's own platform files share: the call of the DOS
// function interrupt, and the state of the console set up at start.
// Not for callers outside platform/.
#pragma once

#include <cstdint>

// The registers of one int 21h call, in and out.  Pointers are offsets into
// the main segment, where DS and ES point for the whole run (the code has a
// segment of its own).
struct DosRegisters {
  uint16_t ax, bx, cx, dx, si, di;
};

// Calls int 21h with `r` and leaves the registers it returns in `r`
// (start.S).  Nonzero when DOS reports failure (the carry flag); AX
// then holds the error code.
extern "C" int dos_int21(DosRegisters* r);
inline int int21(DosRegisters& r) { return dos_int21(&r); }

// A call that takes a path in DS:DX and gives only a status: 0, else the
// DOS error code (files.cc).
int path_call(uint16_t ax, const char* path, uint16_t cx = 0);

// The offset of `p` in the main segment, as DOS takes it in a register.
inline uint16_t near_offset(const void* p) {
  return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p));
}

// A byte of another segment (the program segment prefix, the environment).
// FS is put back: it holds the comparison's index (dos_index_alloc).
inline uint8_t peek_far(uint16_t segment, uint16_t offset) {
  uint8_t value;
  uint32_t at = offset;  // a full 32-bit register: its upper half is zero
  asm volatile("pushw %%fs\n\tmov %w1, %%fs\n\tmovb %%fs:(%k2), %0\n\tpopw %%fs"
               : "=q"(value) : "r"(segment), "r"(at));
  return value;
}

// Set by the entry code (start.S) before the C++ entry runs.
extern "C" uint16_t dos_psp_segment;  // the program segment prefix

// The run's handlers of int 24h (a critical error: answers Fail) and int
// 23h (Ctrl-C, Ctrl-Break: sets dos_break_pending), in start.S; the
// console installs them at start and gives the old ones back in dos_exit.
extern "C" void dos_critical_error();
extern "C" void dos_break();
extern "C" volatile uint8_t dos_break_pending;
void install_handlers();
void restore_handlers();

// Reads the program path and the command line from the program segment
// prefix, and whether standard input is the keyboard.  Called once by
// dos_init; console_args gives the arguments found.
void console_start();
int console_args(char*** argv);
