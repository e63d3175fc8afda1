// The status line: redrawn in place, clipped to the console, blanked out
// at a walk's end; and the notice of a directory too deep for DOS.

#include <gtest/gtest.h>

#include <sys/ioctl.h>

#include <cerrno>
#include <string>

#include "namelist/namelist.h"
#include "platform/posix/host.h"
#include "run/state.h"
#include "tests/support/clean_run.h"
#include "tests/support/seam.h"
#include "walk/walk.h"

namespace {

// ---------------------------------------------------------------- status line

class StatusLine : public CleanRun {};

// The first status line of a run, from the all-zero state, has no spaces.
TEST_F(StatusLine, RedrawnInPlace) {
  Seam seam;
  show_status("C:\\WORK\\");
  EXPECT_EQ(seam.take_output(), "C:\\WORK\\" + std::string(8, '\b'));
  show_status("C:\\");
  EXPECT_EQ(seam.take_output(), "C:\\" + std::string(5, ' ') + std::string(8, '\b'));
  show_status("C:\\LONGER\\");
  EXPECT_EQ(seam.take_output(), "C:\\LONGER\\" + std::string(10, '\b'));
  EXPECT_EQ(state.last_status_length, 10);
}

// The console as wide as `console_columns`; 0 fails the query, as on a pipe.
int console_columns = 80;

int fake_window_size(int, struct winsize* size) {
  if (console_columns == 0) {
    errno = ENOTTY;
    return -1;
  }
  *size = {};
  size->ws_col = static_cast<unsigned short>(console_columns);
  return 0;
}

// A path of `length` characters: "C:\" and 8-letter names, each with its
// backslash, the last one cut to fit.
std::string path_of(size_t length) {
  std::string path = "C:\\";
  for (char c = 'A'; path.size() < length; ++c) path += std::string(8, c) + "\\";
  path.resize(length - 1);
  return path + "\\";
}

struct ClipCase {
  int columns;            // 0: the width cannot be told
  size_t length;          // of the path shown
  const char* shown_head; // what stands before the path's end ("" when whole)
  size_t shown_tail;      // how many of the path's last characters are shown
};

const ClipCase CLIP_CASES[] = {
    {80, 79, "", 79},      // fits in one column less than the width
    {80, 80, "...", 76},   // would reach the last column
    {80, 111, "...", 76},
    {0, 111, "", 111},     // no terminal: a pipe or a file gets the whole path
    {132, 111, "", 111},
    {40, 260, "...", 36},
    {5, 20, "...", 1},
    {4, 20, "", 3},        // too narrow for the mark: the end alone
    {1, 20, "", 0},
};

TEST_F(StatusLine, ClippedToOneColumnLessThanTheConsoleKeepingTheEnd) {
  Seam seam;
  ::host.window_size = fake_window_size;
  for (const ClipCase& c : CLIP_CASES) {
    SCOPED_TRACE(std::to_string(c.columns) + " columns, " + std::to_string(c.length));
    console_columns = c.columns;
    const std::string path = path_of(c.length);
    ASSERT_EQ(path.size(), c.length);
    const std::string shown = c.shown_head + path.substr(path.size() - c.shown_tail);
    state.last_status_length = 0;
    show_status(path.c_str());
    EXPECT_EQ(seam.take_output(), shown + std::string(shown.size(), '\b'));
    EXPECT_EQ(state.last_status_length, static_cast<int16_t>(shown.size()));
  }
  // After a clipped line, a short one is padded over the clipped length only.
  console_columns = 80;
  show_status(path_of(111).c_str());
  seam.take_output();
  show_status("C:\\");
  EXPECT_EQ(seam.take_output(), "C:\\" + std::string(76, ' ') + std::string(79, '\b'));
  // A terminal made narrower meanwhile shows no more of the last line than
  // its room: padding beyond it would wrap, and the backspaces could not
  // climb back.
  console_columns = 132;
  show_status(path_of(131).c_str());
  seam.take_output();
  console_columns = 60;
  show_status("C:\\");
  EXPECT_EQ(seam.take_output(), "C:\\" + std::string(56, ' ') + std::string(59, '\b'));
  console_columns = 80;
}

// At a walk's end a terminal's status line is blanked out, so that the
// heading or message printed over it next leaves nothing of it standing;
// a pipe or a file gets the status bytes as they stand.
TEST_F(StatusLine, BlankedOutAtTheWalksEndOnATerminalOnly) {
  Seam seam;
  ::host.window_size = fake_window_size;
  for (int columns : {80, 0}) {
    SCOPED_TRACE(columns);
    console_columns = columns;
    state.last_status_length = 0;
    show_status("C:\\");
    show_status("C:\\ARCHIVE\\");
    clear_status();
    const std::string last = "C:\\ARCHIVE\\" + std::string(11, '\b');
    const std::string blanked = columns != 0 ? std::string(11, ' ') + std::string(11, '\b') : "";
    const std::string out = seam.take_output();
    ASSERT_GE(out.size(), last.size() + blanked.size()) << out;
    EXPECT_EQ(out.substr(out.size() - last.size() - blanked.size()), last + blanked);
    EXPECT_EQ(state.last_status_length, columns != 0 ? 0 : 11);
  }
  console_columns = 80;
}

// A directory too deep for DOS is named by either pass's sink in the form
// of the Not found line, over the status line, and stored in no record.
TEST_F(StatusLine, BothSinksNameADirectoryTooDeepForDos) {
  Seam seam;
  seam.piped();
  const std::string path = path_of(200);
  for (RecordSink sink : {store_record, compare_record}) {
    begin_list();
    show_status("C:\\LONGER\\NAME\\");
    seam.take_output();
    EXPECT_EQ(sink({LEFT_OUT_DIRECTORY, path.c_str(), nullptr, nullptr, LEFT_OUT_TOO_DEEP}), SINK_GO_ON);
    const std::string line = path + " <-- Too deep for DOS. Skipped.\n";
    EXPECT_EQ(seam.take_output(), path + std::string(path.size(), '\b') + line);
    EXPECT_EQ(state.list_length, LIST_MARKER_LENGTH) << "nothing stored";
  }
}

}  // namespace
