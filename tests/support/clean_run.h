// The fixture every test of the suite derives from: each test starts as the
// first run of a fresh process would, and leaves nothing behind for the next
// one, in whatever order and however often the tests run in one process.
//
// Before the test (when the fixture is made, so before the members of a
// derived fixture such as a Seam, which puts its own slots into `host`) and
// again in TearDown:
//   - no variable whose name begins with TWINLST_ is set (the harness
//     reads TWINLST_TEST_PROGRAM before the first test, tests/support/pty.h);
//   - the state record is all zero, as at start;
//   - the list area is as built: "*NAMES*", zeros, and the check value the
//     program was built with;
//   - the host table holds the real calls (host_reset);
//   - the layer holds no drive, no search and no program path (dos_init
//     starts it afresh where a test needs it);
//   - the working folder is the one the process started in.
// In SetUp, HOME names a fresh empty folder of the test's own (home()), so
// that a run without drive variables, whose C: is $HOME, never reaches the
// real home folder, and XDG_DATA_HOME its .local/share, so that the home
// trash is the test's own too (the runs the harness starts get it as
// well, tests/support/pty.h); TearDown removes it, and both then name no
// folder.
//
// A derived fixture that has its own SetUp or TearDown calls these first
// (SetUp) and last (TearDown).
#pragma once

#include <string>

#include <gtest/gtest.h>

class CleanRun : public ::testing::Test {
 protected:
  CleanRun();
  ~CleanRun() override;
  void SetUp() override;
  void TearDown() override;

  // The test's own home folder, which HOME names while the test runs.
  const std::string& home() const { return home_; }

 private:
  std::string home_;  // "" before SetUp and after TearDown
};
