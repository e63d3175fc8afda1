/* Memory layout of the DOS program's load image.
 *
 * The list area comes first, in a segment of its own, so that its marker and
 * check lie in the program file; the program reaches it through GS from
 * offset 0.  Behind it, from the next paragraph, the code segment (CS),
 * addressed from offset 0; behind that, from the next paragraph, the main
 * segment: constants, data, the zero-initialised data, the heap and the
 * stack, all within 64 KB, addressed from offset 0 with DS = ES = SS.  The
 * code reads no data through CS, and a function's address is an offset in
 * CS, so the two segments need not be one.  Only the bytes up to the end of
 * the initialised data are in the file; the EXE header asks DOS for the
 * rest of the main segment's 64 KB.
 */
ENTRY(_start)

/* The stack.  The walk recurses once per directory level, 68 bytes a level
 * (walk_tree's frame, its argument and return address); a DOS path holds at
 * most 64 characters, so at most 32 levels below the root (DOSBox lets a
 * mounted folder go to 38).  Below the deepest level, a directory's scan,
 * the comparison, the deletion dialogue (its 1 KB host name buffer) and the
 * console output add about 2 KB: measured in DOSBox, a dialogue 32 levels
 * down takes the stack to 4.5 KB, at 38 levels it would reach 4.9 KB.  6 KB
 * leave more than 1 KB over that for the interrupts that run on it. */
STACK_SIZE = 6144;

/* The heap is the save's copy buffer (the only block the program takes):
 * any size works, as the program file passes through it block by block;
 * 2 KB keep that to a few dozen reads and writes. */
HEAP_MINIMUM = 2048;

SECTIONS
{
  /* Its addresses are offsets in the list area's own segment. */
  .listarea 0 : AT(0) {
    KEEP(*(.data.list_area))
    . = ALIGN(16);
  }
  __list_bytes = SIZEOF(.listarea);
  __list_paragraphs = __list_bytes / 16;

  .text 0 : AT(__list_bytes) {
    KEEP(*(.text.start))
    *(.text .text.*)
    . = ALIGN(16);
  }
  __code_bytes = SIZEOF(.text);
  __code_paragraphs = __code_bytes / 16;

  /* The main segment's first 16 bytes hold nothing, so that no object lies
   * at offset 0, the null pointer. */
  .rodata 0 : AT(__list_bytes + __code_bytes) {
    LONG(0) LONG(0) LONG(0) LONG(0)
    *(.rodata .rodata.*)
  }
  .data : AT(__list_bytes + __code_bytes + ADDR(.data)) {
    *(.data .data.*)
    __init_start = .;
    KEEP(*(.init_array*))
    __init_end = .;
    . = ALIGN(16);
  }
  __image_end = .;
  .bss (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.* COMMON)
    . = ALIGN(16);
    __bss_end = .;
  }
  __heap_start = .;
  __heap_end = 0x10000 - STACK_SIZE;
  __stack_top = 0xFFFC;

  /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.fini_array*) }
}

ASSERT(__bss_end + HEAP_MINIMUM <= __heap_end, "the main segment leaves less than 2 KB of heap")
ASSERT(__init_end == __init_start, "no static constructors: the entry code runs none")
