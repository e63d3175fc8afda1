// Unicode simple case folding of names, so that two host names that a
// system blind to letter case (Windows, a FAT or NTFS disk) takes for one
// name fold to the same bytes: `Report Final.docx` and
// `report final.docx`.  Simple folding maps each character to one
// character (Unicode's CaseFolding, status C and S): `Ä` to `ä`, `Σ` and
// final `ς` to `σ`, the Kelvin sign to `k`; `ß` and the dotted capital `İ`
// stay as they are (they fold to more than one character only in full
// folding, and `İ` to `i` only for Turkish).
//
// The table of ranges (CaseFoldRange, below) is generated
// when the program is built (platform/name_table_tool.cc, from utf8proc);
// the program itself needs no utf8proc.  Not in the DOS program, whose
// names are upper case already.  Pure: no host, no state.
#pragma once

#include <cstddef>
#include <cstdint>

// The simple case folding of `code_point`; itself when it has none.
uint32_t case_fold_code_point(uint32_t code_point);

// The UTF-8 name `name` (`length` bytes) folded into `out` (`size` bytes,
// no zero), *written its length; bytes that are no valid UTF-8 are copied
// as they stand.  Folding may change a character's byte count (the Kelvin
// sign, 3 bytes, folds to `k`, 1; `Ⱥ`, 2 bytes, to `ⱥ`, 3).  False when the
// folded name does not fit; `out` then holds nothing to use.
bool case_fold_utf8(const char* name, size_t length, char* out, size_t size, size_t* written);

// ---------------------------------------------------------------- the table

// The code points first, first + step, ... (`count` of them) fold to
// themselves plus `delta`.  The ranges stand in ascending order and do not
// overlap.
struct CaseFoldRange {
  uint32_t first;
  uint16_t count;
  uint16_t step;
  int32_t delta;
};

// Generated into the build tree.
extern const CaseFoldRange CASE_FOLD_RANGES[];
extern const int CASE_FOLD_RANGE_COUNT;
