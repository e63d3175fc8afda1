// The entry code of the DOS program: DOS starts it with CS:IP and SS:SP as
// the EXE header says (CS = the code segment, SS = the main segment right
// behind it), DS = ES = the program segment prefix.  It points DS and ES at
// the main segment, GS at the list area's segment right in front of the
// code, sets a 16-bit stack with ESP's upper
// half zero, clears the program's zero-initialised data (DOS leaves the
// memory behind the load image as it was), and calls the C++ code: the
// compiler's 16-bit code calls and returns with 32-bit return addresses and
// takes its arguments as 32-bit words on the stack.
        .code16
        .section .text.start, "ax"
        .globl  _start
_start:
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
        // argc = dos_start(&argv); exit code = main(argc, argv)
        subl    $4, %esp
        movl    %esp, %eax
        pushl   %eax
        calll   dos_start
        addl    $4, %esp
        popl    %edx
        pushl   %edx
        pushl   %eax
        calll   _Z4mainiPPc             // main: freestanding, so a C++ name
        addl    $8, %esp
        pushl   %eax
        calll   _Z8dos_exiti

        .section .bss.dos_psp_segment, "aw", @nobits
        .globl  dos_psp_segment
dos_psp_segment:
        .word   0

// int dos_int21(DosRegisters* r): calls int 21h with AX, BX, CX, DX, SI and
// DI from *r and stores what it returns there; 1 when DOS set the carry
// flag (failure), else 0.  DS and ES stay at the main segment.
        .section .text.dos_int21, "ax"
        .globl  dos_int21
dos_int21:
        pushl   %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        movl    20(%esp), %ebp
        movw    0(%ebp), %ax
        movw    2(%ebp), %bx
        movw    4(%ebp), %cx
        movw    6(%ebp), %dx
        movw    8(%ebp), %si
        movw    10(%ebp), %di
        pushl   %ebp
        int     $0x21
        popl    %ebp
        movw    %ax, 0(%ebp)
        movw    %bx, 2(%ebp)
        movw    %cx, 4(%ebp)
        movw    %dx, 6(%ebp)
        movw    %si, 8(%ebp)
        movw    %di, 10(%ebp)
        movl    $0, %eax
        adcl    $0, %eax
        cld
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        retl
