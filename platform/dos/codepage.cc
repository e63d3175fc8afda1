// The code page of this PC's names on DOS: the active code page (function
// 6601h) and the upper-case table DOS applies to them (function 6502h,
// extended country information: a pointer to a size word and the table of
// bytes 80h-FFh).
#include "platform/dos/int21.h"
#include "platform/services.h"

namespace {

constexpr uint16_t DEFAULT_CODE_PAGE = 437;  // what a DOS that tells none uses
constexpr uint8_t UPPER_TABLE_INFO = 0x02;   // 6502h's info id in its answer

// What function 6502h writes: its info id and a far pointer to the table.
struct [[gnu::packed]] UpperTablePointer {
  uint8_t info;
  uint16_t offset;
  uint16_t segment;
};

}  // namespace

DosCodePage dos_code_page(uint16_t* page, unsigned char* upper) {
  DosRegisters active = {0x6601, 0, 0, 0, 0, 0};
  *page = !int21(active) && active.bx != 0 ? active.bx : DEFAULT_CODE_PAGE;
  UpperTablePointer pointer = {};
  DosRegisters r = {0x6502, 0xFFFF, sizeof pointer, 0xFFFF, 0, near_offset(&pointer)};
  if (int21(r) || pointer.info != UPPER_TABLE_INFO) return DOS_PAGE_ONLY;
  // The pointer points to the table's size word, then its bytes.
  uint16_t size = 0;
  copy_far(pointer.segment, pointer.offset, &size, sizeof size);
  if (size != DOS_UPPER_TABLE_SIZE) return DOS_PAGE_ONLY;
  copy_far(pointer.segment, static_cast<uint16_t>(pointer.offset + sizeof size), upper, DOS_UPPER_TABLE_SIZE);
  return DOS_PAGE_AND_TABLE;
}
