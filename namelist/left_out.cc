// The folders a PC left out (left_out.h): kept by pass 2 at the area's end
// while the stream grows toward them, stored by the save as their block,
// and looked up by pass 1 on the other PC.
//
// The folders kept lie at the area's very end, state.left_out_length bytes,
// in walk order and in the block's own form: each its path text and its
// reason word, both with their zero.  So the save moves them into their
// block as they stand, toward the area's start, where no byte is read again.
// The long names' bases pass 2 keeps (namelist/long_names.cc) lie right in
// front of them: a folder kept moves them down with the folders kept before.
// A folder kept below one left out later stays (on DOS: one too deep, below
// a folder whose reading then fails): the other PC finds it first, and
// either says what is true of it.
#include "namelist/left_out.h"

#include <cstring>

#include "namelist/blocks.h"
#include "namelist/namelist.h"
#include "platform/services.h"
#include "run/state.h"
#include "walk/walk.h"

namespace {

// Each reason's word in the block, and what pass 1 says of it on the other PC.
struct Reason {
  LeftOut why;
  const char* word;
  const char* said;
};
constexpr Reason REASONS[] = {
    {LEFT_OUT_UNREADABLE, "unreadable", "could not be read"},
    {LEFT_OUT_CASE_TWINS, "case-twins", "case twins"},
    {LEFT_OUT_NAME_CLASH, "name-clash", "name shared with another entry"},
    {LEFT_OUT_TOO_DEEP, "too-deep", "too deep for DOS"},
    {LEFT_OUT_LOOP, "loop", "link loop"},
    {LEFT_OUT_SECOND_WAY, "second-way", "second way to a folder"},
};

const char* word_of(LeftOut why) {
  for (const Reason& r : REASONS)
    if (r.why == why) return r.word;
  return REASONS[0].word;
}

// ---------------------------------------------------------------- the list's bytes

// True when the list's text at `at` (up to `end`) begins with `path`.
bool list_begins_with(ListPos at, ListPos end, const char* path, unsigned length) {
  return at <= end && end - at >= length && dos_list_equal(at, path, length);
}

// ---------------------------------------------------------------- pass 2

// The stream's records of `path` and below it stand at its end: its last
// directory records, as long as they lie at or below it, go with their
// files.
void take_back(const char* path, unsigned length) {
  ListPos end = state.list_length;
  for (ListPos at = end; at > LIST_MARKER_LENGTH;) {
    at--;
    if (dos_list_get(at) != DIRECTORY_RECORD) continue;
    if (!list_begins_with(at + 1, end, path, length)) break;
    end = at;
  }
  state.list_length = end;
}

}  // namespace

ListPos left_out_start() { return dos_list_room() - state.left_out_length; }

bool keep_left_out(const Record& folder) {
  const char* word = word_of(folder.left_out);
  const size_t length = strlen(folder.text);
  if (length >= LIST_AREA_SIZE) return true;  // no stream holds it
  const unsigned path_length = static_cast<unsigned>(length);
  take_back(folder.text, path_length);
  forget_bases_from(state.list_length);  // the long names' bases of the records taken back
  if (!block_text_valid(folder.text, path_length)) return true;
  const ListPos size = path_length + 1 + static_cast<ListPos>(strlen(word)) + 1;
  ListPos start = bases_start();  // the bases kept lie in front of the folders kept
  if (!widen_gap(state.list_length, &start, size + 1)) return false;  // the stream's zero below them
  const ListPos room = dos_list_room();
  dos_list_move(start - size, start, room - start);
  BlockWriter w = {room - size, room, true};
  put_block_text(w, folder.text);
  put_block_text(w, word);
  state.left_out_length += size;
  return true;
}

void put_left_out_block(ListPos& at, bool& fits) {
  if (state.left_out_length == 0) return;
  BlockWriter w = {at, left_out_start(), fits};
  put_block_tag(w, LEFT_OUT_TAG);  // below the folders kept: they stay whole
  if (w.fits) {
    dos_list_move(w.at, left_out_start(), state.left_out_length);
    w.at += state.left_out_length;
    w.end = dos_list_room();
    end_block(w);
  }
  at = w.at;
  fits = w.fits;
}

// ---------------------------------------------------------------- the other PC's

bool read_left_out_block(ListPos block, int texts) {
  if (texts % 2 != 0) return false;  // a folder without its reason
  state.carried_left_out = block + BLOCK_TAG_LENGTH;
  return true;
}

const char* left_out_on_other_pc(const char* path) {
  if (state.carried_left_out == 0) return nullptr;
  BlockReader r = {state.carried_left_out, dos_list_room()};
  char folder[BLOCK_TEXT_MAX + 1], word[BLOCK_TEXT_MAX + 1];
  while (read_block_text(r, folder) > 0 && read_block_text(r, word) > 0) {
    if (strncmp(path, folder, strlen(folder)) != 0) continue;
    for (const Reason& reason : REASONS)
      if (strcmp(word, reason.word) == 0) return reason.said;
    return "";
  }
  return nullptr;
}
