// This PC's machine and the folders behind its drives, as the list carries
// them in the machine block (machine.h), and the test whether a stored
// list is this PC's own: a run never compares with a list it saved itself,
// and a list saved under another mapping of a drive both runs select is
// the other PC's, even on this machine (two folders on one machine as two
// PCs).
#include "namelist/machine.h"

#include <cstring>

#include "namelist/namelist.h"
#include "platform/services.h"
#include "run/state.h"
#include "select/select.h"

namespace {

constexpr int DIGEST_DIGITS = 16;              // a digest's text: 64 bits as upper-case hex
constexpr int DRIVE_TEXT = DIGEST_DIGITS + 2;  // "C=" and the digest's text

// The 16 upper-case hex digits of `digest` into `out`, with a zero behind,
// from the last digit on (a shift by a constant, which the DOS build makes
// without the 64-bit library calls it does not have).
void digest_text(uint64_t digest, char* out) {
  out[DIGEST_DIGITS] = 0;
  for (int i = DIGEST_DIGITS - 1; i >= 0; i--, digest >>= 4) out[i] = "0123456789ABCDEF"[digest & 0xF];
}

// "twinlst: this PC's identity cannot be read" on standard error, with the
// drive (a letter, or 0 for the machine) and the layer's reason.
void tell_unreadable(char letter) {
  char text[160] = "twinlst: this PC's identity cannot be read";
  size_t at = std::strlen(text);
  if (letter != 0) {
    std::strcpy(text + at, " at drive ?:");
    text[at + 10] = letter;
    at += 12;
  }
  std::strcpy(text + at, " (");
  at += 2;
  dos_failure_reason(text + at, static_cast<int>(sizeof text - at - 2));
  at += std::strlen(text + at);
  std::strcpy(text + at, ")");
  dos_write_error(text);
  state.identity_unreadable = 1;
}

// What a service gave: the text of the digest it set into `text` when it
// gave one, the unreadable told for `letter`.
void take_text(int status, uint64_t digest, char* text, char letter) {
  if (status == 0) digest_text(digest, text);
  if (status == DOS_IDENTITY_UNREADABLE) tell_unreadable(letter);
}

}  // namespace

void take_machine_identity() {
  state.machine_text[0] = 0;  // digest_text fills it whole
  state.identity_unreadable = 0;
  state.machine_block = 0;
  state.machine_saved_here = 0;
  if (!DOS_MACHINE_BLOCK) return;
  std::memset(state.drive_texts, 0, sizeof state.drive_texts);
  uint64_t digest = 0;
  const int status = dos_machine_identity(&digest);
  take_text(status, digest, state.machine_text, 0);
  if (state.machine_text[0] == 0) return;
  for (int drive = 1; drive <= 26; drive++) {
    const char letter = dos_drive_letter(drive);
    if (!drive_selected_by(state.selection, letter)) continue;
    char* text = state.drive_texts[drive - 1];
    const int behind = dos_drive_identity(drive, &digest);
    take_text(behind, digest, text + 2, letter);
    if (text[2] != 0) text[0] = letter, text[1] = '=';
  }
}

// Every text is read whole before the state takes what the block says.
// A drive whose text this PC has not (one this run does not select, or
// that stands for no fixed folder here) counts for nothing.  The DOS
// program passes over the block (DOS_MACHINE_BLOCK).
bool read_machine_block(ListPos block, int texts) {
  if (!DOS_MACHINE_BLOCK) return true;
  BlockReader r = {block + BLOCK_TAG_LENGTH, dos_list_room()};
  char text[BLOCK_TEXT_MAX + 1];
  if (texts < 1 || read_block_text(r, text) != DIGEST_DIGITS) return false;
  bool same = std::strcmp(text, state.machine_text) == 0;
  for (int n = 1; n < texts; n++) {
    if (read_block_text(r, text) != DRIVE_TEXT || text[0] < 'A' || text[0] > 'Z' || text[1] != '=') return false;
    const char* ours = state.drive_texts[text[0] - 'A'];
    if (ours[0] != 0 && std::strcmp(text, ours) != 0) same = false;
  }
  state.machine_block = 1;
  state.machine_saved_here = same ? 1 : 0;
  return true;
}

void put_machine_block(ListPos& at, bool& fits) {
  if (!DOS_MACHINE_BLOCK || state.machine_text[0] == 0) return;
  BlockWriter w = {at, dos_list_room(), fits};
  put_block_tag(w, MACHINE_TAG);
  put_block_text(w, state.machine_text);
  for (const char* text : state.drive_texts)
    if (text[0] != 0) put_block_text(w, text);
  end_block(w);
  at = w.at;
  fits = w.fits;
}
