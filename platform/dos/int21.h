// The layer's way to DOS (int21.cc and the entry code, start.S): every
// int 21h of the layer, and every int 2Fh (the multiplex interrupt, where
// SHARE and SMARTDRV answer), goes through one entry, which a test program
// can replace to make any call fail or to record it; beside it what the
// entry code leaves for the other files.  Not for callers outside platform/dos/ but the DOSBox
// suite's probe program (tests/dos/probe.cc).
#pragma once

#include <cstdint>

// The registers of one int 21h call, in and out.  Pointers are offsets into
// the main segment, where DS and ES point for the whole run (the code has a
// segment of its own).
struct DosRegisters {
  uint16_t ax, bx, cx, dx, si, di;
};

// The flags an int 21h call returns that the layer looks at.
constexpr int DOS_CARRY = 0x01;  // the call failed; AX holds the error code
constexpr int DOS_ZERO = 0x40;   // function 06h: no key was waiting

// An entry to DOS: calls the interrupt `vector` (0x21, or 0x2F) with `r`
// and leaves the registers it returns in `r`; DS and ES hold `segment` for
// the call (function 25h takes DS:DX, 49h ES), the main segment when it is
// 0.  Returns the flags DOS left in the lower half (DOS_CARRY, DOS_ZERO)
// and the ES it returned in the upper half (35h gives ES:BX).
using DosEntry = uint32_t (*)(DosRegisters* r, uint16_t segment, int vector);

// The entry every call goes through; it holds dos_int21_real, DOS's own,
// from the start (start.S).  A test program may put its own in place,
// which answers a call itself or hands it on to dos_int21_real.
extern "C" DosEntry dos_int21_entry;
extern "C" uint32_t dos_int21_real(DosRegisters* r, uint16_t segment, int vector);

// A call of int 21h through dos_int21_entry (start.S), with the main
// segment or with `segment`; dos_multiplex calls int 2Fh so.
extern "C" uint32_t dos_int21(DosRegisters* r);
extern "C" uint32_t dos_int21_segment(DosRegisters* r, uint16_t segment);
extern "C" uint32_t dos_multiplex(DosRegisters* r);

// An int 2Fh with AX = `ax` and BX = `bx` (and CX = EBABh, which SMARTDRV
// asks of its callers and the others pass over); gives the AX it returns.
uint16_t multiplex(uint16_t ax, uint16_t bx);

// Nonzero when DOS reports failure (the carry flag); AX then holds the
// error code.
inline int int21(DosRegisters& r) { return dos_int21(&r) & DOS_CARRY; }

// A call that takes a path in DS:DX and gives only a status: 0, else the
// DOS error code.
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

// `count` bytes of another segment from `offset` on into `out`, in the main
// segment.
inline void copy_far(uint16_t segment, uint16_t offset, void* out, uint16_t count) {
  uint32_t from = offset, to = near_offset(out), n = count;  // full 32-bit registers: upper halves zero
  asm volatile("pushw %%ds\n\tmov %w3, %%ds\n\trep movsb\n\tpopw %%ds"
               : "+S"(from), "+D"(to), "+c"(n) : "r"(segment) : "memory");
}

// Set by the entry code (start.S) before the C++ entry runs.
extern "C" uint16_t dos_psp_segment;  // the program segment prefix

// Set by the run's handler of int 23h (Ctrl-C, Ctrl-Break; start.S), for
// the console's next ESC poll, which clears it.
extern "C" volatile uint8_t dos_break_pending;

// Set by the run's handler of int 24h (start.S) when it answered a critical
// error with Fail: DOS's error code of that failure (the critical error's
// code plus 19, 19 to 31).  A caller that must tell such a failure from the
// outcome DOS reports clears it before its call and looks after it
// (int21_noting_fail).
extern "C" volatile uint8_t dos_critical_failed;

// int21 for a call whose outcome a critical error answered Fail may hide
// (function 4Fh then reports "no more files"): *failed gets 0 when none
// came during it, else DOS's error code of that failure.
int int21_noting_fail(DosRegisters& r, uint8_t* failed);
