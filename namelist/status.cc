// The status line: the one console line that the record sinks of both
// passes redraw in place with the directory they handle, and the notice of a
// selected directory the walk passes over as too deep for DOS.
#include <cstring>

#include "namelist/namelist.h"
#include "platform/services.h"
#include "run/state.h"

// ---------------------------------------------------------------- status line

namespace {

constexpr char CLIPPED_MARK[] = "...";  // stands for the start of a clipped status text

// A status line as it goes to the console: gathered here and written at
// once, in pieces only when it is longer than the buffer (which holds a
// line of 79 columns and its way back).
struct LineOut {
  char bytes[160];
  int used = 0;
};

void line_flush(LineOut* out) {
  if (out->used > 0) dos_write_console(out->bytes, out->used);
  out->used = 0;
}

// Adds `count` bytes to the line: those of `text`, or copies of `c` when
// `text` is nullptr.
void line_add(LineOut* out, const char* text, char c, int count) {
  while (count > 0) {
    if (out->used == static_cast<int>(sizeof out->bytes)) line_flush(out);
    const int room = static_cast<int>(sizeof out->bytes) - out->used;
    const int chunk = count < room ? count : room;
    if (text != nullptr)
      std::memcpy(out->bytes + out->used, text, static_cast<size_t>(chunk)), text += chunk;
    else
      std::memset(out->bytes + out->used, c, static_cast<size_t>(chunk));
    out->used += chunk;
    count -= chunk;
  }
}

void line_put(LineOut* out, const char* text, int count) { line_add(out, text, 0, count); }

void line_repeat(LineOut* out, char c, int count) { line_add(out, nullptr, c, count); }

// Columns a status line may fill on a terminal: one less than it is wide,
// as a line that reaches the last column wraps, and the backspaces cannot
// climb back to the line above.  A pipe or a file has no line to fit.
size_t status_room() {
  const int width = dos_console_width();
  size_t room = width > 1 ? static_cast<size_t>(width - 1) : 0;
  if (width == 0 || room > 32767) room = 32767;  // the status length is 16 bits
  return room;
}

// What of the last status line still stands on the line: a terminal made
// narrower since has cut it to its new room.
int last_status_shown(size_t room) {
  const int last = state.last_status_length;
  return static_cast<size_t>(last) > room ? static_cast<int>(room) : last;
}

}  // namespace

// A text too long for a terminal is shown as "..." and its end, in the
// status line's room.
void show_status(const char* text) {
  const size_t len = std::strlen(text);
  const size_t room = status_room();
  LineOut out;
  int n;
  if (len <= room) {
    n = static_cast<int>(len);
    line_put(&out, text, n);
  } else if (room > sizeof CLIPPED_MARK - 1) {  // the mark and at least one character
    const size_t tail = room - (sizeof CLIPPED_MARK - 1);
    line_put(&out, CLIPPED_MARK, sizeof CLIPPED_MARK - 1);
    line_put(&out, text + len - tail, static_cast<int>(tail));
    n = static_cast<int>(room);
  } else {
    n = static_cast<int>(room);
    line_put(&out, text + len - room, n);
  }
  const int last = last_status_shown(room);
  if (last > n) line_repeat(&out, ' ', last - n);
  line_repeat(&out, '\b', last > n ? last : n);  // back to the first column
  line_flush(&out);
  state.last_status_length = static_cast<int16_t>(n);
}

// At a walk's end a terminal's status line is blanked out, so that the
// shorter text that follows it (a pass heading, the save's message) leaves
// nothing of it standing; a pipe or a file gets the bytes as they stand.
void clear_status() {
  if (dos_console_width() == 0) return;
  const int last = last_status_shown(status_room());
  LineOut out;
  line_repeat(&out, ' ', last);
  line_repeat(&out, '\b', last);
  line_flush(&out);
  state.last_status_length = 0;
}

// In the form of the Not found line, over the status line.
void name_left_out(const Record& folder) {
  if (folder.left_out != LEFT_OUT_TOO_DEEP || !folder.selected) return;
  show_status(folder.text);
  dos_printf("%s <-- Too deep for DOS. Skipped.\n", folder.text);
}
