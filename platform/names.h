// The name rule: the DOS name a host name is shown under, from the host
// name's own bytes alone (its folder plays no part), so that the same host
// name has the same DOS name on every PC and every host.
//
// A host name that, with a..z upper-cased, is a valid 8.3 name is shown so.
// Every other name gets an alias: its first character once its leading dots
// are dropped ('_' for a name of dots only), seven base-32 digits (0-9, A-V)
// of the top 35 bits of the FNV-1a 64-bit hash of its bytes, then "." and up
// to three characters after its last dot; in the characters taken, a..z
// become A..Z and every byte not valid in an 8.3 name becomes '_'.
//
// The host layers give the name as UTF-8 (Linux as it stands, Windows from
// its UTF-16 names), and the alias is made from the name case-folded
// (platform/case_fold.h), then in its Unicode NFC form (each host says how
// to make it): so `Report Final.docx` and `report final.docx`, which
// Windows and a FAT disk take for one name, have one alias, a name written
// in NFD by one copy tool and in NFC by another has one alias, and a name
// has one alias on every host.  That is the rule's version 3
// (NAME_RULE_VERSION); version 2 hashed the NFC form as its letters stood.
// The functions here are pure: no host, no state.
#pragma once

#include <cstddef>

#include "platform/services.h"

// The version of this rule, which a saved list names, so that a list made
// by another one is known as such: aliases of another rule cannot be
// compared.
constexpr int NAME_RULE_VERSION = 3;

// Room for an 8.3 name and its zero.
constexpr int NAME_RULE_83_SIZE = DOS_NAME_SIZE;

// The NFC form of the UTF-8 name `name` (`length` bytes) into `out` (`size`
// bytes, no zero), as the host makes it; its length.  0 when the name is its
// own NFC form, has none (its bytes are no UTF-8) or it does not fit: the
// alias is then made from the bytes as they stand.
using NameNfcForm = size_t (*)(const char* name, size_t length, char* out, size_t size);

// Room for the NFC form of any host name (255 bytes; NFC makes UTF-8 three
// times as long at most).
constexpr size_t NAME_RULE_NFC_SIZE = 3 * 255;

// The DOS name of the host name `name` (`length` bytes) into `out`
// (NAME_RULE_83_SIZE bytes), the alias made from the form `nfc` gives
// (nullptr: the bytes as they stand).  True when it is the name
// upper-cased, false when it is an alias.
bool name_rule_dos_name(const char* name, size_t length, char* out, NameNfcForm nfc);

// Its steps, for a host that looks at many names: the name upper-cased
// into `out` when that is a valid 8.3 name (false otherwise); the alias of
// the bytes as they stand; the alias of the case-folded NFC form, the
// rule's alias of a long name (a name whose folded form does not fit
// NAME_RULE_NFC_SIZE is taken as it stands).
bool name_rule_as_83(const char* name, size_t length, char* out);
void name_rule_alias(const char* name, size_t length, char* out);
void name_rule_alias_nfc(const char* name, size_t length, NameNfcForm nfc, char* out);

// True when the name holds a byte above 127 (ASCII is its own NFC form).
bool name_rule_non_ascii(const char* name, size_t length);

// True when `text` (zero-terminated) is a valid 8.3 name as it stands:
// upper case already.
bool name_rule_is_83(const char* text);

// ---------------------------------------------------------------- patterns

// Room for a pattern's expanded fields: name (8) and extension (3).
constexpr int NAME_RULE_FIELDS = 11;

// Expands a DOS pattern ("*.*", "A?.TXT", "README"; upper case) into name
// and extension fields, '?' for any character; '*' fills the rest of its
// field with '?'.  False when the pattern cannot name any entry (too long,
// a second dot, an empty name).
bool name_rule_expand(const char* pattern, char* fields);

// True when the DOS name `dos` (not "." or "..") fits the expanded pattern.
bool name_rule_fits(const char* fields, const char* dos);

// True when the expanded pattern takes every name ("." and ".." fit it).
bool name_rule_takes_all(const char* fields);
