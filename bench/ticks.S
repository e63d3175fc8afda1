// TICKS.COM for the DOSBox benchmark (bench/pass1_dos.py): prints the BIOS
// tick count (the double word at 0040:006C, 18.2 ticks a second, back to 0
// at midnight) in decimal and a line end, so that a batch file can take the
// time before and after a run.  Assembled and linked by the benchmark:
//   llvm-mc -triple i386-unknown-none -filetype=obj ticks.S -o ticks.o
//   ld.lld -m elf_i386 --oformat=binary -Ttext=0x100 -e _start ticks.o -o TICKS.COM
        .code16
        .text
        .globl  _start
_start:
        movw    $0x40, %ax
        movw    %ax, %es
        cli
        movl    %es:0x6c, %eax          // read with the timer held off
        sti
        movl    $10, %ecx
        movw    $end, %di               // digits are written backwards from here
1:      xorl    %edx, %edx
        divl    %ecx
        addb    $'0', %dl
        decw    %di
        movb    %dl, (%di)
        testl   %eax, %eax
        jnz     1b
        movw    %di, %dx                // DS = CS in a .COM program
        movb    $9, %ah                 // the text up to '$'
        int     $0x21
        movw    $0x4c00, %ax
        int     $0x21
digits: .space  10
end:    .ascii  "\r\n$"
