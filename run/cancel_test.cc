// The two ways a run is cut short: the ESC poll and the cancellation.
#include <gtest/gtest.h>

#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/posix/host.h"
#include "platform/services.h"
#include "run/state.h"
#include "tests/support/clean_run.h"
#include "tests/support/seam.h"

namespace {

class Cancel : public CleanRun {
 protected:
  Seam seam;
};

const char ESC_MESSAGE[] = "\nESC key pressed --> Cancelled.\n";

// ----- poll_escape

TEST_F(Cancel, PollEscapeWithNoKeyReturnsAtOnce) {
  EXPECT_EQ(exit_code_of(poll_escape), -1);
  EXPECT_EQ(seam.output(), "");
}

TEST_F(Cancel, PollEscapeDropsAnotherKey) {
  seam.type("x");
  EXPECT_EQ(exit_code_of(poll_escape), -1);
  EXPECT_EQ(seam.keys_left(), 0u);
  EXPECT_EQ(seam.output(), "");
}

TEST_F(Cancel, PollEscapeOnEscCancelsWithExitCode1) {
  seam.type("\x1b");
  EXPECT_EQ(exit_code_of(poll_escape), 1);
  EXPECT_EQ(seam.output(), ESC_MESSAGE);
}

TEST_F(Cancel, ArrowKeyDuringTheWalkNeverCancels) {
  seam.type("\x1b[A\x1bOP\x1b[15~");
  for (int i = 0; i < 3; i++) EXPECT_EQ(exit_code_of(poll_escape), -1);
  EXPECT_EQ(seam.keys_left(), 0u);
  EXPECT_EQ(seam.output(), "");
}

TEST_F(Cancel, PollEscapeThroughAPipeNeverReadsAKey) {
  seam.piped();
  seam.type("\x1b");
  EXPECT_EQ(exit_code_of(poll_escape), -1);
  EXPECT_EQ(seam.keys_left(), 1u);
}

// ----- a console that fails

ssize_t (*seam_read)(int, void*, size_t);

ssize_t failing_read(int fd, void* buf, size_t count) {
  if (fd == STDIN_FILENO) return errno = EIO, -1;
  return seam_read(fd, buf, count);
}

ssize_t (*seam_write)(int, const void*, size_t);
bool output_fails = false;  // the next writes to standard output fail

ssize_t failing_write(int fd, const void* buf, size_t count) {
  if (fd == STDOUT_FILENO && output_fails) return errno = ENOSPC, -1;
  return seam_write(fd, buf, count);
}

// A console that cannot be read, at the ESC poll or for an answer, or that
// could not show the question, gives no answer: the run ends as for ESC,
// exit code 1, and no key typed is taken.
TEST_F(Cancel, AConsoleThatFailsEndsTheRunAsEscDoes) {
  struct Row {
    const char* what;
    bool poll;               // the ESC poll, else the answer to a question
    bool question_lost;      // the question's write fails, else the read
    const char* reason;
  };
  const Row rows[] = {
      {"the poll's read fails", true, false, "Input/output error"},
      {"the answer's read fails", false, false, "Input/output error"},
      {"the question's write fails", false, true, "No space left on device"},
  };
  seam.type("y");
  seam_read = host.read;
  seam_write = host.write;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    host.write = failing_write;
    output_fails = row.question_lost;
    if (row.question_lost)
      dos_printf("\n\tDelete it ? (y=yes, else no): ");
    else
      host.read = failing_read;
    output_fails = false;
    EXPECT_EQ(exit_code_of([&] { row.poll ? poll_escape() : static_cast<void>(read_answer()); }), 1);
    EXPECT_EQ(seam.take_output(), std::string("\nThe console failed (") + row.reason +
                                      "), so no answer is taken from it. Cancelled.\n");
    EXPECT_EQ(seam.keys_left(), 1u) << "a key was taken";
    host.read = seam_read;
    host.write = seam_write;
  }
}

TEST_F(Cancel, CancelBeforeTheWalkChangesNothingAndEndsWith1) {
  EXPECT_EQ(exit_code_of(cancel_run), 1);
  EXPECT_EQ(seam.output(), "");
}

// Two host folders as drives C: and D: for the test's life.
class TwoDrives {
 public:
  TwoDrives() {
    const char* tmp = getenv("TMPDIR");
    root_ = std::string(tmp && *tmp ? tmp : "/tmp") + "/twinlst-run-XXXXXX";
    if (!mkdtemp(root_.data())) root_.clear();
    mkdir((root_ + "/c").c_str(), 0700);
    mkdir((root_ + "/c/work").c_str(), 0700);
    mkdir((root_ + "/d").c_str(), 0700);
    setenv("TWINLST_DRIVE_C", (root_ + "/c").c_str(), 1);
    setenv("TWINLST_DRIVE_D", (root_ + "/d").c_str(), 1);
  }
  ~TwoDrives() {
    unsetenv("TWINLST_DRIVE_C");
    unsetenv("TWINLST_DRIVE_D");
    for (const char* sub : {"/c/work", "/c", "/d", ""}) rmdir((root_ + sub).c_str());
  }
  bool made() const { return !root_.empty(); }

 private:
  std::string root_;  // the temporary folder holding both drives
};

TEST_F(Cancel, CancelPutsTheStartDriveAndItsDirectoryBack) {
  TwoDrives drives;
  ASSERT_TRUE(drives.made());
  ASSERT_EQ(dos_init(), 0);
  ASSERT_EQ(dos_change_directory("C:\\WORK"), 0);
  state.start_drive = 'C';
  std::strcpy(state.start_dir, "C:\\WORK");
  ASSERT_EQ(dos_change_directory("C:\\"), 0);  // the walk went back up on C:
  ASSERT_EQ(dos_select_drive(4), 0);            // and on to D:
  EXPECT_EQ(exit_code_of(cancel_run), 1);
  EXPECT_EQ(dos_current_drive(), 3);
  char current[DOS_PATH_SIZE];
  ASSERT_EQ(dos_current_directory(current), 0);
  EXPECT_STREQ(current, "C:\\WORK");
}

}  // namespace
