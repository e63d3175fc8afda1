/* Memory layout of the DOS program's load image.
 *
 * The list area comes first, in a segment of its own, so that its marker and
 * check lie in the program file; the program reaches it through GS from
 * offset 0.  Behind it, from the next paragraph, the main segment: code,
 * constants, data, the zero-initialised data, the heap and the stack, all
 * within 64 KB, addressed from offset 0 with CS = DS = ES = SS.  Only the
 * bytes up to the end of the initialised data are in the file; the EXE
 * header asks DOS for the rest of the 64 KB.
 */
ENTRY(_start)

/* The walk recurses once per directory level, about 64 bytes a level; a
 * DOS path holds at most 64 characters, so at most 32 levels: 2 KB.  The
 * deepest call chain below the walk (a directory's scan, the comparison, the
 * deletion dialogue and its console output) adds under 2 KB, so 8 KB leaves
 * room for interrupts and more than twice the need. */
STACK_SIZE = 6144;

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
  }
  .rodata : AT(__list_bytes + ADDR(.rodata)) {
    *(.rodata .rodata.*)
  }
  .data : AT(__list_bytes + ADDR(.data)) {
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

ASSERT(__bss_end <= __heap_end - 2048, "the main segment leaves less than 2 KB of heap")
ASSERT(__init_end == __init_start, "no static constructors: the entry code runs none")
