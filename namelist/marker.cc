// The list area's marker and its one matcher: the save's search of the
// carrier, the seal step's count of a built program file, and the escaping
// of the marker's bytes stored behind it, and their reading back, all match
// it here.
#include "namelist/namelist.h"

namespace {

// The marker as it is stored behind the area's own: spelt with
// MARKER_ESCAPE for its 'N', so that no table of this file holds the six
// bytes of the marker itself, which the program file holds once, in the
// area (namelist/listarea.cc).
constexpr char ESCAPED_MARKER[LIST_MARKER_LENGTH] = {'*', MARKER_ESCAPE, 'A', 'M', 'E', 'S'};
constexpr char MARKER_N = 'N';  // what MARKER_ESCAPE stands for

// The marker's first byte stands nowhere else in it, in either form: so a
// byte that breaks a match can only begin a new one, and only as that
// first byte ("**NAMES" is found).
constexpr bool first_byte_stands_once() {
  for (unsigned i = 1; i < LIST_MARKER_LENGTH; i++)
    if (ESCAPED_MARKER[i] == ESCAPED_MARKER[0]) return false;
  return MARKER_N != ESCAPED_MARKER[0];
}
static_assert(first_byte_stands_once(), "marker_step falls back to no byte matched, or to the first");

}  // namespace

char marker_byte(unsigned index, MarkerForm form) {
  if (index == MARKER_ESCAPE_AT && form == MarkerForm::plain) return MARKER_N;
  return ESCAPED_MARKER[index];
}

unsigned marker_step(unsigned matched, char byte, MarkerForm form) {
  if (matched < LIST_MARKER_LENGTH && byte == marker_byte(matched, form)) return matched + 1;
  return byte == ESCAPED_MARKER[0] ? 1 : 0;
}

void unescape_marker(char* text, int length) {
  unsigned matched = 0;
  for (unsigned at = 0; at < static_cast<unsigned>(length); at++) {
    matched = marker_step(matched, text[at], MarkerForm::escaped);
    if (matched == LIST_MARKER_LENGTH) text[marker_escape_index(at)] = marker_byte(MARKER_ESCAPE_AT);
  }
}
