// Long names' bases, in the LNB block behind the stored stream, so that a
// DOS PC, which sees a long name only by the short name a FAT disk gave it
// (`MYLETT~1.DOC` for `My Letter.docx`), can tell which of its short names
// the other PC holds.  A system with long names (Linux, Windows) keeps, in
// pass 2, the basis and extension of each long name it stores
// (platform/short_names.h), in the code page a DOS PC's list last told.
//
// The block (namelist/blocks.h gives its shape): the code page of the
// bases in decimal; then, for each directory record of the stream that
// has long names, a header "d<index>", the area index of its 'd' in
// decimal, and a text for each long name: "BASIS" or "BASIS.EXT" for a
// file whose short forms are BASIS~N and the like, "=NAME.EXT" for one
// whose own name stands in the code page as a valid 8.3 name (`café.txt`,
// `CAFÉ.TXT`); the same behind a '/' for the directory's own (last) name.
// Bases are upper case and hold no '.', '/' or '=', so the texts cannot be
// taken for one another.
//
// Pass 2 keeps the texts at the area's end (state.bases_length bytes, in
// front of the folders left out), and the stream grows toward them; the
// save moves them behind the system block in stream order; a stream and
// bases that do not fit together are a list overflow.
#include <cstring>

#include "namelist/blocks.h"
#include "namelist/namelist.h"
#include "platform/code_pages.h"
#include "platform/names.h"
#include "platform/short_names.h"
#include "run/state.h"
#include "walk/walk.h"

namespace {

constexpr uint16_t DEFAULT_BASES_PAGE = 437;  // DOS's own, where no DOS PC told another
constexpr char HEADER = 'd';                  // begins a directory's header
constexpr char OWN_NAME = '=';                // the name itself, no short form
constexpr char FOLDER_NAME = '/';             // the directory's own name
constexpr int ENTRY_SIZE = 2 + SHORT_BASIS_SIZE + SHORT_EXTENSION_SIZE;  // marks, basis, dot, extension, zero

// ---------------------------------------------------------------- an entry's text

// Puts basis[.extension] at `out`; the bytes put.
size_t put_name(char* out, const char* basis, const char* extension) {
  size_t at = std::strlen(basis);
  std::memcpy(out, basis, at);
  if (extension[0] != 0) {
    out[at++] = '.';
    const size_t length = std::strlen(extension);
    std::memcpy(out + at, extension, length);
    at += length;
  }
  out[at] = 0;
  return at;
}

// A part of an entry: 1 to `room` bytes up to a '.' or the end, none of
// them '/', '=' or a control byte.  Its length, 0 when none.
size_t name_part(const char* text, size_t room) {
  size_t length = 0;
  while (text[length] != 0 && text[length] != '.') {
    const unsigned char c = static_cast<unsigned char>(text[length]);
    if (length == room || c < 0x20 || c == 0x7F || c == FOLDER_NAME || c == OWN_NAME) return 0;
    length++;
  }
  return length;
}

// The entry `text` into *out; false when it is no entry.
bool parse_entry(const char* text, LongNameBase* out) {
  LongNameBase made = {};
  if (*text == FOLDER_NAME) made.folder = true, text++;
  if (*text == OWN_NAME) made.own = true, text++;
  const size_t basis = name_part(text, SHORT_BASIS_SIZE - 1);
  if (basis == 0) return false;
  std::memcpy(made.basis, text, basis);
  text += basis;
  if (*text == '.') {
    const size_t extension = name_part(++text, SHORT_EXTENSION_SIZE - 1);
    if (extension == 0 || text[extension] != 0) return false;
    std::memcpy(made.extension, text, extension);
  }
  *out = made;
  return true;
}

// The list position a header names, else LIST_NOWHERE.
ListPos header_index(const char* text) {
  ListPos index = 0;
  if (text[0] != HEADER || !block_decimal(text + 1, &index, LIST_NOWHERE - 1) || index < LIST_MARKER_LENGTH)
    return LIST_NOWHERE;
  return index;
}

// ---------------------------------------------------------------- pass 2

// The bases kept end in front of this index: in front of the folders left
// out, which pass 2 keeps at the area's very end (namelist/left_out.cc,
// state.left_out_length bytes) and which move the bases down as they come.
ListPos bases_end() { return dos_list_room() - state.left_out_length; }

// The code page this PC's bases are made in: the one a DOS PC's list told
// (its SYS block, or the bases of a list that passed one on), DOS's own
// where none did; a code page not known here counts as none.
const CodePage* bases_page() {
  if (state.other_system == SYSTEM_DOS && code_page_find(state.other_code_page) != nullptr)
    return code_page_find(state.other_code_page);
  if (code_page_find(state.other_bases_page) != nullptr) return code_page_find(state.other_bases_page);
  return code_page_find(DEFAULT_BASES_PAGE);
}

// The record's host name when it is shown under an alias: the file's, or
// the last folder's of a directory's host path; false when it is none.  A
// file's host name that is its DOS text itself (the same pointer, as the
// walk hands on an entry shown under its own 8.3 name) is none.
bool long_host_name(const Record& record, const char** name, size_t* length) {
  if (record.type == FILE_RECORD) {
    if (record.host_name == nullptr || record.host_name == record.text) return false;
    *name = record.host_name;
    *length = std::strlen(record.host_name);
  } else {
    if (record.host_path == nullptr) return false;
    const size_t path = std::strlen(record.host_path);
    if (path < 4 || record.host_path[path - 1] != '\\') return false;
    size_t start = path - 1;
    while (start > 0 && record.host_path[start - 1] != '\\') start--;
    *name = record.host_path + start;
    *length = path - 1 - start;
  }
  char upper[NAME_RULE_83_SIZE];
  return !name_rule_as_83(*name, *length, upper);
}

// True when the bases kept for the directory stored last hold `text`
// already: they are the texts from the front of the kept bases up to the
// directory's header.  A directory's long names are a set, and many share
// one basis (`IMG 0001.jpg`, `IMG 0002.jpg`, ...).
bool kept_already_scan(const char* text, size_t length) {
  for (ListPos at = bases_start(); at < bases_end();) {
    if (dos_list_get(at) == HEADER) return false;
    if (bases_end() - at > length && dos_list_equal(at, text, static_cast<unsigned>(length) + 1)) return true;
    const ListPos end = dos_list_find(at, bases_end() - at, 0);
    if (end == LIST_NOWHERE) return false;
    at = end + 1;
  }
  return false;
}

// The texts a directory may hold in the slots: past them the slots stay as
// they are and the test reads the kept texts one by one.
constexpr uint32_t SEEN_LIMIT = BASES_SEEN_SLOTS / 4 * 3;

// The first slot of `text`'s hash (FNV-1a).
uint32_t seen_hash(const char* text, size_t length) {
  uint32_t hash = 2166136261u;
  for (size_t i = 0; i < length; i++) hash = (hash ^ static_cast<unsigned char>(text[i])) * 16777619u;
  return hash & (BASES_SEEN_SLOTS - 1);
}

// True when the slot names a text of the directory stored last.
bool seen_slot_live(ListPos distance) {
  return distance > state.bases_header_distance && distance <= state.bases_length;
}

// The slot that names `text`, or the first free one on its way; the slots
// always hold a free one (SEEN_LIMIT).
ListPos* seen_slot(const char* text, size_t length) {
  for (uint32_t at = seen_hash(text, length);; at = (at + 1) & (BASES_SEEN_SLOTS - 1)) {
    ListPos* slot = &state.bases_seen[at];
    if (!seen_slot_live(*slot)) return slot;
    if (*slot > length && dos_list_equal(bases_end() - *slot, text, static_cast<unsigned>(length) + 1)) return slot;
  }
}

// True when `text` (`length` bytes) is kept already for the directory
// stored last; else, while the slots have room, its slot is taken for the
// distance it is about to be kept at.
bool kept_already(const char* text, size_t length) {
  if (state.bases_texts >= SEEN_LIMIT) return kept_already_scan(text, length);
  ListPos* slot = seen_slot(text, length);
  if (seen_slot_live(*slot)) return true;
  *slot = state.bases_length + static_cast<ListPos>(length) + 1;
  state.bases_texts++;
  return false;
}

// Keeps `text` (`length` bytes and its zero) at the area's end, in front
// of the bases kept before; the stream must stay in front of them.
void keep_text(const char* text, size_t length) {
  ListPos back = bases_start();
  if (!widen_gap(state.list_length, &back, static_cast<ListPos>(length) + 2)) list_overflow();  // the stream's zero
  const ListPos kept = state.bases_length + static_cast<ListPos>(length) + 1;
  dos_list_write(bases_end() - kept, text, static_cast<uint16_t>(length + 1));
  state.bases_length = kept;
}

// ---------------------------------------------------------------- the block

void reverse_buffer(char* bytes, uint16_t count) {
  for (uint16_t i = 0; i < count / 2; i++) {
    const char c = bytes[i];
    bytes[i] = bytes[count - 1 - i];
    bytes[count - 1 - i] = c;
  }
}

// The bytes of [from, to) put in the reverse order, a stretch of each end
// at a time: the two stretches never overlap, each goes to the other's
// place reversed.
void reverse_bytes(ListPos from, ListPos to) {
  constexpr ListPos STRETCH = 64;
  char front[STRETCH], back[STRETCH];
  while (from + 1 < to) {
    const ListPos half = (to - from) / 2;
    const uint16_t count = static_cast<uint16_t>(half < STRETCH ? half : STRETCH);
    dos_list_read(from, front, count);
    dos_list_read(to - count, back, count);
    reverse_buffer(front, count);
    reverse_buffer(back, count);
    dos_list_write(from, back, count);
    dos_list_write(to - count, front, count);
    from += count;
    to -= count;
  }
}

// The zero-terminated texts of [from, to) put in the reverse order, each
// as it was: the whole reversed, its leading zero moved to the end, then
// each text reversed again.
void reverse_texts(ListPos from, ListPos to) {
  reverse_bytes(from, to);
  dos_list_move(from, from + 1, to - from - 1);
  dos_list_put(to - 1, 0);
  for (ListPos start = from; start < to;) {
    const ListPos end = dos_list_find(start, to - start, 0);
    reverse_bytes(start, end);
    start = end + 1;
  }
}

// Reads the next text of the other PC's bases into `text`, `at` moved on;
// false at their end.
bool next_text(ListPos* at, char* text) {
  if (*at >= state.other_bases_end) return false;
  BlockReader r = {*at, state.other_bases_end + 1};
  if (read_block_text(r, text) <= 0) return false;
  *at = r.at;
  return true;
}

}  // namespace

// ---------------------------------------------------------------- pass 2

void keep_long_name(const Record& record, ListPos index) {
  if (!DOS_HOST_NAMES) return;  // no long names to keep
  if (record.type == DIRECTORY_RECORD) {
    state.bases_directory = index;
    state.bases_header_put = 0;
  } else if (record.type != FILE_RECORD) {
    return;
  }
  const char* name = nullptr;
  size_t length = 0;
  ShortBasis basis;
  if (state.bases_directory < LIST_MARKER_LENGTH || !long_host_name(record, &name, &length) ||
      !short_name_basis(name, length, bases_page(), nullptr, &basis))
    return;
  char entry[ENTRY_SIZE];
  size_t at = 0;
  if (record.type == DIRECTORY_RECORD) entry[at++] = FOLDER_NAME;
  if (basis.own_name) entry[at++] = OWN_NAME;
  at += put_name(entry + at, basis.basis, basis.extension);
  LongNameBase check;
  if (!parse_entry(entry, &check)) return;  // a byte no text holds
  if (!state.bases_header_put) {
    char header[1 + DECIMAL_SIZE] = {HEADER};
    keep_text(header, 1 + static_cast<size_t>(decimal_text(state.bases_directory, header + 1)));
    state.bases_header_put = 1;
    state.bases_header_distance = state.bases_length;
    state.bases_texts = 0;
  }
  if (!kept_already(entry, at)) keep_text(entry, at);
}

void forget_bases_from(ListPos index) {
  // The bases kept lie newest first: a directory's header behind its texts.
  while (state.bases_length != 0) {
    ListPos at = bases_start();
    while (at < bases_end() && dos_list_get(at) != HEADER) {
      const ListPos end = dos_list_find(at, bases_end() - at, 0);
      if (end == LIST_NOWHERE) return;
      at = end + 1;
    }
    char header[1 + DECIMAL_SIZE];
    unsigned length = 0;
    while (at + length < bases_end() && length < sizeof header - 1 && dos_list_get(at + length) != 0)
      header[length] = dos_list_get(at + length), length++;
    header[length] = 0;
    const ListPos directory = header_index(header);
    if (at >= bases_end() || (directory != LIST_NOWHERE && directory < index)) break;
    state.bases_length = bases_end() - (at + length + 1);
  }
  if (state.bases_directory >= index) state.bases_header_put = 0;
}

// ---------------------------------------------------------------- the block

ListPos bases_start() { return bases_end() - state.bases_length; }

void put_long_names_block(ListPos& at, bool& fits) {
  if (!DOS_HOST_NAMES || state.bases_length == 0) return;
  const ListPos length = state.bases_length;
  BlockWriter w = {at, bases_start(), fits};
  put_block_tag(w, LONG_NAMES_TAG);  // below the bases kept: they stay whole
  put_block_decimal(w, static_cast<unsigned>(bases_page()->number));
  if (w.fits) {
    const ListPos from = bases_start();  // where the writing may have moved them
    // The bases move down to where the writing stands, the first byte first.
    dos_list_move(w.at, from, length);
    reverse_texts(w.at, w.at + length);
    w.at += length;
    w.end = bases_end();
    state.bases_length = 0;
    end_block(w);
  }
  at = w.at;
  fits = w.fits;
}

void forget_other_bases() {
  state.other_bases_at = 0;
  state.other_bases_end = 0;
  state.other_bases_page = 0;
}

bool read_long_names_block(ListPos block, int texts) {
  BlockReader r = {block + BLOCK_TAG_LENGTH, dos_list_room()};
  char text[BLOCK_TEXT_MAX + 1];
  unsigned page = 0;
  if (texts < 1 || !read_block_decimal(r, text, &page) || page == 0) return false;
  const ListPos first = r.at;
  bool header = false;
  for (;;) {
    const ListPos at = r.at;
    const int length = read_block_text(r, text);
    LongNameBase entry;
    if (length < 0) return false;
    if (length == 0) {
      state.other_bases_at = first;
      state.other_bases_end = at;
      state.other_bases_page = static_cast<uint16_t>(page);
      return true;
    }
    if (header_index(text) != LIST_NOWHERE)
      header = true;
    else if (!header || !parse_entry(text, &entry))
      return false;
  }
}

// ---------------------------------------------------------------- pass 1

bool find_bases(ListPos directory, ListPos* cursor) {
  char text[BLOCK_TEXT_MAX + 1];
  for (ListPos at = state.other_bases_at; state.other_bases_at != 0 && next_text(&at, text);)
    if (header_index(text) == directory) {
      *cursor = at;
      return true;
    }
  return false;
}

bool next_base(ListPos* cursor, LongNameBase* out) {
  char text[BLOCK_TEXT_MAX + 1];
  ListPos at = *cursor;
  if (!next_text(&at, text) || header_index(text) != LIST_NOWHERE || !parse_entry(text, out)) return false;
  *cursor = at;
  return true;
}
