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

// A byte as one segment load reaches it.
struct Far {
  uint16_t segment, offset;
};

Far far_of(uint32_t linear) { return {static_cast<uint16_t>(linear >> 4), static_cast<uint16_t>(linear & 15)}; }

// The byte of position `at`, with the block at `block` (during a growth the
// new block, which is not yet the list's).
Far far_at(ListPos at, uint16_t block) {
  if (at < memory.size) return far_of(memory.area_linear + at);
  return far_of((static_cast<uint32_t>(block) << 4) + (at - memory.size));
}

// Bytes of the main segment (DS, where the stack lies too) seen as list
// positions beyond the area with the main segment for their block, so that
// a copy between the list and them is a copy between positions.  They
// overlap no list byte: either direction copies them whole.
struct Near {
  ListPos at;
  uint16_t block;
};

Near near_at(const void* p) {
  uint16_t segment;
  asm("movw %%ds, %w0" : "=r"(segment));
  return {memory.size + near_offset(p), segment};
}

// Of `count` bytes from `at` on, those one load reaches: at most SPAN, and
// from the area no further than its end.
ListPos ahead(ListPos at, ListPos count) {
  if (at < memory.size && count > memory.size - at) count = memory.size - at;
  return count < SPAN ? count : SPAN;
}

// Of `count` bytes in front of `end`, those one load reaches: at most
// SPAN, and from the block no further back than its start.
ListPos behind(ListPos end, ListPos count) {
  if (end > memory.size && count > end - memory.size) count = end - memory.size;
  return count < SPAN ? count : SPAN;
}

ListPos least(ListPos a, ListPos b) { return a < b ? a : b; }

// ---------------------------------------------------------------- one load (count 1 to SPAN)

// Whether one of the `count` bytes from `at` equals `c`; *found gets the
// first one's distance from `at`.
bool far_find(Far at, ListPos count, char c, uint16_t* found) {
  uint32_t di = at.offset, cx = count;  // full 32-bit registers: upper halves zero
  bool hit;
  asm volatile("pushw %%es\n\tmovw %w[segment], %%es\n\trepne scasb\n\tpopw %%es"
               : "+D"(di), "+c"(cx), "=@ccz"(hit)
               : "a"(c), [segment] "r"(at.segment)
               : "memory");
  *found = static_cast<uint16_t>(di - 1 - at.offset);
  return hit;
}

// Whether the `count` bytes from `at` are those of `text` (main segment).
bool far_equal(Far at, const char* text, ListPos count) {
  uint32_t di = at.offset, si = near_offset(text), cx = count;
  bool same;
  asm volatile("pushw %%es\n\tmovw %w[segment], %%es\n\trepe cmpsb\n\tpopw %%es"
               : "+D"(di), "+S"(si), "+c"(cx), "=@ccz"(same)
               : [segment] "r"(at.segment)
               : "memory");
  return same;
}

// Copies `count` bytes from `from` to `to`: from the first byte on, or,
// when `down`, from the last one down (`to` and `from` then the last
// bytes').
void far_copy(Far to, Far from, ListPos count, bool down) {
  uint32_t di = to.offset, si = from.offset, cx = count;
  asm volatile(
      "pushw %%ds\n\tpushw %%es\n\tmovw %w[to], %%es\n\tmovw %w[from], %%ds\n\t"
      "testb %b[down], %b[down]\n\tjz 1f\n\tstd\n1:\trep movsb\n\tcld\n\tpopw %%es\n\tpopw %%ds"
      : "+D"(di), "+S"(si), "+c"(cx)
      : [to] "r"(to.segment), [from] "r"(from.segment), [down] "q"(down)
      : "cc", "memory");
}

// Zeros the `count` bytes from `at`.
void far_zero(Far at, ListPos count) {
  uint32_t di = at.offset, cx = count;
  asm volatile("pushw %%es\n\tmovw %w[segment], %%es\n\trep stosb\n\tpopw %%es"
               : "+D"(di), "+c"(cx)
               : "a"(0), [segment] "r"(at.segment)
               : "memory");
}

// ---------------------------------------------------------------- runs of positions

// Copies `count` bytes from position `from` (with the block `from_block`)
// to `to` (with `to_block`), the last byte first when `to` lies above
// `from`, so that two runs that overlap are copied whole.
void copy(ListPos to, uint16_t to_block, ListPos from, uint16_t from_block, ListPos count) {
  const bool down = to > from;
  while (count > 0) {
    const ListPos n = down ? least(behind(from + count, count), behind(to + count, count))
                           : least(ahead(from, count), ahead(to, count));
    const ListPos first = down ? count - n : 0;  // the run's first byte, from `to` and `from`
    const uint16_t last = static_cast<uint16_t>(down ? n - 1 : 0);
    Far t = far_at(to + first, to_block), f = far_at(from + first, from_block);
    t.offset = static_cast<uint16_t>(t.offset + last);
    f.offset = static_cast<uint16_t>(f.offset + last);
    far_copy(t, f, n, down);
    count -= n;
    if (!down) to += n, from += n;
  }
}

// Zeros the `count` bytes from position `at` (with the block `block`).
void zero(ListPos at, uint16_t block, ListPos count) {
  while (count > 0) {
    const ListPos n = ahead(at, count);
    far_zero(far_at(at, block), n);
    at += n, count -= n;
  }
}

// A byte of the block (`at` at least the area's size).
[[gnu::noinline]] char block_byte(ListPos at) {
  const ListPos in_block = at - memory.size;
  return static_cast<char>(peek_far(static_cast<uint16_t>(memory.block + (in_block >> 4)), in_block & 15));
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
    dos_list_write(at, &c, 1);
}

ListPos dos_list_find(ListPos from, ListPos count, char c) {
  while (count > 0) {
    const ListPos n = ahead(from, count);
    uint16_t found;
    if (far_find(far_at(from, memory.block), n, c, &found)) return from + found;
    from += n, count -= n;
  }
  return LIST_NOWHERE;
}

int dos_list_equal(ListPos at, const char* text, unsigned count) {
  while (count > 0) {
    const ListPos n = ahead(at, count);
    if (!far_equal(far_at(at, memory.block), text, n)) return 0;
    at += n, text += n, count -= n;
  }
  return 1;
}

void dos_list_read(ListPos at, void* out, uint16_t count) {
  const Near to = near_at(out);
  copy(to.at, to.block, at, memory.block, count);
}

void dos_list_write(ListPos at, const void* in, uint16_t count) {
  const Near from = near_at(in);
  copy(at, memory.block, from.at, from.block, count);
}

void dos_list_move(ListPos to, ListPos from, ListPos count) {
  if (to != from) copy(to, memory.block, from, memory.block, count);
}

ListPos dos_list_room() { return memory.size + static_cast<ListPos>(memory.paragraphs) * 16; }

// The area and the largest block DOS can give the list now (block_most:
// pass 1's index keeps its share), never less than the room held.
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
    copy(memory.size, block, memory.size, memory.block, keep_front - memory.size);
  copy(grown - keep_back, block, room - keep_back, memory.block, keep_back);
  zero(keep_front, block, grown - keep_back - keep_front);
  if (block != memory.block) block_free(memory.block);
  memory.block = block;
  memory.paragraphs = paragraphs;
  return 0;
}
