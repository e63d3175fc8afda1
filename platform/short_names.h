// The short names a FAT file system gives long names (MS-DOS with a long
// name driver, Windows, Linux vfat, mtools), so that a name kept long on
// one PC and short on another counts as one: `My Letter.docx` on Linux is
// `MYLETT~1.DOC` once copied to a FAT stick and read on a DOS PC.
//
// A long name's basis and extension: the name in a DOS code page's bytes,
// upper-cased; spaces dropped; leading dots dropped; the last dot left
// separates the extension, every other dot is dropped; a character that
// has no byte in the code page, or that DOS refuses in a name (`+,;=[]`,
// `"*/:<>?\|`, control characters), becomes `_`.  The basis keeps up to 8
// bytes, the extension up to 3.  Trailing dots are dropped first, as the
// file systems drop them from the long name itself.  The name is taken as
// UTF-8 and converted here, by a code page of platform/code_pages.h and an
// upper-case table for its bytes 80h-FFh (the code page's default one, or
// the DOS PC's own).  Linux upper-cases so, in the code page; Windows
// upper-cases in Unicode first, which differs only for a small letter the
// code page lacks whose capital it has (Greek small gamma in 437): `_`
// here.  A character beyond U+FFFF is two `_`, as the file systems keep
// long names in UTF-16, one unit a character.
//
// A long name whose upper case is a valid 8.3 name as it stands (nothing
// dropped, cut or replaced: `readme.txt`, `CAFÉ.TXT`) is its own short
// name.  Every other one gets a short form:
//   - the basis cut so that `~N` fits in 8 bytes, then `~N`:
//     `MYLETT~1`..`MYLETT~9`, `MYLET~10`..`MYLET~99`, ... (N from 1, no
//     leading zero);
//   - the form Windows gives after `~4`, and Linux after `~9`: the first
//     one or two bytes of the basis, four hex digits of a checksum or a
//     clock, `~N` (any four digits 0-9 A-F count: which ones the other PC's
//     file system took cannot be known here);
// with `.` and the extension behind when there is one.  A FAT file system
// takes one of these and keeps it; the functions below say whether a given
// short name could be it.
//
// Short names are taken as a directory holds them: code-page bytes, upper
// case, zero-ended.  Pure: no host, no state.
#pragma once

#include <cstddef>

#include "platform/code_pages.h"

// Room for a basis and its zero, an extension and its zero.
constexpr int SHORT_BASIS_SIZE = 9;
constexpr int SHORT_EXTENSION_SIZE = 4;

struct ShortBasis {
  char basis[SHORT_BASIS_SIZE];          // 1-8 code-page bytes, upper case
  char extension[SHORT_EXTENSION_SIZE];  // 0-3 code-page bytes, upper case
  bool own_name;                         // basis[.extension] is the long name upper-cased: no short form
};

// The basis and extension of the UTF-8 long name `name` (`length` bytes)
// in `page`, upper-cased by `upper` (CODE_PAGE_HIGH_BYTES bytes for
// 80h-FFh; nullptr: the code page's default table), into *out.  False,
// *out untouched, when no FAT file can have the name (nothing is left of
// it once dots and spaces are dropped: `...`) or `page` is nullptr.
bool short_name_basis(const char* name, size_t length, const CodePage* page, const unsigned char* upper,
                      ShortBasis* out);

// True when `short_name` could be a short form (`~N` or the hex form, not
// the own name) of a long name with this basis and extension (as
// short_name_basis gives them; a longer basis or extension counts by its
// first 8 or 3 bytes).  False for an empty basis.
bool short_name_tail_form_of(const char* short_name, const char* basis, const char* extension);

// True when `short_name` is one a FAT file system may give the UTF-8 long
// name `name` (`length` bytes), the code page and upper case as for
// short_name_basis: the own name when the long name is a valid 8.3 name
// upper-cased, else one of its short forms.  False when the long name can
// be no FAT name or `page` is nullptr.
bool short_name_may_be(const char* short_name, const char* name, size_t length, const CodePage* page,
                       const unsigned char* upper);
