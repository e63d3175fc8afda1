// The entry code of the DOS program: DOS starts it with CS:IP and SS:SP as
// the EXE header says (CS = the code segment, SS = the main segment right
// behind it), DS = ES = the program segment prefix.  It points DS and ES at
// the main segment, GS at the list area's segment right in front of the
// code, sets a 16-bit stack with ESP's upper
// half zero, clears the program's zero-initialised data (DOS leaves the
// memory behind the load image as it was), and calls the C++ code: the
// compiler's 16-bit code calls and returns with 32-bit return addresses and
// takes its arguments as 32-bit words on the stack.
//
// Before anything else the entry code makes sure it may go on, with code
// that an 8086 runs: on an 8086 or a 286 the first 386 instruction would
// hang the PC, and DOS before 3.3 lacks functions the program calls (60h,
// the full name, from 3.0; 68h, the commit of a file, from 3.3).  Either
// refusal prints its line and ends the program with exit code 1.
        .code16
        .section .text.start, "ax"
        .globl  _start
_start:
        // The flags' bits 12 to 15: an 8086 keeps them all set, a 286 in
        // real mode keeps 12 to 14 clear, a 386 lets them change.
        pushf
        popw    %cx                     // the flags as they were
        movw    %cx, %ax
        andw    $0x0FFF, %ax
        pushw   %ax
        popf
        pushf
        popw    %ax                     // after clearing bits 12 to 15
        movw    %cx, %bx
        orw     $0x7000, %bx
        pushw   %bx
        popf
        pushf
        popw    %bx                     // after setting bits 12 to 14
        pushw   %cx
        popf
        callw   dos_check_processor
        movw    $0x3000, %ax            // AL = major version, AH = minor (0 on DOS 1)
        int     $0x21
        callw   dos_check_version
        cli
        movw    %cs, %ax
        addw    $__code_paragraphs, %ax // the main segment
        movw    %ax, %ss
        movl    $__stack_top, %esp
        sti
        movw    %es, %bx                // the program segment prefix
        movw    %ax, %ds
        movw    %ax, %es
        movw    %cs, %ax
        subw    $__list_paragraphs, %ax
        movw    %ax, %gs
        cld
        movl    $__bss_start, %edi
        movl    $__bss_end, %ecx
        subl    %edi, %ecx
        xorb    %al, %al
        rep stosb
        movw    %bx, dos_psp_segment
        xorl    %ebp, %ebp
        // argc = dos_start(&argv); exit code = main(argc, argv).  The C++
        // code takes its first three arguments in EAX, EDX and ECX
        // (-mregparm=3).
        subl    $4, %esp
        movl    %esp, %eax
        calll   dos_start
        popl    %edx
        calll   _Z4mainiPPc             // main: freestanding, so a C++ name
        calll   _Z8dos_exiti

        .section .bss.dos_psp_segment, "aw", @nobits
        .globl  dos_psp_segment
dos_psp_segment:
        .word   0

// The handlers the run installs (start.cc) and gives back on its way
// out.  DOS calls them in the middle of one of its functions, with the
// program's registers but any DS: what they touch they reach through a DS
// of their own, the main segment right behind the code, and give DOS's
// back.
//
// int 24h, a critical error (a drive without a disk, a disk not ready, a
// sector that cannot be read): the answer is Fail (3), so that the function
// fails with an error code and the caller passes the drive or file over as
// it passes over any failure, with no "Abort, Retry, Fail?" and no end of
// the run by DOS.  The answer is noted, as DOS's error code of the failure
// (the low byte of DI, the critical error's code, plus 19: 21 for a drive
// not ready, 30 for a read fault), in dos_critical_failed: a directory
// search that DOS ends after a Fail reports "no more files", and only the
// note tells it from the folder's true end.
        .section .text.dos_critical_error, "ax"
        .globl  dos_critical_error
dos_critical_error:
        pushw   %ds
        pushw   %ax
        movw    %cs, %ax
        addw    $__code_paragraphs, %ax // the main segment
        movw    %ax, %ds
        movw    %di, %ax
        addb    $19, %al
        movb    %al, dos_critical_failed
        popw    %ax
        popw    %ds
        movb    $3, %al
        iret

        .section .bss.dos_critical_failed, "aw", @nobits
        .globl  dos_critical_failed
dos_critical_failed:
        .byte   0

// int 23h, Ctrl-C or Ctrl-Break seen by DOS: only noted here.  The IRET
// makes DOS go on with the function it was in; the next ESC poll finds the
// note and cancels the run as ESC does, in the program's own time (from
// inside DOS nothing but the functions up to 0Ch may be called).
        .section .text.dos_break, "ax"
        .globl  dos_break
dos_break:
        pushw   %ds
        pushw   %ax
        movw    %cs, %ax
        addw    $__code_paragraphs, %ax // the main segment
        movw    %ax, %ds
        movb    $1, dos_break_pending
        popw    %ax
        popw    %ds
        iret

        .section .bss.dos_break_pending, "aw", @nobits
        .globl  dos_break_pending
dos_break_pending:
        .byte   0

// Every int 21h and int 2Fh of the layer goes through dos_int21_entry, a
// pointer in the data that holds dos_int21_real from the start; a test
// program may put an entry of its own there, which answers a call itself
// or hands it on.  (The checks above run before it, with 8086 code: they
// call int 21h directly.)
//
// uint32_t dos_int21(DosRegisters* r): the call with the main segment in DS
// and ES.  uint32_t dos_int21_segment(DosRegisters* r, uint16_t segment):
// with `segment` in DS and ES (0: the main segment).  uint32_t
// dos_multiplex(DosRegisters* r): int 2Fh with the main segment.  All
// three return what the entry returns, and hand it the interrupt in ECX.
        .section .text.dos_int21, "ax"
        .globl  dos_int21, dos_int21_segment, dos_multiplex, dos_int21_real
dos_multiplex:
        xorl    %edx, %edx
        movl    $0x2F, %ecx
        jmpl    *dos_int21_entry
dos_int21:
        xorl    %edx, %edx
dos_int21_segment:
        movl    $0x21, %ecx
        jmpl    *dos_int21_entry

// uint32_t dos_int21_real(DosRegisters* r, uint16_t segment, int vector):
// calls int 21h, or int 2Fh when `vector` (ECX) is 2Fh, with AX, BX, CX,
// DX, SI and DI from *r (in EAX, -mregparm=3) and DS and ES as above
// (`segment` in EDX), and stores the registers returned in *r.  Returns
// the flags in the lower half (bit 0 the carry: failure; bit 6 the zero
// flag) and the ES returned in the upper half.  DS and ES are the main
// segment (SS) again on return, and EBP is kept (SMARTDRV's calls change
// BP).
dos_int21_real:
        pushl   %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        movl    %eax, %ebp
        testw   %dx, %dx
        jnz     1f
        movw    %ds, %dx
1:      pushw   %dx                     // DS and ES for the call
        cmpb    $0x2F, %cl              // the moves and pushes below keep the flags
        movw    0(%ebp), %ax            // (%ebp) is reached through SS
        movw    2(%ebp), %bx
        movw    4(%ebp), %cx
        movw    6(%ebp), %dx
        movw    8(%ebp), %si
        movw    10(%ebp), %di
        popw    %es
        pushw   %es
        popw    %ds
        pushl   %ebp
        je      2f
        int     $0x21
        jmp     3f
2:      int     $0x2F
3:      popl    %ebp
        pushw   %es
        pushfw
        pushw   %ss
        popw    %ds
        pushw   %ss
        popw    %es
        movw    %ax, 0(%ebp)
        movw    %bx, 2(%ebp)
        movw    %cx, 4(%ebp)
        movw    %dx, 6(%ebp)
        movw    %si, 8(%ebp)
        movw    %di, 10(%ebp)
        popl    %eax                    // the flags, and ES above them
        cld
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        retl

        .section .data.dos_int21_entry, "aw"
        .balign 4
        .globl  dos_int21_entry
dos_int21_entry:
        .long   dos_int21_real

// dos_check_processor: AX = the flags after clearing bits 12 to 15, BX =
// the flags after setting bits 12 to 14.  Returns on a 386 or later; else
// prints so and ends the program.  8086 code; keeps ES (the program
// segment prefix at the start).
        .section .text.start, "ax"
        .globl  dos_check_processor
dos_check_processor:
        andw    $0xF000, %ax
        cmpw    $0xF000, %ax
        je      1f                      // an 8086 or 80186
        testw   $0x7000, %bx
        jz      1f                      // a 286
        retw
1:      movw    $needs_386, %dx
        jmp     refuse

// dos_check_version: AL = the DOS major version, AH = the minor one (as
// function 30h gives them).  Returns on DOS 3.3 or later; else prints so
// and ends the program.  8086 code; keeps ES.
        .globl  dos_check_version
dos_check_version:
        cmpb    $3, %al
        ja      2f
        jb      1f
        cmpb    $30, %ah
        jb      1f
2:      retw
1:      movw    $needs_dos, %dx

// Prints the $-ended line at DS:DX (DS set to the main segment here) and
// ends the program with exit code 1: by function 4Ch from DOS 2 on, on
// DOS 1 by the int 20h at the start of the program segment prefix (ES).
refuse:
        pushw   %cs
        popw    %ds
        movb    $0x09, %ah
        int     $0x21
        movw    $0x3000, %ax
        int     $0x21
        cmpb    $2, %al
        jb      1f
        movw    $0x4C01, %ax
        int     $0x21
1:      pushw   %es
        xorw    %ax, %ax
        pushw   %ax
        lretw

needs_386:
        .ascii  "TWINLST needs a 386 or later.\r\n$"
needs_dos:
        .ascii  "TWINLST needs DOS 3.3 or later.\r\n$"
