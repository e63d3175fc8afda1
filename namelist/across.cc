// Names across systems: whether a name of this PC that its whole form does
// not find in the other PC's list is there all the same, under the form the
// other system gives it, or cannot be told, and so is never offered.
//
// What the other PC's list says of itself (its SYS block) decides:
// - A list made by another name rule (every list without the block) holds
//   aliases this rule's cannot be compared with: a long name of this PC is
//   never offered against it, nor a short name that may stand for one
//   (`MYLETT~1.DOC`, a name with letters beyond ASCII); 8.3 names compare
//   as they always do.
// - Against a DOS PC's list, a long name of this PC (one shown under an
//   alias) is there when its directory's block holds a short name a FAT
//   file system may give it (platform/short_names.h), in the DOS PC's code
//   page, by its upper-case table or the code page's own: `My Letter.docx`
//   as `MYLETT~1.DOC`, `café.txt` as `CAFÉ.TXT`.  In a code page not known
//   here only an ASCII name can be told.
// - Against the list of a system with long names, a short name that may
//   stand for one is there when one of the long names of its directory
//   has a basis that gives it (their LNB block, namelist/long_names.cc):
//   `MYLETT~1.DOC` when `My Letter.docx` is there, `CAFÉ.TXT` when
//   `café.txt` is.  A name with letters beyond ASCII is told only when
//   those bases are in this PC's code page.
// Each folder on a directory's path is compared the same way, so that a
// directory may have several twins in the other PC's list; a file is there
// when any of them holds it.
#include <cstring>

#include "namelist/namelist.h"
#include "platform/code_pages.h"
#include "platform/names.h"
#include "platform/services.h"
#include "platform/short_names.h"
#include "run/state.h"
#include "walk/walk.h"

namespace {

constexpr uint16_t ASCII_PAGE = 437;  // for ASCII names any code page does: they are the same in all
constexpr size_t SHORT_NAME_LENGTH = DOS_NAME_SIZE - 1;

// ---------------------------------------------------------------- what the other PC's list is

bool same_rule() { return state.other_rule == NAME_RULE_VERSION; }

// A DOS PC's list, whose names are all short.
bool from_dos() { return state.other_system == SYSTEM_DOS; }

// A list of this rule from a system with long names, whose bases tell them.
bool from_long_names() {
  return (state.other_system == SYSTEM_LINUX || state.other_system == SYSTEM_WINDOWS) && same_rule();
}

// The other PC's list gives its bases in another code page than this PC's.
bool bases_of_another_page() { return state.code_page != 0 && state.other_bases_page != state.code_page; }

// ---------------------------------------------------------------- names of this PC

// One folder of a path, or a file's name: `length` bytes at `text`.
struct Part {
  const char* text;
  size_t length;
};

// The next folder of a path behind its drive ("C:\"), `at` moved behind
// its backslash; false at the path's end.
bool next_part(const char** at, Part* out) {
  const char* end = std::strchr(*at, '\\');
  if (end == nullptr || end == *at) return false;
  *out = {*at, static_cast<size_t>(end - *at)};
  *at = end + 1;
  return true;
}

bool equal(const Part& a, const Part& b) { return a.length == b.length && std::memcmp(a.text, b.text, a.length) == 0; }

// A name this PC shows under an alias: its host name is no 8.3 name.
bool long_part(const Part& host) {
  char upper[NAME_RULE_83_SIZE];
  return DOS_HOST_NAMES && !name_rule_as_83(host.text, host.length, upper);
}

// `part` as a zero-terminated short name into `out` (DOS_NAME_SIZE bytes);
// false when it is longer than an 8.3 name.
bool as_short_name(const Part& part, char* out) {
  if (part.length > SHORT_NAME_LENGTH) return false;
  std::memcpy(out, part.text, part.length);
  out[part.length] = 0;
  return true;
}

// A short name of this PC that may be the form a FAT file system gave a
// long name: it ends in a tail, or holds letters beyond ASCII.
bool short_form_part(const Part& part) {
  char name[DOS_NAME_SIZE];
  return as_short_name(part, name) && (short_name_has_tail(name) || name_rule_non_ascii(part.text, part.length));
}

// ---------------------------------------------------------------- a long name of this PC against a DOS PC's names

// The code page a DOS PC's list holds the long name `name` in: its own,
// when known here; any for an ASCII name; nullptr when none can tell it.
const CodePage* dos_page_for(const Part& name) {
  const CodePage* page = code_page_find(state.other_code_page);
  if (page != nullptr) return page;
  return name_rule_non_ascii(name.text, name.length) ? nullptr : code_page_find(ASCII_PAGE);
}

// The short name `short_name` may be the FAT name of the long name `name`
// in `page`, upper-cased by the DOS PC's table or by the code page's own.
bool may_be(const char* short_name, const Part& name, const CodePage* page) {
  if (state.other_upper_known && short_name_may_be(short_name, name.text, name.length, page, state.other_upper))
    return true;
  return short_name_may_be(short_name, name.text, name.length, page, nullptr);
}

// True when a file record of `block` holds a short name `name` may have.
bool block_holds_short_form(const StoredBlock& block, const Part& name, const CodePage* page) {
  for (ListPos at = block.start; at < block.end;) {
    const ListPos record = dos_list_find(at, block.end - at, FILE_RECORD);
    if (record == LIST_NOWHERE) return false;
    char short_name[DOS_NAME_SIZE];
    size_t length = 0;
    for (at = record + 1; at < block.end && !type_byte_at(at); at++)
      if (length < SHORT_NAME_LENGTH + 1) short_name[length++] = dos_list_get(at);
    if (length > SHORT_NAME_LENGTH) continue;
    short_name[length] = 0;
    if (may_be(short_name, name, page)) return true;
  }
  return false;
}

// ---------------------------------------------------------------- a short name of this PC against long names' bases

// `text` upper-cased as this PC's DOS does it.
void dos_upper_case(char* text) {
  for (; *text != 0; text++)
    *text = static_cast<char>(code_page_upper(static_cast<unsigned char>(*text), state.upper_known ? state.upper : nullptr));
}

// True when the short name `name` of this PC is the one a FAT file system
// gave a long name of `base`: its own name, or one of its short forms.
// Both are upper-cased by this PC's table; where the bases are of another
// code page, their letters beyond ASCII stand for any byte (this PC's own
// such names are never compared then).
bool base_fits(const char* name, const LongNameBase& base) {
  char mine[DOS_NAME_SIZE], basis[SHORT_BASIS_SIZE], extension[SHORT_EXTENSION_SIZE];
  if (std::strlen(name) > SHORT_NAME_LENGTH) return false;  // no 8.3 name
  std::strcpy(mine, name);
  std::strcpy(basis, base.basis);
  std::strcpy(extension, base.extension);
  const char* dot = std::strchr(mine, '.');
  if (bases_of_another_page()) {
    for (size_t i = 0; basis[i] != 0 && mine[i] != 0; i++)
      if (static_cast<unsigned char>(basis[i]) >= 0x80) basis[i] = mine[i];
    for (size_t i = 0; dot != nullptr && extension[i] != 0 && dot[1 + i] != 0; i++)
      if (static_cast<unsigned char>(extension[i]) >= 0x80) extension[i] = dot[1 + i];
  }
  dos_upper_case(mine);
  dos_upper_case(basis);
  dos_upper_case(extension);
  if (!base.own) return short_name_tail_form_of(mine, basis, extension);
  const size_t length = std::strlen(basis);
  if (std::strncmp(mine, basis, length) != 0) return false;
  return extension[0] == 0 ? mine[length] == 0 : mine[length] == '.' && std::strcmp(mine + length + 1, extension) == 0;
}

// True when a long name of the directory whose 'd' stands at `directory`
// (its own name when `folder`, else one of its files) gives the short name
// `name`.
bool bases_give(ListPos directory, bool folder, const char* name) {
  ListPos cursor = 0;
  LongNameBase base;
  if (!find_bases(directory, &cursor)) return false;
  while (next_base(&cursor, &base))
    if (base.folder == folder && base_fits(name, base)) return true;
  return false;
}

// Says once for the current directory that its short names that may stand
// for long names are not offered, as the other PC's list cannot tell them.
void tell_short_names_kept(const char* name) {
  if (state.short_names_told) return;
  state.short_names_told = 1;
  dos_printf("\n\t%s and the like here: not offered, as the other PC's list tells no long names.\n", name);
}

// ---------------------------------------------------------------- the folders of a path

// The directory record whose 'd' stands at `directory` in the other PC's
// list, `theirs` its text, up to and including its folder `part`: the
// position of its 'd', or LIST_NOWHERE when the list holds none for it.
ListPos record_of_prefix(const char* theirs, const Part& part, ListPos directory, ListPos end) {
  const size_t length = static_cast<size_t>(part.text + part.length + 1 - theirs);
  if (theirs[length] == 0) return directory;
  const ListPos text = find_stored_record(0, end, DIRECTORY_RECORD, theirs, length);
  return text == LIST_NOWHERE ? LIST_NOWHERE : text - 1;
}

// True when this PC's folder `mine` (`host` on the host) may be the other
// PC's folder `part` of the directory record `theirs` (its 'd' at
// `directory`).
bool folder_twin(const Part& mine, const Part& host, const char* theirs, const Part& part, ListPos directory,
                 ListPos end) {
  if (equal(mine, part)) return true;
  char name[DOS_NAME_SIZE];
  if (long_part(host) && from_dos() && same_rule()) {
    const CodePage* page = dos_page_for(host);
    return page != nullptr && as_short_name(part, name) && may_be(name, host, page);
  }
  if (!short_form_part(mine) || !from_long_names() || !as_short_name(mine, name)) return false;
  if (name_rule_non_ascii(mine.text, mine.length) && bases_of_another_page()) return false;
  const ListPos record = record_of_prefix(theirs, part, directory, end);
  return record != LIST_NOWHERE && bases_give(record, true, name);
}

// True when each folder of this PC's path (`path`, `host` its host path)
// may be the one of the other PC's path `theirs` (its 'd' at `directory`).
bool path_twin(const char* path, const char* host, const char* theirs, ListPos directory, ListPos end) {
  if (std::strncmp(path, theirs, 3) != 0) return false;
  const char *mine_at = path + 3, *host_at = host + 3, *theirs_at = theirs + 3;
  Part mine = {}, host_part = {}, part = {};
  for (;;) {
    const bool more = next_part(&mine_at, &mine);
    const bool host_more = next_part(&host_at, &host_part);
    const bool theirs_more = next_part(&theirs_at, &part);
    if (!more || !host_more || !theirs_more) return !more && !theirs_more && *mine_at == 0 && *theirs_at == 0;
    if (!folder_twin(mine, host_part, theirs, part, directory, end)) return false;
  }
}

// True when a folder of the path has a form of its own on the other PC's
// system.
bool path_has_other_forms(const char* path, const char* host) {
  const char *mine_at = path + 3, *host_at = host + 3;
  Part mine = {}, host_part = {};
  while (next_part(&mine_at, &mine) && next_part(&host_at, &host_part)) {
    if (long_part(host_part) && from_dos() && same_rule()) return true;
    if (short_form_part(mine) && from_long_names() && state.other_bases_at != 0) return true;
  }
  return false;
}

void add_twin(const StoredBlock& block) {
  if (state.twin_count < TWIN_LIMIT)
    state.twins[state.twin_count++] = block;
  else
    state.twins_beyond = 1;
}

}  // namespace

// ---------------------------------------------------------------- interface

void tell_comparison_limits() {
  if (!same_rule()) dos_printf("The other PC's list names long names by another rule: no long name is offered.\n");
  if (DOS_HOST_NAMES && from_dos() && code_page_find(state.other_code_page) == nullptr)
    dos_printf("The other PC's code page %u is not known here: no long name with letters beyond ASCII is offered.\n",
               static_cast<unsigned>(state.other_code_page));
  const bool other_page = from_dos() ? state.other_code_page != state.code_page
                                     : from_long_names() && state.other_bases_at != 0 && bases_of_another_page();
  if (state.code_page != 0 && other_page)
    dos_printf("The other PC's names are in code page %u, this PC's in %u: no name with letters beyond ASCII is "
               "offered.\n",
               static_cast<unsigned>(from_dos() ? state.other_code_page : state.other_bases_page),
               static_cast<unsigned>(state.code_page));
}

void find_twins(const Record& directory, ListPos end) {
  const char* path = directory.text;
  const char* host = directory.host_path != nullptr ? directory.host_path : path;
  if (std::strlen(path) < 3 || !path_has_other_forms(path, host)) return;
  for (ListPos at = 0; at < end;) {
    const ListPos record = dos_list_find(at, end - at, DIRECTORY_RECORD);
    if (record == LIST_NOWHERE) return;
    char theirs[DOS_PATH_SIZE];
    size_t length = 0;
    const ListPos text_at = record + 1;
    for (at = text_at; at < end && !type_byte_at(at); at++)
      if (length < sizeof theirs) theirs[length++] = dos_list_get(at);
    if (length == sizeof theirs) continue;
    theirs[length] = 0;
    if (path_twin(path, host, theirs, record, end)) add_twin(stored_block_at(text_at, end));
  }
}

bool held_across_systems(const Record& file) {
  const size_t length = std::strlen(file.text);
  for (unsigned i = 1; i < state.twin_count; i++)
    if (find_stored_record(state.twins[i].start, state.twins[i].end, FILE_RECORD, file.text, length) != LIST_NOWHERE)
      return true;
  if (state.twins_beyond) return true;
  const Part host = {file.host_name, file.host_name != nullptr ? std::strlen(file.host_name) : 0};
  if (file.host_name != nullptr && long_part(host)) {
    if (!same_rule()) return true;
    if (!from_dos()) return false;
    const CodePage* page = dos_page_for(host);
    if (page == nullptr) return true;  // cannot be told
    for (unsigned i = 0; i < state.twin_count; i++)
      if (block_holds_short_form(state.twins[i], host, page)) return true;
    return false;
  }
  const bool high = name_rule_non_ascii(file.text, length);
  if (!short_form_part({file.text, length})) return false;
  if (from_dos()) return high && state.code_page != 0 && state.other_code_page != state.code_page;
  if (!from_long_names()) {
    if (short_name_has_tail(file.text)) tell_short_names_kept(file.text);
    return true;
  }
  if (state.other_bases_at == 0) return false;  // the other PC's list holds no long name
  if (high && bases_of_another_page()) return true;
  for (unsigned i = 0; i < state.twin_count; i++)
    if (bases_give(state.twins[i].start - 1u, false, file.text)) return true;
  return false;
}
