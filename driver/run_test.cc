// The run and its ways of ending: the ESC poll, the cancellation, the usage
// on no arguments, a refused confirmation and both passes skipped.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "driver/state.h"
#include "platform/dos.h"
#include "tests/support/clean_run.h"
#include "tests/support/seam.h"

namespace {

class Run : public CleanRun {
 protected:

  // run_program on `args` after the program name: its exit code, whether it
  // returned it or ended the program with it.
  int run(std::vector<std::string> args) {
    args.insert(args.begin(), "TWINLST.EXE");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int returned = -1;
    int ended = exit_code_of(
        [&] { returned = run_program(static_cast<int>(args.size()), argv.data()); });
    return ended >= 0 ? ended : returned;
  }
  Seam seam;
};

const char ESC_MESSAGE[] = "\nESC key pressed --> Cancelled.\n";

// ----- poll_escape

TEST_F(Run, PollEscapeWithNoKeyReturnsAtOnce) {
  EXPECT_EQ(exit_code_of(poll_escape), -1);
  EXPECT_EQ(seam.output(), "");
}

TEST_F(Run, PollEscapeDropsAnotherKey) {
  seam.type("x");
  EXPECT_EQ(exit_code_of(poll_escape), -1);
  EXPECT_EQ(seam.keys_left(), 0u);
  EXPECT_EQ(seam.output(), "");
}

TEST_F(Run, PollEscapeOnEscCancelsWithExitCode1) {
  seam.type("\x1b");
  EXPECT_EQ(exit_code_of(poll_escape), 1);
  EXPECT_EQ(seam.output(), ESC_MESSAGE);
}

TEST_F(Run, ArrowKeyDuringTheWalkNeverCancels) {
  seam.type("\x1b[A\x1bOP\x1b[15~");
  for (int i = 0; i < 3; i++) EXPECT_EQ(exit_code_of(poll_escape), -1);
  EXPECT_EQ(seam.keys_left(), 0u);
  EXPECT_EQ(seam.output(), "");
}

TEST_F(Run, PollEscapeThroughAPipeNeverReadsAKey) {
  seam.piped();
  seam.type("\x1b");
  EXPECT_EQ(exit_code_of(poll_escape), -1);
  EXPECT_EQ(seam.keys_left(), 1u);
}

TEST_F(Run, CancelBeforeTheWalkChangesNothingAndEndsWith1) {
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

TEST_F(Run, CancelPutsTheStartDriveAndItsDirectoryBack) {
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

// ----- the run

TEST_F(Run, NoArgumentsShowsBannerAndUsage) {
  EXPECT_EQ(run({}), 1);
  const std::string& out = seam.output();
  ASSERT_EQ(out.substr(0, 9), "\nTWINLST ");
  size_t usage = out.find('\n', 1) + 1;
  EXPECT_EQ(out.substr(usage, 16), "Syntax: TWINLST ");
  EXPECT_EQ(out.find("Files included"), std::string::npos);
}

TEST_F(Run, RefusedConfirmationEndsWith1BeforeAnyPass) {
  seam.piped();
  seam.type("n");
  EXPECT_EQ(run({"*.bak"}), 1);
  EXPECT_NE(seam.output().find("\nCancelled by user.\n"), std::string::npos);
  EXPECT_EQ(seam.output().find("Pass 1"), std::string::npos);
}

TEST_F(Run, BothPassesSkippedEndsWith0) {
  seam.piped();
  seam.type("y");
  EXPECT_EQ(run({"/n1", "/n2"}), 0);
  const std::string& out = seam.output();
  EXPECT_EQ(out.substr(out.find("Pass 1")),
            "Pass 1 out of 2: (skipped due to user request)\n"
            "Pass 2 out of 2: (skipped due to user request)\n");
  EXPECT_EQ(state.pass_index, 1);
}

// Only drive Q: is mapped, to a folder that is not there: no drive at all.
class NoDrive {
 public:
  NoDrive() { setenv("TWINLST_DRIVE_Q", "/nonexistent-twinlst-drive", 1); }
  ~NoDrive() { unsetenv("TWINLST_DRIVE_Q"); }
};

const char NO_DRIVE_MESSAGE[] = "\nNo drive is available (see the TWINLST_DRIVE_<letter> variables).\n";

// The usage text and the refusals of the command line come first; without a
// drive the run stops, with 2, before any pass could store an empty list.
TEST_F(Run, WithoutADriveTheCommandLineIsStillReadAndNoPassRuns) {
  NoDrive none;
  EXPECT_EQ(run({"/?"}), 1);
  EXPECT_NE(seam.output().find("Syntax: TWINLST "), std::string::npos) << seam.output();
  EXPECT_EQ(seam.output().find(NO_DRIVE_MESSAGE), std::string::npos);

  seam.take_output();
  seam.piped();
  seam.type("n");
  EXPECT_EQ(run({"*.bak"}), 1);
  EXPECT_NE(seam.output().find("\nCancelled by user.\n"), std::string::npos) << seam.output();

  seam.take_output();
  seam.type("y");
  EXPECT_EQ(run({"*.bak"}), 2);
  const std::string& out = seam.output();
  EXPECT_EQ(out.substr(out.size() - std::strlen(NO_DRIVE_MESSAGE)), NO_DRIVE_MESSAGE) << out;
  EXPECT_EQ(out.find("Pass 1"), std::string::npos) << out;
}

TEST_F(Run, EmptyStoredListSkipsPass1) {
  seam.piped();
  seam.type("y");
  EXPECT_EQ(run({"/n2"}), 0);
  const std::string& out = seam.output();
  EXPECT_EQ(out.substr(out.find("Pass 1")),
            "Pass 1 out of 2: (skipped due to empty file list)\n"
            "Pass 2 out of 2: (skipped due to user request)\n");
}

}  // namespace
