// The list memory by position on DOS (platform/services.h, "the list
// memory, by position"): the list area, in a segment of its own in front of
// the code (GS), and behind its bytes, once dos_list_reserve grows the
// list, one block of paragraphs from DOS (memory.h).  Position p is the
// area's byte p below the area's size, else the block's byte p - size.
//
// Every access goes by the byte's linear address, as a normalised segment
// (the address over 16) and an offset below 16, so that one segment load
// reaches SPAN bytes on; a search or a copy goes on load after load, and
// no load reaches from the area into the block.  The segment is loaded
// into ES (and DS) for the one string instruction and put back at once:
// the compiled code, the handlers and the rest of the layer find DS = ES =
// the main segment and GS the area's (the core reads the check value
// behind the area through it) as ever.
#include <cstdint>

#include "platform/dos/int21.h"
#include "platform/dos/memory.h"
#include "platform/services.h"

namespace {

constexpr ListPos SPAN = 0xFFF0;    // the bytes one load reaches from an offset below 16

struct ListMemory {
  ListChar* area;        // the area's first byte, in GS
  ListPos size;          // the area's bytes
  uint32_t area_linear;  // the linear address of its first byte
  uint16_t block;        // the block's segment, 0 while none is held
  uint16_t paragraphs;   // the block's paragraphs
};
ListMemory memory;

// ---------------------------------------------------------------- addresses

// A byte as one load reaches it.
struct Far {
  uint16_t segment, offset;
};

Far far_of(uint32_t linear) { return {static_cast<uint16_t>(linear >> 4), static_cast<uint16_t>(linear & 15)}; }

constexpr uint16_t NEAR = 0xFFFF;  // no block: an End in the main segment

// One end of a run of bytes: the list's positions from `at` with the block
// at `block` (during a growth the new block, not yet the list's), or, with
// `block` NEAR, offsets from `at` in the main segment (DS, where the stack
// lies too).
struct End {
  ListPos at;
  uint16_t block;
};

End list_end(ListPos at) { return {at, memory.block}; }

End near_end(const void* p) { return {near_offset(p), NEAR}; }

Far far_at(End e) {
  if (e.block == NEAR) {
    uint16_t segment;
    asm("movw %%ds, %w0" : "=r"(segment));
    return {segment, static_cast<uint16_t>(e.at)};
  }
  if (e.at < memory.size) return far_of(memory.area_linear + e.at);
  return far_of((static_cast<uint32_t>(e.block) << 4) + (e.at - memory.size));
}

ListPos least(ListPos a, ListPos b) { return a < b ? a : b; }

// Of `count` bytes from `e` on, or when `down` in front of it, those one
// load reaches: at most SPAN, and none on the other side of the area's end.
ListPos reach(End e, ListPos count, bool down) {
  if (e.block != NEAR) {
    const ListPos size = memory.size;
    if (!down && e.at < size) count = least(count, size - e.at);
    if (down && e.at > size) count = least(count, e.at - size);
  }
  return least(count, SPAN);
}

// ---------------------------------------------------------------- runs

// What a run does to its bytes, one string instruction over each load;
// `to` is reached through ES:DI, `from` through DS:SI.
enum Op : uint8_t {
  COPY,       // movsb from `from` to `to`, from the first byte on
  COPY_DOWN,  // the same from the last byte down
  COMPARE,    // cmpsb: stops at the first byte of `to` unlike `from`'s
  FIND,       // scasb: stops at the first byte of `to` equal to the one sought
  ZERO,       // stosb: zeros `to`
};

// `op` over the `count` bytes (1 to SPAN) from `to` and `from`, the byte
// sought `c`.  The distance from `to` of the byte where it stopped, or
// `count`.
ListPos far_run(Op op, Far to, Far from, ListPos count, char c) {
  const uint32_t last = op == COPY_DOWN ? count - 1 : 0;
  uint32_t di = to.offset + last, si = from.offset + last, cx = count;  // upper halves zero
  bool zero;
  asm volatile(
      "pushw %%ds\n\tpushw %%es\n\tmovw %w[to], %%es\n\tmovw %w[from], %%ds\n\t"
      "cmpb $2, %%ah\n\tjb 1f\n\tje 2f\n\tcmpb $3, %%ah\n\tje 3f\n\t"
      "rep stosb\n\tjmp 4f\n"
      "1:\tcmpb $1, %%ah\n\tjne 5f\n\tstd\n5:\trep movsb\n\tcld\n\tjmp 4f\n"
      "2:\trepe cmpsb\n\tjmp 4f\n"
      "3:\trepne scasb\n"
      "4:\tpopw %%es\n\tpopw %%ds"
      : "+D"(di), "+S"(si), "+c"(cx), "=@ccz"(zero)
      : "a"(static_cast<uint16_t>(op << 8 | static_cast<uint8_t>(c))), [to] "r"(to.segment), [from] "r"(from.segment)
      : "memory");
  const bool stopped = op == FIND ? zero : op == COMPARE && !zero;
  return stopped ? static_cast<uint16_t>(di - 1 - to.offset) : count;
}

// `op` over the `count` bytes from `to` and `from` (COPY_DOWN: the last
// ones first), load after load.  The distance from `to` of the byte where
// it stopped, or `count`.
ListPos run(Op op, End to, End from, ListPos count, char c = 0) {
  const bool down = op == COPY_DOWN;
  for (ListPos done = 0; done < count;) {
    const ListPos left = count - done;
    End t = to, f = from;
    t.at += down ? left : done;
    f.at += down ? left : done;
    const ListPos n = least(reach(t, left, down), reach(f, left, down));
    if (down) t.at -= n, f.at -= n;
    const ListPos stop = far_run(op, far_at(t), far_at(f), n, c);
    if (stop < n) return done + stop;
    done += n;
  }
  return count;
}

// Copies `count` bytes between the list's positions from `from` to `to`,
// the last byte first when `to` lies above, so that two runs that overlap
// are copied whole.
void copy(End to, End from, ListPos count) { run(to.at > from.at ? COPY_DOWN : COPY, to, from, count); }

[[gnu::noinline]] char block_byte(ListPos at) {
  const Far f = far_at(list_end(at));
  return static_cast<char>(peek_far(f.segment, f.offset));
}

}  // namespace

// ---------------------------------------------------------------- the services

void dos_list_attach(ListChar* area, ListPos size) {
  block_free(memory.block);
  uint16_t segment;
  asm("movw %%gs, %w0" : "=r"(segment));
  const uint16_t offset = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(area));
  memory = {area, size, (static_cast<uint32_t>(segment) << 4) + offset, 0, 0};
}

// A byte beyond the area takes the slow way, out of line, so that one of
// the area costs a compare and a load.
char dos_list_get(ListPos at) { return at < memory.size ? memory.area[at] : block_byte(at); }

void dos_list_put(ListPos at, char c) {
  if (at < memory.size)
    memory.area[at] = c;
  else
    run(COPY, list_end(at), near_end(&c), 1);
}

ListPos dos_list_find(ListPos from, ListPos count, char c) {
  const ListPos found = run(FIND, list_end(from), list_end(from), count, c);
  return found < count ? from + found : LIST_NOWHERE;
}

int dos_list_equal(ListPos at, const char* text, unsigned count) {
  return run(COMPARE, list_end(at), near_end(text), count) == count;
}

void dos_list_read(ListPos at, void* out, uint16_t count) { run(COPY, near_end(out), list_end(at), count); }

void dos_list_write(ListPos at, const void* in, uint16_t count) { run(COPY, list_end(at), near_end(in), count); }

void dos_list_move(ListPos to, ListPos from, ListPos count) { copy(list_end(to), list_end(from), count); }

ListPos dos_list_room() { return memory.size + static_cast<ListPos>(memory.paragraphs) * 16; }

ListPos dos_list_room_max() {
  const ListPos most = memory.size + static_cast<ListPos>(block_most(memory.block, memory.paragraphs)) * 16;
  return most > dos_list_room() ? most : dos_list_room();
}

// The block grows where it lies, or else moves to a new one, to the
// paragraphs `bytes` needs (the core asks for room to spare: pass 2
// doubles it).
int dos_list_reserve(ListPos bytes, ListPos keep_front, ListPos keep_back) {
  const ListPos room = dos_list_room();
  if (bytes <= room) return 0;
  if (keep_front > room || keep_back > room - keep_front) return DOS_ERR_NO_MEMORY;
  const uint32_t needed = (bytes - memory.size + 15) / 16;
  const uint16_t most = block_most(memory.block, memory.paragraphs);
  if (needed > most) return DOS_ERR_NO_MEMORY;
  const uint16_t paragraphs = static_cast<uint16_t>(needed);
  uint16_t block = memory.block;
  if (block == 0 || !block_resize(block, memory.paragraphs, paragraphs)) block = block_alloc(paragraphs);
  if (block == 0) return DOS_ERR_NO_MEMORY;
  const ListPos grown = memory.size + static_cast<ListPos>(paragraphs) * 16;
  if (block != memory.block && keep_front > memory.size)
    copy({memory.size, block}, list_end(memory.size), keep_front - memory.size);
  copy({grown - keep_back, block}, list_end(room - keep_back), keep_back);
  const End gap = {keep_front, block};
  run(ZERO, gap, gap, grown - keep_back - keep_front);
  if (block != memory.block) block_free(memory.block);
  memory.block = block;
  memory.paragraphs = paragraphs;
  return 0;
}
