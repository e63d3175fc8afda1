// PROBE.EXE: the DOS program's start-up checks and handlers, called one by
// one in DOSBox, for what DOSBox cannot bring about itself (an 8086 or a
// 286, a critical error, Ctrl-Break), and the program itself run with a
// console and a DOS of the probe's.  Built and sealed like TWINLST.EXE,
// with this entry in place of the program's; the DOSBox suite runs it and
// reads what it prints and its exit code.
//
//   PROBE CPU 8086|286|386  the processor check, given the flags each one shows
//   PROBE CRITICAL          int 24h answers Fail; the old handler comes back
//   PROBE BREAK DIR         int 23h in the folder DIR, then an ESC poll
//   PROBE KEYS              types x, y and Ctrl-C for the next program
//   PROBE SHARED            C: as a letter that shares its floppy drive
//   PROBE CLAIM             C: and D: on one floppy drive, read in turn
//   PROBE FAIL              services while an int 21h function fails
//   PROBE FAILDIR DIR N ... TWINLST's whole run (its arguments follow N) with
//                           the Nth search call (4Eh, 4Fh) made in the folder
//                           DIR of the current drive failing as a disk error
//                           answered Fail ends a search: int 24h is raised
//                           and the call reports "no more files"
//   PROBE SCREEN 40|80      the text mode of 40 or 80 columns
//   PROBE RUN KEYS ARGS...  the program with ARGS, SHARE and SMARTDRV loaded,
//                           the keys of KEYS typed at its questions
//   PROBE BARE KEYS ARGS... the same without SHARE and SMARTDRV
//   PROBE HELD KEYS ARGS... the same with SHARE loaded and the program
//                           file locked by another run
//   PROBE LIST              the list memory grown beyond the area into
//                           memory from DOS, each service over it, and a
//                           growth refused; ends with the list grown
//   PROBE LISTED ARGS...    TWINLST's whole run with ARGS, and at its end
//                           the length and the records of the list in memory
//   PROBE SCARCE N ARGS...  the same on a DOS whose largest free block is
//                           N paragraphs
//   PROBE PASSES ARGS...    pass 2's walk, then pass 1's against the list it
//                           stored, in memory, with the ticks each took (for
//                           bench/pass1_dos.py)
#include <cstring>

#include "driver/driver.h"
#include "namelist/namelist.h"
#include "platform/dos/console.h"
#include "platform/dos/int21.h"
#include "platform/dos/memory.h"
#include "platform/dos/start.h"
#include "platform/services.h"
#include "run/state.h"
#include "select/select.h"
#include "walk/walk.h"

extern "C" void dos_check_processor();

namespace {

// The flags after clearing bits 12 to 15 (AX) and after setting 12 to 14
// (BX), as each processor leaves them.
struct Flags {
  const char* cpu;
  uint16_t cleared, set;
};
constexpr Flags FLAGS[] = {{"8086", 0xF002, 0xF002}, {"286", 0x0002, 0x0002}, {"386", 0x0002, 0x7002}};

int check_processor(const char* cpu) {
  for (const Flags& f : FLAGS) {
    if (strcmp(cpu, f.cpu) != 0) continue;
    uint16_t ax = f.cleared;
    asm volatile("callw dos_check_processor" : "+a"(ax) : "b"(f.set) : "cc", "memory");
    dos_printf("%s passes\n", cpu);
    return 0;
  }
  return 2;
}

uint32_t vector(uint8_t number) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; i--) v = v << 8 | peek_far(0, static_cast<uint16_t>(number * 4 + i));
  return v;
}

uint32_t psp_vector(uint16_t offset) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; i--) v = v << 8 | peek_far(dos_psp_segment, static_cast<uint16_t>(offset + i));
  return v;
}

// The run's handler is in place and answers Fail (3) to a disk error that
// allows it, noting DOS's error code of the failure (drive not ready: 21);
// after restore_handlers the handler DOS had started the program with
// (which it keeps in the program segment prefix) is back.
int critical_error() {
  uint16_t cs;
  asm("movw %%cs, %0" : "=r"(cs));
  const uint32_t ours = static_cast<uint32_t>(cs) << 16 | near_offset(reinterpret_cast<const void*>(&dos_critical_error));
  dos_printf("installed: %s\n", vector(0x24) == ours ? "yes" : "no");
  uint16_t ax = 0x3800;  // a read error on drive A:, Fail, Retry and Ignore allowed
  uint16_t di = 0x0002;  // drive not ready
  dos_critical_failed = 0;
  asm volatile("int $0x24" : "+a"(ax), "+D"(di) : : "cc", "memory");
  dos_printf("answer: %u\n", ax & 0xFF);
  dos_printf("noted: %u\n", dos_critical_failed);
  restore_handlers();
  dos_printf("restored: %s\n", vector(0x24) == psp_vector(0x12) && vector(0x23) == psp_vector(0x0E) ? "yes" : "no");
  return 0;
}

// Ctrl-Break as DOS hands it on: int 23h while the walk is in `folder`,
// then the walk's next ESC poll, which must cancel as ESC does.
int ctrl_break(const char* folder) {
  state.start_drive = dos_drive_letter(dos_current_drive());
  dos_current_directory(state.start_dir);
  if (dos_change_directory(folder) != 0) return 2;
  asm volatile("int $0x23" : : : "cc", "memory");
  dos_printf("after int 23h\n");
  poll_escape();
  dos_printf("not cancelled\n");
  return 0;
}

// x for the program's first ESC poll, y for its confirmation, then Ctrl-C,
// into the BIOS keyboard buffer (int 16h, function 05h: scan code, key).
int type_keys() {
  static constexpr uint16_t KEYS[] = {0x2D78, 0x1579, 0x2E03};
  for (uint16_t key : KEYS) {
    uint16_t ax = 0x0500;
    asm volatile("int $0x16" : "+a"(ax) : "c"(key) : "cc", "memory");
  }
  return 0;
}

// An int 21h in front of DOS's that answers function 440Eh (the letter
// that last used a floppy drive) with probe_owner, and hands every other
// function on to DOS.  It runs with any DS, so its two variables lie in the
// code segment, where it reaches them through CS, and so do their setters.
extern "C" void probe_int21();
asm(R"(
        .section .text.probe_int21, "ax"
        .globl  probe_int21
probe_int21:
        cmpw    $0x440E, %ax
        jne     1f
        movb    %cs:probe_owner, %al
        clc
        lretw   $2
1:      ljmpw   *%cs:probe_dos
        .section .text.probe_data, "awx"
        .globl  probe_owner, probe_dos
probe_owner:
        .byte   0
        .balign 4
probe_dos:
        .long   0
)");

void set_probe_owner(uint8_t owner) { asm volatile("movb %0, %%cs:probe_owner" : : "q"(owner) : "memory"); }
void set_probe_dos(uint32_t handler) { asm volatile("movl %0, %%cs:probe_dos" : : "r"(handler) : "memory"); }

// Selecting C: while DOS says that the letter using its drive is D: fails
// and leaves the current drive; while it is C: itself, or C: has its drive
// alone (0), it works.
int shared_drive() {
  uint16_t cs;
  asm("movw %%cs, %0" : "=r"(cs));
  const uint32_t dos = vector(0x21);
  set_probe_dos(dos);
  const uint32_t hook = static_cast<uint32_t>(cs) << 16 | near_offset(reinterpret_cast<const void*>(&probe_int21));
  asm volatile("cli\n\tmovw $0, %%bx\n\tmovw %%bx, %%fs\n\tmovl %0, %%fs:0x84\n\tsti" : : "r"(hook) : "bx", "memory");
  const int before = dos_current_drive();
  static constexpr uint8_t OWNERS[] = {4, 3, 0};
  for (uint8_t owner : OWNERS) {
    set_probe_owner(owner);
    dos_select_drive(before);  // back where it started
    dos_printf("owner %u: %s\n", owner, dos_select_drive(3) == 0 && dos_current_drive() == 3 ? "selected" : "passed over");
  }
  asm volatile("cli\n\tmovw $0, %%bx\n\tmovw %%bx, %%fs\n\tmovl %0, %%fs:0x84\n\tsti" : : "r"(dos) : "bx", "memory");
  dos_select_drive(before);
  return 0;
}

// A PC whose one floppy drive serves as C: and D:, D: using it now:
// function 440Eh gives the letter using the drive, 440Fh hands it to
// another letter; every other call goes on to DOS.  Reading C: claims the
// drive for C:, which can then be selected; D: can then not be read in the
// same run, as that would need a disk change.
uint8_t drive_user;
uint32_t one_floppy_entry(DosRegisters* r, uint16_t segment, int vector) {
  const uint8_t letter = static_cast<uint8_t>(r->bx);
  if (vector == 0x21 && (r->ax == 0x440E || r->ax == 0x440F) && (letter == 3 || letter == 4)) {
    if (r->ax == 0x440F) drive_user = letter;
    r->ax = drive_user;
    return 0;
  }
  return dos_int21_real(r, segment, vector);
}

int claimed_drive() {
  drive_user = 4;
  const int before = dos_current_drive();
  dos_int21_entry = one_floppy_entry;
  const bool c_read = dos_drive_readable(3) == 0;
  const bool c_selected = dos_select_drive(3) == 0 && dos_current_drive() == 3;
  const bool d_read = dos_drive_readable(4) == 0;
  dos_int21_entry = dos_int21_real;
  dos_select_drive(before);
  dos_printf("C: %s, %s, owner %u\n", c_read ? "read" : "not read", c_selected ? "selected" : "passed over",
             drive_user);
  dos_printf("D: %s\n", d_read ? "read" : "not read");
  return 0;
}

// An entry to int 21h in front of DOS's, through the layer's own pointer:
// the function `answer.function` (AH) gets AX = `answer.ax` and the flags
// `answer.flags` without reaching DOS; every other goes on to DOS.
struct Answer {
  uint8_t function;
  uint16_t ax;
  uint32_t flags;
};
Answer answer;

uint32_t answering_entry(DosRegisters* r, uint16_t segment, int vector) {
  if (vector != 0x21 || r->ax >> 8 != answer.function) return dos_int21_real(r, segment, vector);
  r->ax = answer.ax;
  return answer.flags;
}

// The services each answer reaches, as their contracts give the outcome.
int create_file(int) {  // 0 for a handle (the file is removed again), else -1
  const int handle = dos_create("CREATED.TMP");
  if (handle < 0) return handle;
  dos_close(handle);
  dos_delete("CREATED.TMP");
  return 0;
}
int write_byte(int handle) { return dos_write(handle, "x", 1); }
int free_space(int) {
  uint32_t bytes;
  return dos_free_space("C:", &bytes);
}

struct FailingCall {
  const char* service;
  Answer answer;
  int (*call)(int handle);
};
constexpr FailingCall FAILING_CALLS[] = {
    {"create", {0x3C, DOS_ERR_ACCESS_DENIED, DOS_CARRY}, create_file},
    {"write", {0x40, DOS_ERR_ACCESS_DENIED, DOS_CARRY}, write_byte},
    {"free space", {0x36, 0xFFFF, 0}, free_space},  // 36h's "no such drive"
};

// Each service once with its function answered by answering_entry, and
// once with DOS's own entry put back; a file written meanwhile is removed.
int failing_calls() {
  const int handle = dos_create("WRITTEN.TMP");
  if (handle < 0) return 2;
  for (const FailingCall& c : FAILING_CALLS) {
    answer = c.answer;
    dos_int21_entry = answering_entry;
    const int failed = c.call(handle);
    dos_int21_entry = dos_int21_real;
    dos_printf("%s: %d with the answer, %d from DOS\n", c.service, failed, c.call(handle));
  }
  dos_close(handle);
  dos_delete("WRITTEN.TMP");
  return 0;
}

// A directory search that a disk error cuts short, as DOS does it with the
// run's handler answering Fail: in the folder `failing_folder`, the search
// call numbered `failing_call` raises int 24h (a read fault on drive C:,
// Fail allowed) and reports "no more files" (12h), without reaching DOS.
const char* failing_folder;
unsigned failing_call;
unsigned calls_in_folder;

// True when the current directory of the current drive is `folder` (below
// the root, as function 47h gives it).
bool in_folder(const char* folder, uint16_t segment) {
  static char current[64];
  DosRegisters r = {0x4700, 0, 0, 0, near_offset(current), 0};
  return (dos_int21_real(&r, segment, 0x21) & DOS_CARRY) == 0 && strcmp(current, folder) == 0;
}

uint32_t failing_search_entry(DosRegisters* r, uint16_t segment, int vector) {
  const uint8_t function = static_cast<uint8_t>(r->ax >> 8);
  if (vector != 0x21 || (function != 0x4E && function != 0x4F) || !in_folder(failing_folder, segment) ||
      ++calls_in_folder != failing_call)
    return dos_int21_real(r, segment, vector);
  uint16_t ax = 0x3802;  // a read error on drive C:, Fail, Retry and Ignore allowed
  uint16_t di = 0x000B;  // read fault
  asm volatile("int $0x24" : "+a"(ax), "+D"(di) : : "cc", "memory");
  r->ax = DOS_NO_MORE_FILES;
  return DOS_CARRY;
}

// TWINLST's run with that entry in place; its arguments follow the call's
// number, and the probe's own file carries the list.
int run_with_failing_search(int argc, char** argv) {
  failing_folder = argv[2];
  failing_call = 0;
  for (const char* digit = argv[3]; *digit >= '0' && *digit <= '9'; digit++)
    failing_call = failing_call * 10 + static_cast<unsigned>(*digit - '0');
  dos_int21_entry = failing_search_entry;
  const int code = run_program(argc - 3, argv + 3);
  dos_int21_entry = dos_int21_real;
  return code;
}

// ---------------------------------------------------------------- the list memory

// The list memory grown from the probe's own area (its bytes in memory
// only: the file keeps its list) into memory from DOS, each check on what
// the ones before left, printed with yes or no; the last leaves the list
// grown, for DOS to take back at the program's end, so that the next run
// finds as much free memory as this one.  The positions a check looks at
// straddle the area's end (LIST_AREA_SIZE) and the 64 KB marks of the
// block's segments.
char pattern(ListPos at) { return static_cast<char>(at % 251); }

// Writes the pattern over [from, to) (shifted by `shift`: position p gets
// pattern(p - shift)).
void write_pattern(ListPos from, ListPos to, ListPos shift = 0) {
  char chunk[200];
  for (ListPos at = from; at < to; at += sizeof chunk) {
    const uint16_t n = static_cast<uint16_t>(to - at < sizeof chunk ? to - at : sizeof chunk);
    for (uint16_t i = 0; i < n; i++) chunk[i] = pattern(at + i - shift);
    dos_list_write(at, chunk, n);
  }
}

// Whether [from, to) holds the pattern shifted by `shift`, or zeros when
// `zeros`, as dos_list_read reads it and (at every 97th byte) dos_list_get.
bool holds(ListPos from, ListPos to, ListPos shift = 0, bool zeros = false) {
  char chunk[200];
  for (ListPos at = from; at < to; at += sizeof chunk) {
    const uint16_t n = static_cast<uint16_t>(to - at < sizeof chunk ? to - at : sizeof chunk);
    dos_list_read(at, chunk, n);
    for (uint16_t i = 0; i < n; i++)
      if (chunk[i] != (zeros ? 0 : pattern(at + i - shift))) return false;
  }
  for (ListPos at = from; at < to; at += 97)
    if (dos_list_get(at) != (zeros ? 0 : pattern(at - shift))) return false;
  return true;
}

constexpr ListPos AREA = LIST_AREA_SIZE;
uint16_t free_at_start;  // block_most's paragraphs before the first growth

bool grows_keeping_front_and_back() {
  write_pattern(0, AREA);
  if (dos_list_reserve(300000, 20000, 1000) != 0 || dos_list_room() < 300000) return false;
  const ListPos room = dos_list_room();
  return holds(0, 20000) && holds(20000, room - 1000, 0, true) && holds(room - 1000, room, room - AREA);
}

bool positions_across_segments() {
  write_pattern(0, dos_list_room());
  static constexpr ListPos EDGES[] = {AREA - 1, AREA, 65535, 65536, 131071, 131072, 196608, 262144};
  for (ListPos edge : EDGES) {
    dos_list_put(edge, 'p');
    if (dos_list_get(edge) != 'p') return false;
    dos_list_put(edge, pattern(edge));
  }
  return holds(0, dos_list_room());
}

// Bytes the pattern never holds, to be found.
constexpr char SOUGHT = static_cast<char>(251), OTHER = static_cast<char>(252);

bool search_across_segments() {
  write_pattern(50000, 200000);
  dos_list_put(AREA, OTHER);
  dos_list_put(131075, SOUGHT);
  return dos_list_find(54000, 2000, OTHER) == AREA && dos_list_find(50000, 150000, SOUGHT) == 131075 &&
         dos_list_find(50000, 131075 - 50000, SOUGHT) == LIST_NOWHERE &&
         dos_list_find(131076, 60000, SOUGHT) == LIST_NOWHERE &&
         dos_list_find(AREA - 3, 10, pattern(AREA + 2)) == AREA + 2 &&
         dos_list_find(ListPos{0}, 0, pattern(0)) == LIST_NOWHERE;
}

bool equal_across_segments() {
  static constexpr ListPos AT[] = {AREA - 4, 65532, 131068};
  for (ListPos at : AT) {
    dos_list_write(at, "boundary", 8);
    if (dos_list_equal(at, "boundary", 8) != 1 || dos_list_equal(at, "boundarz", 8) != 0 ||
        dos_list_equal(at, "xoundary", 8) != 0)
      return false;
  }
  return true;
}

bool moves_that_overlap() {
  write_pattern(AREA - 5000, 200000);
  dos_list_move(AREA - 4997, AREA - 5000, 200000 - AREA + 4997);  // up by 3, across every edge
  if (!holds(AREA - 4997, 200000, 3)) return false;
  dos_list_move(AREA - 5000, AREA - 4997, 200000 - AREA + 4997);  // back down
  if (!holds(AREA - 5000, 200000 - 3)) return false;
  dos_list_move(AREA - 100, AREA + 70000, 3000);  // from the block into the area's end and on
  return holds(AREA - 100, AREA + 2900, static_cast<ListPos>(-70100));
}

bool grows_into_a_new_block() {
  const uint16_t plug = block_alloc(1);  // right behind the list's block: it cannot grow where it lies
  const ListPos room = dos_list_room();
  write_pattern(0, room);
  const bool held = dos_list_reserve(room + 100000, room - 500, 500) == 0;
  block_free(plug);
  const ListPos grown = dos_list_room();
  return plug != 0 && held && grown >= room + 100000 && holds(0, room - 500) &&
         holds(room - 500, grown - 500, 0, true) && holds(grown - 500, grown, grown - room);
}

// An entry to int 21h in front of DOS's with no memory to give: functions
// 48h and 4Ah fail with 8 and no paragraph free.
uint32_t no_memory_entry(DosRegisters* r, uint16_t segment, int vector) {
  const uint8_t function = static_cast<uint8_t>(r->ax >> 8);
  if (vector != 0x21 || (function != 0x48 && function != 0x4A)) return dos_int21_real(r, segment, vector);
  r->ax = DOS_ERR_NO_MEMORY;
  r->bx = 0;
  return DOS_CARRY;
}

bool refused_without_memory() {
  const ListPos room = dos_list_room();
  write_pattern(room - 10000, room);
  dos_int21_entry = no_memory_entry;
  const bool refused = dos_list_reserve(room + 70000, room - 10000, 0) != 0 && dos_list_room_max() == room;
  dos_int21_entry = dos_int21_real;
  return refused && dos_list_room() == room && holds(room - 10000, room);
}

bool refused_beyond_room_max() {
  const ListPos room = dos_list_room();
  return dos_list_reserve(dos_list_room_max() + 16, 0, 0) != 0 && dos_list_room() == room;
}

// Asked for its most again with the block held (DOS grows a block as far
// as it can when it refuses to grow it further), it still leaves the index
// its block.
bool largest_leaves_the_index() {
  if (dos_list_reserve(dos_list_room_max(), 0, 0) != 0) return false;
  const bool at_its_most = dos_list_room_max() == dos_list_room();
  IndexEntry* index = dos_index_alloc(DOS_INDEX_ENTRIES_MAX);
  dos_index_free(index);
  return index != nullptr && at_its_most;
}

bool attached_again() {
  dos_list_attach(list_area.bytes, AREA);
  dos_list_put(5, 'q');
  return dos_list_room() == AREA && list_area.bytes[5] == 'q' && block_most(0, 0) == free_at_start;
}

bool grown_at_the_end() { return dos_list_reserve(200000, 0, 0) == 0; }

struct ListCheck {
  const char* what;
  bool (*check)();
};
constexpr ListCheck LIST_CHECKS[] = {
    {"grows keeping its front and back", grows_keeping_front_and_back},
    {"positions across segments", positions_across_segments},
    {"a search across segments", search_across_segments},
    {"equal across segments", equal_across_segments},
    {"moves that overlap", moves_that_overlap},
    {"grows into a new block", grows_into_a_new_block},
    {"refused without memory", refused_without_memory},
    {"refused beyond its most", refused_beyond_room_max},
    {"its most leaves the index", largest_leaves_the_index},
    {"attached again", attached_again},
    {"grown at the end", grown_at_the_end},
};

int list_memory() {
  dos_list_attach(list_area.bytes, AREA);
  free_at_start = block_most(0, 0);
  dos_printf("room at most %lu bytes of at least 300000: %s\n", static_cast<unsigned long>(dos_list_room_max()),
             dos_list_room_max() >= 300000 ? "yes" : "no");
  for (const ListCheck& c : LIST_CHECKS) dos_printf("%s: %s\n", c.what, c.check() ? "yes" : "no");
  return 0;
}

// ---------------------------------------------------------------- the list pass 2 filled

// The records of `type` in the list memory pass 2 filled (behind the
// marker, up to list_length), each a type byte, as no name holds a
// lower-case letter.
unsigned long stored_records(char type) {
  unsigned long count = 0;
  for (ListPos at = LIST_MARKER_LENGTH; at < state.list_length; at++, count++) {
    at = dos_list_find(at, state.list_length - at, type);
    if (at == LIST_NOWHERE) break;
  }
  return count;
}

// An entry to int 21h that hands every call on to DOS, and on the way out
// (function 4Ch) first prints what the list memory holds.
uint32_t listing_entry(DosRegisters* r, uint16_t segment, int vector) {
  if (vector == 0x21 && r->ax >> 8 == 0x4C) {
    dos_int21_entry = dos_int21_real;
    dos_printf("probe: list %lu bytes, %lu directories, %lu files\n", static_cast<unsigned long>(state.list_length),
               stored_records(DIRECTORY_RECORD), stored_records(FILE_RECORD));
  }
  return dos_int21_real(r, segment, vector);
}

// TWINLST's run with that entry in place; its arguments follow LISTED, and
// the probe's own file carries the list.
[[noreturn]] void run_listing(int argc, char** argv) {
  dos_int21_entry = listing_entry;
  dos_exit(run_program(argc - 1, argv + 1));
}

// A DOS with no block of more than scarce_paragraphs free: functions 48h
// and 4Ah asking more fail with 8 and that many; the rest as listing_entry.
uint16_t scarce_paragraphs;

uint32_t scarce_entry(DosRegisters* r, uint16_t segment, int vector) {
  const uint8_t function = static_cast<uint8_t>(r->ax >> 8);
  if (vector != 0x21 || (function != 0x48 && function != 0x4A) || r->bx <= scarce_paragraphs)
    return listing_entry(r, segment, vector);
  r->ax = DOS_ERR_NO_MEMORY;
  r->bx = scarce_paragraphs;
  return DOS_CARRY;
}

// TWINLST's run with that DOS; its arguments follow the paragraphs.
[[noreturn]] void run_scarce(int argc, char** argv) {
  for (const char* digit = argv[2]; *digit >= '0' && *digit <= '9'; digit++)
    scarce_paragraphs = static_cast<uint16_t>(scarce_paragraphs * 10 + (*digit - '0'));
  dos_int21_entry = scarce_entry;
  dos_exit(run_program(argc - 2, argv + 2));
}

// ---------------------------------------------------------------- the two passes over one list

// BIOS ticks since midnight (0040:006C), 18.2 a second.
uint32_t ticks() {
  uint32_t t = 0;
  for (int i = 3; i >= 0; i--) t = t << 8 | peek_far(0x40, static_cast<uint16_t>(0x6C + i));
  return t;
}

// Pass 2's walk and store over the drives ARGS select (confirmed with the
// first answer), then pass 1's walk and comparison against the list it
// stored, as a run that loaded it from the program file would find it:
// the BIOS ticks each took, with no file read or written between them.
int timed_passes(int argc, char** argv) {
  attach_list_area();
  dos_init();
  read_command_line(argc - 1, argv + 1);
  if (!confirm_command_line()) return 1;
  const uint32_t start = ticks();
  begin_list();
  begin_noting_matches();
  walk_drives(store_record);
  clear_status();
  const uint32_t stored = ticks();
  dos_list_put(state.list_length, 0);  // the stream's end
  begin_comparison();
  walk_drives(compare_record);
  clear_status();
  end_comparison();
  const uint32_t compared = ticks();
  dos_printf("probe: pass 2 %lu ticks, pass 1 %lu ticks, list %lu bytes, room %lu\n",
             static_cast<unsigned long>(stored - start), static_cast<unsigned long>(compared - stored),
             static_cast<unsigned long>(state.list_length), static_cast<unsigned long>(dos_list_room()));
  return 0;
}

// ---------------------------------------------------------------- the program with the probe's console

// The program runs with standard output redirected to a file, which the
// probe's entry says is the console (a device in cooked mode), so that it
// writes its status lines there.  At each question (a write to handle 1
// that ends in "): ") the entry takes the next character of KEYS:
//   a character     typed: function 06h gives it
//   #HH             an extended key, scan code HH: 06h gives 0, then HH
//   ^X              the control key of X (^M Enter, ^C Ctrl-C)
//   !               Ctrl-Break as DOS hands it on: int 23h during the
//                   question's output, and no key typed
//   .               nothing typed (the answers come from standard input)
// and ESC once KEYS is used up.  At every other moment no key waits.  The
// entry answers SHARE's and SMARTDRV's install checks (int 2Fh) as the
// verb says, the locks (function 5Ch) itself, and notes what the program
// asked of the console and the disks; on the way out (function 4Ch) it
// prints the notes, one a line behind "probe: ".
enum class World { run, bare, held };

struct Note {
  const char* what;
  uint16_t a, b;
};

struct ProbeConsole {
  World world;
  const char* keys;      // what the questions still get
  int typed;             // the key typed at the last question, -1 none; 0x100 | HH an extended key
  int scan;              // the scan code 06h gives next, -1 none
  uint16_t words[2];     // the device words of handles 0 and 1 as the entry keeps them
  uint16_t found[2];     // those words at the start
  int column, widest;    // the column of the console output; the widest status line
  char last;             // the last byte written to the console
  Note notes[24];
  int noted;
};
ProbeConsole probe_console;

void note(const char* what, uint16_t a = 0, uint16_t b = 0) {
  if (probe_console.noted < static_cast<int>(sizeof probe_console.notes / sizeof probe_console.notes[0]))
    probe_console.notes[probe_console.noted++] = {what, a, b};
}

int hex_digit(char c) { return c >= '0' && c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

// A question was asked: the next character of KEYS says what the user does.
void asked() {
  ProbeConsole& c = probe_console;
  const char what = *c.keys;
  if (what == 0) {
    c.typed = 27;
    return;
  }
  c.keys++;
  if (what == '.') return;
  if (what == '!') {
    asm volatile("int $0x23" : : : "cc", "memory");
    return;
  }
  if (what == '^' && *c.keys != 0) {
    c.typed = *c.keys++ & 0x1F;
  } else if (what == '#' && c.keys[0] != 0 && c.keys[1] != 0) {
    c.typed = 0x100 | hex_digit(c.keys[0]) << 4 | hex_digit(c.keys[1]);
    c.keys += 2;
  } else {
    c.typed = static_cast<unsigned char>(what);
  }
}

// The console's output: the columns it reaches (a status line is redrawn
// with backspaces: the column where they begin is its width), and the
// questions.
void console_output(const char* bytes, uint16_t count) {
  ProbeConsole& c = probe_console;
  for (uint16_t i = 0; i < count; i++) {
    const char b = bytes[i];
    if (b == '\b' && c.last != '\b' && c.column > c.widest) c.widest = c.column;
    if (b == '\r') c.column = 0;
    else if (b == '\b') c.column -= c.column > 0;
    else if (b != '\n') c.column++;
    c.last = b;
  }
  for (uint16_t i = 0; i + 5 <= count; i++)
    if (memcmp(bytes + i, "done.", 5) == 0) note("done.");
  if (count >= 3 && memcmp(bytes + count - 3, "): ", 3) == 0) asked();
}

// Function 06h, DL = FFh: the key typed, byte by byte; none waiting else.
uint32_t typed_key(DosRegisters* r) {
  ProbeConsole& c = probe_console;
  int key = c.scan;
  c.scan = -1;
  if (key < 0) {
    key = c.typed;
    c.typed = -1;
    if (key < 0) return DOS_ZERO;
    if (key > 0xFF) {
      c.scan = key & 0xFF;
      key = 0;
    }
  }
  r->ax = static_cast<uint16_t>(0x0600 | key);
  return 0;
}

// IOCTL functions 0 and 1 on handles 0 and 1, on the words the entry keeps.
uint32_t device_call(DosRegisters* r) {
  uint16_t& word = probe_console.words[r->bx];
  if ((r->ax & 0xFF) == 0) {
    r->dx = word;
    return 0;
  }
  note("ioctl set", r->bx, r->dx);
  word = static_cast<uint16_t>((word & 0xFF00) | (r->dx & 0xFF));
  return 0;
}

// SHARE's and SMARTDRV's install checks, and SMARTDRV's commit.
uint32_t multiplex_call(DosRegisters* r, uint16_t segment) {
  const bool loaded = probe_console.world != World::bare;
  if (r->ax == 0x1000) {
    note("share check");
    if (loaded) r->ax = 0x10FF;
    return 0;
  }
  if (r->ax != 0x4A10) return dos_int21_real(r, segment, 0x2F);
  note(r->bx == 0 ? "smartdrv check" : r->bx == 1 ? "smartdrv commit" : "smartdrv", r->bx, r->cx);
  if (loaded) r->ax = 0xBABE;
  return 0;
}

// Function 5Ch: a lock succeeds but where another run holds it.
uint32_t lock_call(DosRegisters* r) {
  note((r->ax & 0xFF) == 0 ? "lock" : "unlock", r->cx, r->dx);
  if (probe_console.world == World::held && (r->ax & 0xFF) == 0) {
    r->ax = 33;  // lock violation
    return DOS_CARRY;
  }
  return 0;
}

// The notes, then the device words of the console as the run leaves them.
void report() {
  dos_int21_entry = dos_int21_real;
  const ProbeConsole& c = probe_console;
  for (int i = 0; i < c.noted; i++) dos_printf("probe: %s %x %x\n", c.notes[i].what, c.notes[i].a, c.notes[i].b);
  for (int h = 0; h < 2; h++) dos_printf("probe: handle %d found %x left %x\n", h, c.found[h], c.words[h]);
  dos_printf("probe: widest status %d\n", c.widest);
}

uint32_t console_entry(DosRegisters* r, uint16_t segment, int vector) {
  if (vector == 0x2F) return multiplex_call(r, segment);
  switch (r->ax >> 8) {
    case 0x06:
      if ((r->dx & 0xFF) == 0xFF) return typed_key(r);
      break;
    case 0x44:
      if ((r->ax & 0xFF) <= 1 && r->bx < 2) return device_call(r);
      break;
    case 0x40:
      if (r->bx == 1) console_output(reinterpret_cast<const char*>(static_cast<uintptr_t>(r->dx)), r->cx);
      break;
    case 0x0D:
      note("disk reset");
      break;
    case 0x41:
      note("delete");
      break;
    case 0x56:
      note("rename");
      break;
    case 0x5C:
      return lock_call(r);
    case 0x4C:
      report();
      break;
  }
  return dos_int21_real(r, segment, vector);
}

// The program with argv[3] on as its arguments, its console started afresh
// through the probe's entry.
[[noreturn]] void run_with_console(World world, int argc, char** argv) {
  ProbeConsole& c = probe_console;
  c.world = world;
  c.keys = argv[2];
  c.typed = c.scan = -1;
  DosRegisters r = {0x4400, 0, 0, 0, 0, 0};
  c.words[0] = c.found[0] = dos_int21_real(&r, 0, 0x21) & DOS_CARRY ? 0 : r.dx;
  c.words[1] = c.found[1] = 0x80D3;  // the console, cooked
  console_end();
  dos_int21_entry = console_entry;
  console_start();
  argv[2] = argv[0];
  dos_exit(run_program(argc - 2, argv + 2));
}

// The text mode of 40 or 80 columns (int 10h, AH = 0: mode 1 or 3), which
// the BIOS keeps at 40:4Ah.
int set_screen(const char* columns) {
  uint16_t ax = strcmp(columns, "40") == 0 ? 0x0001 : 0x0003;
  asm volatile("int $0x10" : "+a"(ax) : : "cc", "memory");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  static constexpr struct {
    const char* verb;
    World world;
  } RUNS[] = {{"RUN", World::run}, {"BARE", World::bare}, {"HELD", World::held}};
  for (const auto& run : RUNS)
    if (argc >= 3 && strcmp(argv[1], run.verb) == 0) run_with_console(run.world, argc, argv);
  if (argc == 3 && strcmp(argv[1], "SCREEN") == 0) dos_exit(set_screen(argv[2]));
  if (argc == 3 && strcmp(argv[1], "CPU") == 0) dos_exit(check_processor(argv[2]));
  if (argc == 2 && strcmp(argv[1], "CRITICAL") == 0) dos_exit(critical_error());
  if (argc == 3 && strcmp(argv[1], "BREAK") == 0) dos_exit(ctrl_break(argv[2]));
  if (argc == 2 && strcmp(argv[1], "KEYS") == 0) dos_exit(type_keys());
  if (argc == 2 && strcmp(argv[1], "SHARED") == 0) dos_exit(shared_drive());
  if (argc == 2 && strcmp(argv[1], "CLAIM") == 0) dos_exit(claimed_drive());
  if (argc == 2 && strcmp(argv[1], "FAIL") == 0) dos_exit(failing_calls());
  if (argc >= 4 && strcmp(argv[1], "FAILDIR") == 0) dos_exit(run_with_failing_search(argc, argv));
  if (argc == 2 && strcmp(argv[1], "LIST") == 0) dos_exit(list_memory());
  if (argc >= 2 && strcmp(argv[1], "LISTED") == 0) run_listing(argc, argv);
  if (argc >= 3 && strcmp(argv[1], "SCARCE") == 0) run_scarce(argc, argv);
  if (argc >= 2 && strcmp(argv[1], "PASSES") == 0) dos_exit(timed_passes(argc, argv));
  dos_printf("usage: PROBE CPU 8086|286|386 | CRITICAL | BREAK DIR | KEYS | SHARED | CLAIM | FAIL"
             " | FAILDIR DIR N ... | SCREEN 40|80 | RUN|BARE|HELD KEYS ARGS... | LIST | LISTED ARGS..."
             " | SCARCE N ARGS... | PASSES ARGS...\n");
  dos_exit(2);
}
